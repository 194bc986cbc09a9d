#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace Tovrel {

// The most of a body the archive keeps, in UTF-8 bytes.
constexpr qsizetype kMaxBodyBytes = 1024 * 1024;

// A body as the archive keeps it: its UTF-8, cut between characters at
// kMaxBodyBytes, compressed with zstd.
struct PackedBody {
    QByteArray bytes;
    bool cut = false;
};

PackedBody PackBody(const QString &body);
// The body packed; nothing when the bytes are no body PackBody made (a
// damaged row).
std::optional<QString> UnpackBody(const QByteArray &bytes);
// The body as the archive keeps it: cut as PackBody cuts it.
QString KeptBody(const QString &body, bool *cut = nullptr);

} // namespace Tovrel
