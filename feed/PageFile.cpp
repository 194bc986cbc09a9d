#include "feed/PageFile.h"

#include "core/AtomicFile.h"
#include "core/FileError.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QStandardPaths>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Tovrel {

namespace {

struct PageFileText {
    Q_DECLARE_TR_FUNCTIONS(Tovrel::PageFile)
};

// The user's cache folder: XDG_CACHE_HOME when it is an absolute path, else
// ".cache" in the home folder. Qt takes a relative XDG_CACHE_HOME as it
// stands, which the XDG base directory rules say to ignore; and with HOME
// unset Qt's home folder is the file system root, where the program writes
// nothing. Empty when there is no such folder.
QString CacheHome()
{
    if (QStandardPaths::isTestModeEnabled())
        return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    const QString configured = qEnvironmentVariable("XDG_CACHE_HOME");
    if (QDir::isAbsolutePath(configured))
        return QDir::cleanPath(configured) == QDir::rootPath() ? QString() : QDir::cleanPath(configured);
    return QDir::homePath() == QDir::rootPath() ? QString() : QDir::homePath() + QStringLiteral("/.cache");
}

QString PageFolder()
{
    // The program's own part of the path, as Qt names it: organization and
    // application.
    const QString own = QStandardPaths::writableLocation(QStandardPaths::CacheLocation)
                            .mid(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation).size());
    const QString home = CacheHome();
    if (home.isEmpty())
        throw FileError(QStandardPaths::writableLocation(QStandardPaths::CacheLocation),
                        PageFileText::tr("no folder for the page file: HOME is not set, or is the root"));
    return home + own;
}

QString SystemError()
{
    return SystemErrorText(errno);
}

// Closes a file descriptor when it goes out of scope.
struct Descriptor {
    int number;
    ~Descriptor()
    {
        if (number >= 0)
            ::close(number);
    }
};

// Makes the folder, or takes the one there, as a folder of the user's own
// that no one else can enter. The folders above it are the user's to
// arrange, links included; this one is the program's, and a link in its
// place is not followed.
void MakePrivateFolder(const QString &folder)
{
    const QByteArray name = QFile::encodeName(folder);
    if (!QDir().mkpath(QFileInfo(folder).path()) || (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST))
        throw FileError(folder, PageFileText::tr("cannot create the folder for the page file"));
    struct stat status {};
    if (::lstat(name.constData(), &status) == 0 && S_ISLNK(status.st_mode))
        throw FileError(folder, PageFileText::tr("the folder for the page file is a symbolic link"));
    // Opened without following a link, in case one has taken its place since.
    const Descriptor opened{::open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)};
    if (opened.number < 0 && (errno == ENOTDIR || errno == ELOOP))
        throw FileError(folder, PageFileText::tr("the folder for the page file is not a folder"));
    if (opened.number < 0 || ::fstat(opened.number, &status) != 0)
        throw FileError(folder, SystemError());
    if (status.st_uid != ::geteuid())
        throw FileError(folder, PageFileText::tr("the folder for the page file belongs to another user"));
    if (::fchmod(opened.number, 0700) != 0)
        throw FileError(folder, SystemError());
}

// The page file is replaced, never written through: a link in its place is
// removed, not followed, and its target stays as it was.
void RemoveLink(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat status {};
    if (::lstat(name.constData(), &status) == 0 && S_ISLNK(status.st_mode) && ::unlink(name.constData()) != 0)
        throw FileError(path, SystemError());
}

} // namespace

QString PageFilePath(const QString &owner)
{
    const QByteArray digest = QCryptographicHash::hash(owner.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    return PageFolder() + QStringLiteral("/rss_qq-") + QString::fromLatin1(digest) + QStringLiteral(".html");
}

QUrl PageFileUrl(const QString &owner)
{
    return QUrl::fromLocalFile(PageFilePath(owner));
}

void WritePageFile(const QString &owner, const QString &body)
{
    MakePrivateFolder(PageFolder());
    const QString path = PageFilePath(owner);
    RemoveLink(path);
    WriteFileAtomically(path, body.toUtf8(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

} // namespace Tovrel
