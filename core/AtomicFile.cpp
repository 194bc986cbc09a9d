#include "core/AtomicFile.h"

#include "core/Error.h"
#include "core/FileError.h"

#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>

namespace Tovrel {

namespace {

void (*saveStepHook)(SaveStep) = nullptr;

void Reached(SaveStep step)
{
    if (saveStepHook)
        saveStepHook(step);
}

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
    Reached(SaveStep::Opened);
    const qsizetype half = bytes.size() / 2;
    const QByteArrayView parts[] = {QByteArrayView(bytes).first(half), QByteArrayView(bytes).sliced(half)};
    for (const SaveStep step : {SaveStep::HalfWritten, SaveStep::Written}) {
        const QByteArrayView part = parts[step == SaveStep::HalfWritten ? 0 : 1];
        errno = 0;
        if (file.write(part.data(), part.size()) != part.size()) {
            const QString why = Reason(file, path);
            file.cancelWriting();
            throw FileError(path, why);
        }
        Reached(step);
    }
    errno = 0;
    if (!file.commit())
        throw FileError(path, Reason(file, path));
    Reached(SaveStep::Committed);
}

void SetSaveStepHook(void (*hook)(SaveStep))
{
    saveStepHook = hook;
}

} // namespace Tovrel
