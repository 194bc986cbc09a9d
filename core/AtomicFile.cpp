#include "core/AtomicFile.h"

#include "core/Error.h"
#include "core/FileError.h"

#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>

namespace Tovrel {

namespace {

// Why the save failed, in the user's words where the system says why.
QString Reason(const QSaveFile &file, const QString &path)
{
    if (errno)
        return SystemErrorText(errno);
    if (QFileInfo(path).isDir())
        return SystemErrorText(EISDIR);
    return file.errorString();
}

} // namespace

void WriteFileAtomically(const QString &path, const QByteArray &bytes,
                         std::optional<QFileDevice::Permissions> permissions)
{
    QSaveFile file(path);
    // Unbuffered, so that a write that fails (a full disk) is seen here and
    // never committed as a truncated file.
    errno = 0;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || (permissions && !file.setPermissions(*permissions)))
        throw FileError(path, Reason(file, path));
    errno = 0;
    if (file.write(bytes) != bytes.size()) {
        const QString why = Reason(file, path);
        file.cancelWriting();
        throw FileError(path, why);
    }
    errno = 0;
    if (!file.commit())
        throw FileError(path, Reason(file, path));
}

} // namespace Tovrel
