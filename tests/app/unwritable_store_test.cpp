// A store on a disk that refuses writing, where the user has read before:
// its folder read-only, its database file read-only, its disk full. The
// window lists and shows entries as ever, the marks read before stay, the
// marks made now are kept in memory for the run, and the user is told once.
//
// The tests run as root, whom file modes do not stop: there the test takes
// a mount namespace of its own and puts the store on a small file system of
// its own, which it mounts read-only or fills. As any other user file modes
// make the folder or the file read-only; a full disk then needs root.

#include "LineMarks.h"
#include "WindowFixture.h"
#include "app/ArchiveWindow.h"
#include "app/LineListView.h"

#include <QAccessible>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

using namespace Tovrel;

namespace {

const QByteArray kOneUser = "<list><qq><Name>甲</Name><num>10101</num></qq></list>";

enum class Refusal { ReadOnlyFolder, ReadOnlyFile, FullDisk };

struct Reader : WindowFixture {
    explicit Reader(const QString &storePath) : WindowFixture(kOneUser)
    {
        settings.entryStorePath = storePath;
        server.route("/feed", RssFeed(QStringLiteral("站点"), NumberedEntries(QStringLiteral("site"), 3)));
        serveUser("10101", RssFeed(QStringLiteral("甲的空间"), NumberedEntries(QStringLiteral("a"), 3)));
    }
};

QByteArray Name(const QString &path)
{
    return QFile::encodeName(path);
}

// Whether a file of its own fits in the folder.
bool FolderTakes(const QString &folder, qint64 bytes)
{
    QFile probe(folder + QStringLiteral("/probe"));
    const bool written =
        probe.open(QIODevice::WriteOnly) && probe.write(QByteArray(bytes, 'p')) == bytes && probe.flush();
    probe.remove();
    return written;
}

bool FileTakesWriting(const QString &path)
{
    const int file = ::open(Name(path).constData(), O_WRONLY);
    if (file >= 0)
        ::close(file);
    return file >= 0;
}

// Whether the store's place refuses what it should.
bool Refuses(Refusal refusal, const QString &folder, const QString &path)
{
    switch (refusal) {
    case Refusal::ReadOnlyFolder: return !FolderTakes(folder, 1);
    case Refusal::ReadOnlyFile: return FolderTakes(folder, 1) && !FileTakesWriting(path);
    case Refusal::FullDisk: return !FolderTakes(folder, 64 * 1024);
    }
    return false;
}

// The store's place: a folder of a temporary one, on a small file system of
// its own where the test may mount one; made to refuse writing as a disk
// mounted read-only or a full one does, and given back as it was.
class UnwritablePlace {
public:
    explicit UnwritablePlace(bool mounts) : mounts_(mounts), folder_(parent_.filePath(QStringLiteral("state")))
    {
        made_ = ::mkdir(Name(folder_).constData(), 0700) == 0
            && (!mounts_ || mount(QStringLiteral("tovrel-test"), folder_, "tmpfs", 0, "size=2m,mode=0700"));
    }
    ~UnwritablePlace()
    {
        // The innermost first.
        for (auto target = mounted_.crbegin(); target != mounted_.crend(); ++target)
            ::umount2(Name(*target).constData(), MNT_DETACH);
        ::chmod(Name(folder_).constData(), 0700);
        ::chmod(Name(path()).constData(), 0600);
    }
    UnwritablePlace(const UnwritablePlace &) = delete;
    UnwritablePlace &operator=(const UnwritablePlace &) = delete;

    bool made() const { return made_; }
    const QString &folder() const { return folder_; }
    QString path() const { return folder_ + QStringLiteral("/entries.sqlite"); }

