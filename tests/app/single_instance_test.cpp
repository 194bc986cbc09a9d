// One copy of the program per watch list. Later copies are the real program,
// started as the user starts it; the first copy is the real program too, or
// this test when it must see its window come to the front.

#include "WindowFixture.h"
#include "app/SingleInstance.h"

#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>

using namespace Tovrel;

namespace {

// Starting the browser engine takes a while on a busy machine.
constexpr int kWait = 120000;

// A private runtime folder for the lock and the channel, for this test and
// the copies it starts.
class RuntimeFolder {
public:
    RuntimeFolder() : RuntimeFolder(QString()) {}
    // Within a subfolder of that name, when one is given.
    explicit RuntimeFolder(const QString &subfolder)
    {
        path_ = subfolder.isEmpty() ? dir_.path() : dir_.filePath(subfolder);
        if (!QDir().mkpath(path_)
            || !QFile::setPermissions(path_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
            qFatal("cannot make the runtime folder");
        previous_ = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", path_.toLocal8Bit());
    }
    ~RuntimeFolder() { qputenv("XDG_RUNTIME_DIR", previous_); }
    RuntimeFolder(const RuntimeFolder &) = delete;
    RuntimeFolder &operator=(const RuntimeFolder &) = delete;

    QStringList files() const { return QDir(path_).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot); }

private:
    QTemporaryDir dir_;
    QString path_;
    QByteArray previous_;
};

// A copy of the program, started in a folder; killed at the end if it still runs.
class Copy {
public:
    explicit Copy(const QString &folder)
    {
        process_.setWorkingDirectory(folder);
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.start(QStringLiteral(TOVREL_PROGRAM), {});
        if (!process_.waitForStarted())
            qFatal("cannot start the program");
        pid_ = process_.processId();
    }
    ~Copy() { kill(); }
    Copy(const Copy &) = delete;
    Copy &operator=(const Copy &) = delete;

    qint64 pid() const { return pid_; }
    bool running() const { return process_.state() == QProcess::Running; }
    // SIGKILL: the copy leaves its lock and its socket behind.
    void kill()
    {
        process_.kill();
        process_.waitForFinished();
    }
    // Waits for the copy to end; true when it ended with status 0.
    bool endsWithSuccess()
    {
        return (!running() || process_.waitForFinished(kWait)) && process_.exitStatus() == QProcess::NormalExit
            && process_.exitCode() == 0;
    }
    QByteArray output() { return process_.readAll(); }

private:
    QProcess process_;
    qint64 pid_ = 0;
};

QString ListIn(const QString &folder)
{
    return folder + QStringLiteral("/list.xml");
}

// The process the lock of the watch list in folder names; 0 when none.
qint64 LockHolder(const QString &folder)
{
    QLockFile lock(MeetingPlaceFor(ListIn(folder)).lockFile);
    qint64 pid = 0;
    QString host, application;
    return lock.getLockInfo(&pid, &host, &application) ? pid : 0;
}

void WriteList(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write("<list/>\n") != 8)
        qFatal("cannot write the watch list");
}

enum class Where { SameFolder, LinkedFolder, LinkedList, OtherFolder };

} // namespace

class SingleInstanceTest : public QObject {
    Q_OBJECT

private slots:
    void identity_data()
    {
        QTest::addColumn<QString>("path");     // in the folder of the test layout
        QTest::addColumn<QString>("identity"); // in the canonical form of that folder
        QTest::newRow("the file") << "real/list.xml"
                                  << "real/list.xml";
        QTest::newRow("through a linked folder") << "linked/list.xml"
                                                 << "real/list.xml";
        QTest::newRow("a linked file") << "other/list.xml"
                                       << "real/list.xml";
        QTest::newRow("no file") << "empty/list.xml"
                                 << "empty/list.xml";
        QTest::newRow("no file, through a linked folder") << "linkedEmpty/list.xml"
                                                          << "empty/list.xml";
    }
    void identity()
    {
        QFETCH(QString, path);
        QFETCH(QString, identity);
        RuntimeFolder runtime;
        QTemporaryDir dir;
        const QDir root(dir.path());
        QVERIFY(root.mkpath(QStringLiteral("real")) && root.mkpath(QStringLiteral("other"))
                && root.mkpath(QStringLiteral("empty")));
        WriteList(root.filePath(QStringLiteral("real/list.xml")));
        QVERIFY(QFile::link(root.filePath(QStringLiteral("real")), root.filePath(QStringLiteral("linked"))));
        QVERIFY(QFile::link(root.filePath(QStringLiteral("empty")), root.filePath(QStringLiteral("linkedEmpty"))));
        QVERIFY(QFile::link(QStringLiteral("../real/list.xml"), root.filePath(QStringLiteral("other/list.xml"))));

        QCOMPARE(WatchListIdentity(root.filePath(path)), QDir(root.canonicalPath()).filePath(identity));
        QCOMPARE(MeetingPlaceFor(root.filePath(path)).lockFile,
                 MeetingPlaceFor(QDir(root.canonicalPath()).filePath(identity)).lockFile);
    }

