// Where the page file goes and what is in its way: the cache folder the
// environment names, links where the folder or the file should be, a folder
// of another user's.

#include "Environment.h"
#include "Workspace.h"
#include "core/Error.h"
#include "feed/PageFile.h"

#include <QCryptographicHash>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <optional>
#include <unistd.h>

using namespace Tovrel;

namespace {

// Writes page files below a temporary folder and checks what reaches the disk: the path, the
// contents, the permissions, and what must stay untouched. init() makes a new folder for each run
// of a test, and the test sets HOME and XDG_CACHE_HOME before it calls WritePageFile or
// PageFilePath. WriteError turns a thrown Error into a value the test can inspect, and
// WriteFailure reduces it to its message. The application name is part of the expected paths, so
// main() sets it before the tests start.
const QString kApplication = QStringLiteral("tovrel-page-file-test");
// Whose page the tests write: a watch list's, as the window names it.
const QString kOwner = QStringLiteral("/home/u/list.xml");

// Only an Error is turned into a value; an exception of another type escapes and fails the test.
std::optional<Error> WriteError(const QString &body)
{
    try {
        WritePageFile(kOwner, body);
    } catch (const Error &error) {
        return error;
    }
    return std::nullopt;
}

// The message of the error a write ends with; empty when it succeeds.
QString WriteFailure(const QString &body)
{
    const std::optional<Error> error = WriteError(body);
    return error ? error->message() : QString();
}

// The marker keeps a file that cannot be opened apart from one that is there but empty.
QByteArray Contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

class PageFileTest : public QObject {
    Q_OBJECT

private slots:
    // QTest calls this before each test function and again before each data row, so no row sees
    // the files of the one before it.
    void init()
    {
        // The assignment destroys the previous QTemporaryDir, which removes its folder from the
        // disk.
        work_ = std::make_unique<QTemporaryDir>();
        QVERIFY(work_->isValid());
        home_ = work_->path() + QStringLiteral("/home");
        // Only the home folder is made. The .cache folder and the program's own folder are
        // missing, so a first write has to create them.
        QVERIFY(QDir().mkpath(home_));
    }

