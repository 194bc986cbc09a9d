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

// The steps of every atomic write, in order: the new file open, half of the
// bytes in it, all of them in it, the new file in the old one's place.
enum class SaveStep { Opened, HalfWritten, Written, Committed };
// Calls hook at each step of each write in this process from now on; null
// for none, as at start. A test that must end a process at a step of its
// choosing sets it.
void SetSaveStepHook(void (*hook)(SaveStep));

} // namespace Tovrel