    void aLaterCopy_data()
    {
        QTest::addColumn<Where>("where");
        QTest::addColumn<bool>("firstKilled"); // with SIGKILL, before the later copy starts
        QTest::addColumn<bool>("joinsFirst");  // true: it asks the first to come forward and ends
        QTest::newRow("same folder") << Where::SameFolder << false << true;
        QTest::newRow("same folder through a symlink") << Where::LinkedFolder << false << true;
        QTest::newRow("list.xml linked to the first's") << Where::LinkedList << false << true;
        QTest::newRow("different folders") << Where::OtherFolder << false << false;
        QTest::newRow("stale lock after SIGKILL") << Where::SameFolder << true << false;
    }
    void aLaterCopy()
    {
        QFETCH(Where, where);
        QFETCH(bool, firstKilled);
        QFETCH(bool, joinsFirst);
        RuntimeFolder runtime;
        QTemporaryDir dir;
        const QString firstFolder = dir.filePath(QStringLiteral("first"));
        const QString laterFolder = dir.filePath(QStringLiteral("later"));
        QVERIFY(QDir().mkpath(firstFolder));
        WriteList(ListIn(firstFolder));
        switch (where) {
        case Where::SameFolder: break;
        case Where::LinkedFolder: QVERIFY(QFile::link(firstFolder, laterFolder)); break;
        case Where::LinkedList:
            QVERIFY(QDir().mkpath(laterFolder));
            QVERIFY(QFile::link(ListIn(firstFolder), ListIn(laterFolder)));
            break;
        case Where::OtherFolder:
            QVERIFY(QDir().mkpath(laterFolder));
            WriteList(ListIn(laterFolder));
            break;
        }
        const QString secondFolder = where == Where::SameFolder ? firstFolder : laterFolder;

        Copy first(firstFolder);
        QTRY_COMPARE_WITH_TIMEOUT(LockHolder(firstFolder), first.pid(), kWait);
        if (firstKilled) {
            first.kill();
            QCOMPARE(LockHolder(firstFolder), first.pid()); // left behind
        }

        Copy second(secondFolder);
        if (joinsFirst) {
            QVERIFY2(second.endsWithSuccess(), second.output().constData());
            QVERIFY(first.running());
            QCOMPARE(LockHolder(firstFolder), first.pid());
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(LockHolder(secondFolder), second.pid(), kWait);
        QVERIFY(second.running());
        QCOMPARE(first.running(), !firstKilled);
        if (!firstKilled)
            QCOMPARE(LockHolder(firstFolder), first.pid());
        // The copy that runs on its own answers the next one.
        Copy third(secondFolder);
        QVERIFY2(third.endsWithSuccess(), third.output().constData());
        QVERIFY(second.running());
    }

    void aLaterCopyBringsTheWindowToTheFront()
    {
        RuntimeFolder runtime;
        Workspace workspace;
        // Any window comes forward the same way; one without browser views
        // keeps the browser engine out of this process.
        QWidget form;
        form.show();
        SingleInstance instance;
        QVERIFY(instance.claim());
        instance.setWindow(&form);
        form.showMinimized();
        QWidget other;
        other.show();
        other.activateWindow();
        QTRY_VERIFY(other.isActiveWindow());

        Copy later(QDir::currentPath());
        // The copy ends once this one has answered, which needs the event loop.
        QTRY_VERIFY_WITH_TIMEOUT(!later.running(), kWait);
        QVERIFY2(later.endsWithSuccess(), later.output().constData());
        QVERIFY(!form.isMinimized());
        QVERIFY(form.isVisible());
        QTRY_VERIFY(form.isActiveWindow());
    }

    void aCleanExitLeavesNothingBehind()
    {
        RuntimeFolder runtime;
        Workspace workspace;
        {
            SingleInstance instance;
            QVERIFY(instance.claim());
            QCOMPARE(runtime.files().size(), 2); // the lock and the channel
            QCOMPARE(workspace.files(), QStringList{QStringLiteral("list.xml")});
        }
        QCOMPARE(runtime.files(), QStringList());
        QCOMPARE(workspace.files(), QStringList{QStringLiteral("list.xml")});
    }

    void aCopyThatDoesNotAnswerIsAnError()
    {
        RuntimeFolder runtime;
        Workspace workspace;
        // A live holder of the lock with no channel open.
        QLockFile holder(MeetingPlaceFor(QStringLiteral("list.xml")).lockFile);
        QVERIFY(holder.tryLock());
        SingleInstance instance;
        try {
            instance.claim(std::chrono::seconds(1));
            QFAIL("the lock was taken from a live copy");
        } catch (const Error &error) {
            QCOMPARE(error.kind(), Error::Kind::Timeout);
            QCOMPARE(error.details().subject, WatchListIdentity(workspace.path(QStringLiteral("list.xml"))));
        }
        QCOMPARE(LockHolder(QDir::currentPath()), QCoreApplication::applicationPid());
    }

    // What a copy killed while it was making the lock file leaves.
    void aLockFileNamingNoCopyIsTakenOver()
    {
        RuntimeFolder runtime;
        Workspace workspace;
        QFile empty(MeetingPlaceFor(QStringLiteral("list.xml")).lockFile);
        QVERIFY(empty.open(QIODevice::WriteOnly));
        empty.close();
        SingleInstance instance;
        QVERIFY(instance.claim(std::chrono::seconds(1)));
        QCOMPARE(LockHolder(QDir::currentPath()), QCoreApplication::applicationPid());
    }

    void aChannelThatCannotOpenIsAnErrorAndFreesTheLock()
    {
        // Too long a path for a local socket.
        RuntimeFolder runtime(QString(120, QLatin1Char('r')));
        Workspace workspace;
        const MeetingPlace place = MeetingPlaceFor(QStringLiteral("list.xml"));
        SingleInstance instance;
        try {
            instance.claim();
            QFAIL("the channel opened");
        } catch (const Error &error) {
            QCOMPARE(error.kind(), Error::Kind::File);
            QCOMPARE(error.details().subject, place.server);
        }
        QVERIFY(!QFile::exists(place.lockFile));
    }
};

TOVREL_WINDOW_TEST_MAIN(SingleInstanceTest)
#include "single_instance_test.moc"
