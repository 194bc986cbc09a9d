#include "core/AtomicFile.h"

#include "core/Error.h"
#include "core/FileError.h"

#include <QSaveFile>
#include <cerrno>

namespace Tovrel {

void WriteFileAtomically(const QString &path, const QByteArray &bytes,
                         std::optional<QFileDevice::Permissions> permissions)
{
    QSaveFile file(path);
    // Unbuffered, so that a write that fails (a full disk) is seen here and
    // never committed as a truncated file.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || (permissions && !file.setPermissions(*permissions)))
        throw FileError(path, file.errorString());
    errno = 0;
    if (file.write(bytes) != bytes.size()) {
        const QString reason = errno ? qt_error_string(errno) : file.errorString();
        file.cancelWriting();
        throw FileError(path, reason);
    }
    if (!file.commit())
        throw FileError(path, file.errorString());
}

} // namespace Tovrel
