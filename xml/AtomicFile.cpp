#include "xml/AtomicFile.h"

#include "xml/Error.h"

#include <QSaveFile>
#include <cerrno>

void WriteFileAtomically(const QString &path, const QByteArray &bytes,
                         std::optional<QFileDevice::Permissions> permissions)
{
    QSaveFile file(path);
    // Unbuffered, so that a write that fails (a full disk) is seen here and
    // never committed as a truncated file.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || (permissions && !file.setPermissions(*permissions)))
        throw Error(QStringLiteral("%1: %2").arg(path, file.errorString()));
    errno = 0;
    if (file.write(bytes) != bytes.size()) {
        const QString reason = errno ? qt_error_string(errno) : file.errorString();
        file.cancelWriting();
        throw Error(QStringLiteral("%1: %2").arg(path, reason));
    }
    if (!file.commit())
        throw Error(QStringLiteral("%1: %2").arg(path, file.errorString()));
}
