#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>
#include <optional>

namespace Tovrel {

// Replaces the file at path with bytes: the old file stays whole until the
// new one has been written completely. permissions, when given, are those
// of the new file. Failures are Errors of kind File naming the file.
void WriteFileAtomically(const QString &path, const QByteArray &bytes,
                         std::optional<QFileDevice::Permissions> permissions = std::nullopt);

} // namespace Tovrel
