#include "store/StoreFiles.h"

#include "core/FileError.h"
#include "store/StoreProblem.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Tovrel {

namespace {

struct StoreText {
    Q_DECLARE_TR_FUNCTIONS(Tovrel::Store)
};

// Why the folder cannot be made: what the last system call said, where
// "it exists already" means a file in the way of a folder.
QString FolderReason()
{
    if (errno == EEXIST)
        return SystemErrorText(ENOTDIR);
    return errno ? SystemErrorText(errno) : StoreText::tr("its folder cannot be made");
}

} // namespace

StoreAccess PrepareStoreFiles(const QString &path)
{
    if (path.isEmpty())
        throw UnavailableProblem(path, StoreText::tr("there is no folder for it: HOME is not set, or is the root"));
    // A folder that is there already is left as it is: it may be one the
    // user shares, not the program's own.
    const QString folder = QFileInfo(path).absolutePath();
    errno = 0;
    if (!QDir().mkpath(QFileInfo(folder).absolutePath())
        || (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0 && errno != EEXIST))
        throw UnavailableProblem(path, FolderReason());
    // Another user, or anyone who may write to the folder, could put their
    // own file or link in the store's place, or take the user's away.
    struct stat folderStatus {};
    if (::stat(QFile::encodeName(folder).constData(), &folderStatus) != 0)
        throw UnavailableProblem(path, SystemErrorText(errno));
    if (folderStatus.st_uid != ::geteuid())
        throw UnavailableProblem(path, StoreText::tr("its folder %1 belongs to another user").arg(folder));
    if (folderStatus.st_mode & (S_IWGRP | S_IWOTH))
        throw UnavailableProblem(path, StoreText::tr("others may write to its folder %1").arg(folder));
    // Not blocking: a pipe in the file's place would hold the window.
    const QByteArray name = QFile::encodeName(path);
    constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    StoreAccess access = StoreAccess::ReadWrite;
    int file = ::open(name.constData(), O_RDWR | O_CREAT | kFlags, 0600);
    if (file < 0 && (errno == EROFS || errno == EACCES || errno == EPERM)) {
        const int refused = errno;
        file = ::open(name.constData(), O_RDONLY | kFlags);
        if (file < 0) // none there to read either
            errno = refused;
        access = StoreAccess::ReadOnly;
    }
    if (file < 0)
        throw UnavailableProblem(path, SystemErrorText(errno));
    struct stat status {};
    int error = ::fstat(file, &status) != 0 ? errno : !S_ISREG(status.st_mode) ? ENXIO : 0;
    if (!error && access == StoreAccess::ReadWrite && ::fchmod(file, 0600) != 0)
        error = errno;
    ::close(file);
    if (error)
        throw UnavailableProblem(path, SystemErrorText(error));
    if (::access(QFile::encodeName(folder).constData(), W_OK) != 0)
        access = StoreAccess::Unchangeable;
    return access;
}

QString MoveAside(const QString &path, const QDateTime &when)
{
    const QString stamped =
        path + QStringLiteral(".damaged-") + when.toLocalTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = stamped;
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = stamped + QLatin1Char('-') + QString::number(n);
    QFile file(path);
    if (!file.rename(target))
        throw UnavailableProblem(path,
                                 StoreText::tr("it is damaged and cannot be moved aside: %1").arg(file.errorString()));
    // SQLite takes the log into the file as it closes it, where it can. A
    // log left holds the last commits of the damaged file and goes with
    // it, so that the two still open together: left behind it would be
    // read into the new store. The shared-memory index is rebuilt from the
    // log.
    const QString log = path + QStringLiteral("-wal");
    if (QFileInfo::exists(log) && !QFile::rename(log, target + QStringLiteral("-wal")) && !QFile::remove(log))
        throw UnavailableProblem(path,
                                 StoreText::tr("the write-ahead log of the damaged record, %1, cannot be moved "
                                               "aside")
                                     .arg(log));
    QFile::remove(path + QStringLiteral("-shm"));
    return target;
}

} // namespace Tovrel