    // Whether it could.
    bool refuse(Refusal refusal)
    {
        switch (refusal) {
        case Refusal::ReadOnlyFolder:
            return mounts_ ? mount({}, folder_, nullptr, MS_REMOUNT | MS_RDONLY, nullptr)
                           : ::chmod(Name(folder_).constData(), 0500) == 0;
        case Refusal::ReadOnlyFile:
            return mounts_ ? mount(path(), path(), nullptr, MS_BIND, nullptr)
                    && mount({}, path(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr)
                           : ::chmod(Name(path()).constData(), 0400) == 0;
        case Refusal::FullDisk: {
            // Room is left for the index of the store's log, and nothing
            // more: SQLite makes it as it opens the store.
            struct statvfs disk {};
            if (::statvfs(Name(folder_).constData(), &disk) != 0)
                return false;
            const qint64 fill = qint64(disk.f_bavail) * qint64(disk.f_frsize) - kLogIndexBytes;
            QFile filler(folder_ + QStringLiteral("/filler"));
            return fill > 0 && filler.open(QIODevice::WriteOnly) && filler.write(QByteArray(fill, 'f')) == fill
                && filler.flush();
        }
        }
        return false;
    }

private:
    static constexpr qint64 kLogIndexBytes = 32 * 1024;

    bool mount(const QString &source, const QString &target, const char *type, unsigned long flags, const char *options)
    {
        if (::mount(Name(source).constData(), Name(target).constData(), type, flags, options) != 0)
            return false;
        if (!(flags & MS_REMOUNT))
            mounted_.append(target);
        return true;
    }

    bool mounts_;
    QTemporaryDir parent_;
    QString folder_;
    QStringList mounted_;
    bool made_ = false;
};

} // namespace

class UnwritableStoreTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The mounts of this process are its own, and never seen outside
        // it; they go with it.
        mounts_ = ::geteuid() == 0 && ::unshare(CLONE_NEWNS) == 0
            && ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    }

    void theWindowKeepsWorking_data()
    {
        QTest::addColumn<Refusal>("refusal");
        QTest::newRow("read-only folder") << Refusal::ReadOnlyFolder;
        QTest::newRow("read-only database file") << Refusal::ReadOnlyFile;
        QTest::newRow("full disk") << Refusal::FullDisk;
    }
    void theWindowKeepsWorking()
    {
        QFETCH(Refusal, refusal);
        if (refusal == Refusal::FullDisk && !mounts_)
            QSKIP("a full disk needs a file system of the test's own, which only root can mount");
        UnwritablePlace place(mounts_);
        QVERIFY2(place.made(), std::strerror(errno));
        const QString path = place.path();

        // A run that read the site's second entry.
        Reader f(path);
        {
            TForm1 &earlier = f.open();
            ClickLine(earlier.ListBox1, 1);
            QCOMPARE(BoldLines(earlier.ListBox1), (QList<bool>{true, false, true}));
            QCOMPARE(f.desktop.boxes, QList<Box>());
            f.form.reset();
        }
        QVERIFY2(place.refuse(refusal), std::strerror(errno));
        if (!Refuses(refusal, place.folder(), path))
            QSKIP("file modes do not stop this user, and the test may not mount a file system of its own");

        TForm1 &form = f.open();
        QCOMPARE(f.desktop.errorKinds(), QList<Error::Kind>{Error::Kind::File});
        QCOMPARE(f.desktop.errorsShown.first().details().subject, path);
        QCOMPARE(form.ListBox1->lines(), (QStringList{"site0", "site1", "site2"}));
        QCOMPARE(BoldLines(form.ListBox1), (QList<bool>{true, false, true}));
        f.desktop.clear();

        // Marks made now, of entries kept and of entries the store could not
        // take, are kept for the run.
        ClickLine(form.ListBox1, 0);
        QCOMPARE(BoldLines(form.ListBox1), (QList<bool>{false, false, true}));
        ClickLine(form.ListBox2, 0);
        QCOMPARE(form.ListBox1->lines(), (QStringList{"a0", "a1", "a2"}));
        QCOMPARE(BoldLines(form.ListBox1), (QList<bool>{true, true, true}));
        QCOMPARE(Descriptions(form.ListBox2), QStringList{QStringLiteral("3 篇未读")});
        ClickLine(form.ListBox1, 2);
        QCOMPARE(BoldLines(form.ListBox1), (QList<bool>{true, true, false}));
        QCOMPARE(Descriptions(form.ListBox2), QStringList{QStringLiteral("2 篇未读")});
        form.listDefaultFeed();
        QCOMPARE(BoldLines(form.ListBox1), (QList<bool>{false, false, true}));

        // The archive still shows what the store holds.
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QTest::keyClick(&form, Qt::Key_F, Qt::ControlModifier);
        auto *archive = form.findChild<ArchiveWindow *>();
        QVERIFY(archive);
        auto *lines = archive->findChild<LineListView *>(QStringLiteral("archiveList"));
        QVERIFY(lines);
        QTRY_COMPARE(lines->model()->rowCount(), 3);
        // Told once.
        QCOMPARE(f.desktop.boxes, QList<Box>());
    }

private:
    bool mounts_ = false;
};

TOVREL_WINDOW_TEST_MAIN(UnwritableStoreTest)
#include "unwritable_store_test.moc"