    // The folder the environment names; a relative XDG_CACHE_HOME is
    // ignored, as the XDG base directory rules say.
    void theCacheFolderFollowsTheEnvironment_data()
    {
        QTest::addColumn<QString>("cacheHome"); // null: unset; {work}: the test's own folder
        QTest::addColumn<QString>("folder");
        QTest::newRow("unset") << QString() << "{work}/home/.cache/" + kApplication;
        QTest::newRow("absolute") << "{work}/cache"
                                  << "{work}/cache/" + kApplication;
        QTest::newRow("relative") << "cache"
                                  << "{work}/home/.cache/" + kApplication;
        QTest::newRow("empty") << ""
                               << "{work}/home/.cache/" + kApplication;
    }
    void theCacheFolderFollowsTheEnvironment()
    {
        QFETCH(QString, cacheHome);
        QFETCH(QString, folder);
        // The rows are built before init() has made this run's folder, so they carry the
        // placeholder {work}, which is filled in here.
        folder.replace(QStringLiteral("{work}"), work_->path());
        const Environment home("HOME", home_);
        const Environment cache("XDG_CACHE_HOME", cacheHome.replace(QStringLiteral("{work}"), work_->path()));
        const Workspace cwd(QByteArray{}); // where a relative folder would land
        QCOMPARE(WriteFailure(QStringLiteral("<p>body</p>")), QString());
        // The name ends in the first 16 hex digits, that is 8 bytes, of the SHA-256 of the owner's
        // UTF-8 text. It is worked out here independently, so a change of the naming scheme shows
        // up.
        QCOMPARE(PageFilePath(kOwner),
                 folder + QStringLiteral("/rss_qq-")
                     + QString::fromLatin1(
                         QCryptographicHash::hash(kOwner.toUtf8(), QCryptographicHash::Sha256).toHex().left(16))
                     + QStringLiteral(".html"));
        QCOMPARE(Contents(PageFilePath(kOwner)), QByteArray("<p>body</p>"));
        // Had the relative value "cache" been used, a folder of that name would now stand in the
        // working folder.
        QCOMPARE(QDir(cwd.path(QStringLiteral("."))).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
    }

    // Copies of the program on two watch lists show their entries side by
    // side: each writes a page file of its own, and neither overwrites the
    // body the other is about to show.
    void eachWatchListHasItsOwnPage()
    {
        const Environment home("HOME", home_);
        const Environment cache("XDG_CACHE_HOME", QString());
        const QString other = QStringLiteral("/home/u/other/list.xml");
        QVERIFY(PageFilePath(kOwner) != PageFilePath(other));
        // The two pages share a folder, so only the file names keep them apart.
        QCOMPARE(QFileInfo(PageFilePath(kOwner)).path(), QFileInfo(PageFilePath(other)).path());
        // Both pages are written before either is read; a shared file would then show "theirs"
        // under the first owner.
        WritePageFile(kOwner, QStringLiteral("<p>mine</p>"));
        WritePageFile(other, QStringLiteral("<p>theirs</p>"));
        QCOMPARE(Contents(PageFilePath(kOwner)), QByteArray("<p>mine</p>"));
        QCOMPARE(Contents(PageFilePath(other)), QByteArray("<p>theirs</p>"));
    }

    // Without HOME, Qt's home folder is the file system root: nothing is
    // written there. An absolute XDG_CACHE_HOME still serves.
    void withoutHomeNothingIsWrittenToTheRoot()
    {
        const Environment home("HOME", QString());
        const Environment cache("XDG_CACHE_HOME", QString());
        // The folder may already exist on the machine, so the test compares its presence before
        // and after instead of demanding that it is absent.
        const bool rootCacheBefore = QFileInfo::exists(QStringLiteral("/.cache/") + kApplication);
        const std::optional<Error> error = WriteError(QStringLiteral("body"));
        QVERIFY(error);
        QCOMPARE(error->kind(), Error::Kind::File);
        QVERIFY(!error->details().subject.isEmpty());
        QCOMPARE(QFileInfo::exists(QStringLiteral("/.cache/") + kApplication), rootCacheBefore);

        // HOME is still unset here, so the write can succeed only by way of XDG_CACHE_HOME.
        const Environment absolute("XDG_CACHE_HOME", work_->path());
        QCOMPARE(WriteFailure(QStringLiteral("body")), QString());
        // The path is spelled out instead of asked from PageFilePath, which shows that the
        // program's folder lies directly in the named one, with no .cache between.
        QCOMPARE(Contents(work_->path() + QLatin1Char('/') + kApplication + QStringLiteral("/rss_qq-")
                          + QString::fromLatin1(
                              QCryptographicHash::hash(kOwner.toUtf8(), QCryptographicHash::Sha256).toHex().left(16))
                          + QStringLiteral(".html")),
                 QByteArray("body"));
    }

    // Following the link would put the page, and the change to private permissions, in a folder
    // the program did not choose. The write has to fail and leave the target as it was.
    void aLinkedFolderIsRefused()
    {
        const Environment home("HOME", home_);
        const Environment cache("XDG_CACHE_HOME", QString());
        const QString folder = home_ + QStringLiteral("/.cache/") + kApplication;
        const QString elsewhere = work_->path() + QStringLiteral("/elsewhere");
        QVERIFY(QDir().mkpath(elsewhere) && QDir().mkpath(home_ + QStringLiteral("/.cache")));
        // Qt's permission flags have one hex digit each for owner, current user, group and others.
        // Group and others may read here, so a change made through the link would be noticed
        // below.
        QVERIFY(QFile::setPermissions(elsewhere, QFileDevice::Permissions(0x7755)));
        QVERIFY(QFile::link(elsewhere, folder));

        const std::optional<Error> error = WriteError(QStringLiteral("body"));
        QVERIFY(error);
        QCOMPARE(error->kind(), Error::Kind::File);
        // The error names the link itself, not the folder it leads to.
        QCOMPARE(error->details().subject, folder);
        QCOMPARE(error->details().detail, QStringLiteral("the folder for the page file is a symbolic link"));
        QCOMPARE(QDir(elsewhere).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
        QCOMPARE(QFileInfo(elsewhere).permissions(), QFileDevice::Permissions(0x7755)); // not made private
    }

    // The link is replaced by the page file; what it pointed to stays.
    void aLinkedPageFileIsReplaced()
    {
        const Environment home("HOME", home_);
        const Environment cache("XDG_CACHE_HOME", QString());
        // The first write creates the folder and a real page file, which is then swapped for a
        // link of the same name.
        QCOMPARE(WriteFailure(QStringLiteral("first")), QString());
        const QString target = work_->path() + QStringLiteral("/target.txt");
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("untouched") == 9);
        file.close();
        QVERIFY(QFile::setPermissions(target, QFileDevice::Permissions(0x6644)));
        QVERIFY(QFile::remove(PageFilePath(kOwner)) && QFile::link(target, PageFilePath(kOwner)));

        QCOMPARE(WriteFailure(QStringLiteral("second")), QString());
        QCOMPARE(Contents(target), QByteArray("untouched"));
        // Changing permissions through a path follows links, so an unchanged mode shows that the
        // target was not reached that way either.
        QCOMPARE(QFileInfo(target).permissions(), QFileDevice::Permissions(0x6644));
        QVERIFY(!QFileInfo(PageFilePath(kOwner)).isSymLink());
        QCOMPARE(Contents(PageFilePath(kOwner)), QByteArray("second"));
    }

    void aFolderOfAnotherUserIsRefused()
    {
        // Giving a folder away needs root, so under an ordinary account the test is skipped, not
        // failed.
        if (::geteuid() != 0)
            QSKIP("only root can give a folder to another user");
        const Environment home("HOME", home_);
        const Environment cache("XDG_CACHE_HOME", QString());
        const QString folder = home_ + QStringLiteral("/.cache/") + kApplication;
        QVERIFY(QDir().mkpath(folder));
        // The ids only have to differ from the running user's, which is 0 here.
        QCOMPARE(::chown(QFile::encodeName(folder).constData(), 65534, 65534), 0);

        const std::optional<Error> error = WriteError(QStringLiteral("body"));
        QVERIFY(error);
        QCOMPARE(error->kind(), Error::Kind::File);
        QCOMPARE(error->details().subject, folder);
        QCOMPARE(error->details().detail, QStringLiteral("the folder for the page file belongs to another user"));
        // The folder's owner must be checked before anything is written: root could write into it,
        // so the missing file shows that the refusal came first.
        QVERIFY(
            !QFile::exists(folder + QStringLiteral("/rss_qq-")
                           + QString::fromLatin1(
                               QCryptographicHash::hash(kOwner.toUtf8(), QCryptographicHash::Sha256).toHex().left(16))
                           + QStringLiteral(".html")));
    }

    // A folder that was there already is made private.
    void anOpenFolderIsMadePrivate()
    {
        const Environment home("HOME", home_);
        const Environment cache("XDG_CACHE_HOME", QString());
        const QString folder = home_ + QStringLiteral("/.cache/") + kApplication;
        QVERIFY(QDir().mkpath(folder));
        // Opened to everyone first, so that a write which leaves the permissions alone fails the
        // check below.
        QVERIFY(QFile::setPermissions(folder, QFileDevice::Permissions(0x7777)));
        QCOMPARE(WriteFailure(QStringLiteral("body")), QString());
        // The mask 0x0077 keeps the digits for group and others. An unchanged folder would give
        // 0x0077; a private one gives nothing. The page file has to pass the same check.
        QCOMPARE(QFileInfo(folder).permissions() & 0x0077, QFileDevice::Permissions());
        QCOMPARE(QFileInfo(PageFilePath(kOwner)).permissions() & 0x0077, QFileDevice::Permissions());
    }

private:
    // Held by pointer so that init() can replace it. home_ is a path inside this folder and is
    // valid only until the next replacement.
    std::unique_ptr<QTemporaryDir> work_;
    QString home_;
};

// Written by hand instead of with a QTest macro so that the application name is set before any
// test runs. The exit code comes from qExec and is zero only when no test failed.
int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(kApplication);
    PageFileTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "page_file_test.moc"
