// The archive window: every entry kept, searched and filtered with the
// feed service gone, the entry shown from the store, and the marks of an
// entry (read, unread, starred) followed at once by both windows.

#include "LineMarks.h"
#include "MenuDriver.h"
#include "WindowFixture.h"
#include "app/ArchiveWindow.h"
#include "app/EntryLineDelegate.h"
#include "app/LineListView.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QSignalSpy>

using namespace Tovrel;

namespace {

const QByteArray kThreeUsers = "<list><qq><Name>甲</Name><num>10101</num></qq><qq><Name>乙</Name><num>10102</num></qq>"
                               "<qq><Name>丙</Name><num>10103</num></qq></list>";
// 丙 is no longer watched.
const QByteArray kTwoUsers =
    "<list><qq><Name>甲</Name><num>10101</num></qq><qq><Name>乙</Name><num>10102</num></qq></list>";

const QString kSpring = QStringLiteral("春天的花园");
const QString kNotes = QStringLiteral("Gardening notes");
const QString kAutumn = QStringLiteral("秋天的落叶");
const QString kParty = QStringLiteral("Garden party 聚会");
const QString kWinter = QStringLiteral("冬天");
const QString kOld = QStringLiteral("旧的日志");
const QString kSite = QStringLiteral("站点公告");
const QString kSpringBody = QStringLiteral("<p>花园里开满了花</p>");

Entry Item(const QString &title, const QString &body = QStringLiteral("<p>正文</p>"))
{
    return {title, QStringLiteral("http://blog.example/") + QString::number(qHash(title)), body,
            QStringLiteral("Mon, 05 Jan 2026 10:00:00 +0800")};
}

void ServeEveryone(WindowFixture &f)
{
    f.server.route("/feed", RssFeed(QStringLiteral("站点"), {Item(kSite)}));
    f.serveUser("10101",
                RssFeed(QStringLiteral("甲的空间"), {Item(kSpring, kSpringBody), Item(kNotes), Item(kAutumn)}));
    f.serveUser("10102", RssFeed(QStringLiteral("乙的空间"), {Item(kParty), Item(kWinter)}));
    f.serveUser("10103", RssFeed(QStringLiteral("丙的空间"), {Item(kOld)}));
}

// Whether the window becomes the one the keys go to. (A window's own
// activity counts its owner's: it cannot tell.)
bool Active(QWidget *window)
{
    return QTest::qWaitFor([window] { return QApplication::activeWindow() == window; });
}

// Ctrl+F in the main window, as the user presses it: the archive window,
// active; null when it did not open.
ArchiveWindow *OpenArchive(TForm1 &form)
{
    if (!QTest::qWaitForWindowActive(&form))
        return nullptr;
    QTest::keyClick(&form, Qt::Key_F, Qt::ControlModifier);
    auto *archive = form.findChild<ArchiveWindow *>();
    return archive && Active(archive) ? archive : nullptr;
}

// Types text as keys that carry it, Chinese too.
void Type(QWidget *box, const QString &text)
{
    for (const QChar character : text)
        QTest::sendKeyEvent(QTest::Click, box, Qt::Key_A, QString(character), Qt::NoModifier);
}

// Brings a window back to the front, for its keys.
bool Activate(QWidget *window)
{
    window->activateWindow();
    return Active(window);
}

// The archive after a run that listed every user's blog, read 秋天的落叶
// and starred Gardening notes, opened by a later run with the feed service
// and the site gone: nothing but the store to show.
struct Offline {
    QTemporaryDir kept;
    std::optional<WindowFixture> f;
    ArchiveWindow *archive = nullptr;
    LineListView *list = nullptr;

    Offline()
    {
        QString gone;
        {
            WindowFixture online(kThreeUsers);
            online.settings.entryStorePath = kept.filePath(QStringLiteral("entries.sqlite"));
            ServeEveryone(online);
            TForm1 &form = online.open();
            if (!Active(&form))
                return;
            for (int line : {2, 1, 0})
                ClickLine(form.ListBox2, line);
            ClickLine(form.ListBox1, 2);
            QTest::keyClick(form.ListBox1, Qt::Key_Up);
            QTest::keyClick(form.ListBox1, Qt::Key_S);
            gone = online.server.host();
        }
        f.emplace(kTwoUsers);
        f->settings.SiteAddress = gone;
        f->settings.FeedServiceHost = gone;
        f->settings.entryStorePath = kept.filePath(QStringLiteral("entries.sqlite"));
        TForm1 &form = f->open();
        f->desktop.clear(); // the site's feed could not be listed
        archive = OpenArchive(form);
        list = archive ? archive->findChild<LineListView *>(QStringLiteral("archiveList")) : nullptr;
    }

    QLineEdit *search() const { return archive->findChild<QLineEdit *>(); }
    QComboBox *users() const { return archive->findChild<QComboBox *>(); }
    QCheckBox *filter(const QString &text) const
    {
        for (QCheckBox *box : archive->findChildren<QCheckBox *>())
            if (box->text() == text)
                return box;
        return nullptr;
    }
    QString status() const { return archive->findChild<QLabel *>(QStringLiteral("archiveStatus"))->text(); }
};

QStringList Titles(const QAbstractItemView *list)
{
    QStringList titles;
    for (int row = 0; row < list->model()->rowCount(); ++row)
        titles << list->model()->index(row, 0).data().toString();
    return titles;
}

QStringList Sorted(QStringList texts)
{
    texts.sort();
    return texts;
}

QString PageOf(const BrowserView *view)
{
    QFile page(view->url().toLocalFile());
    return page.open(QIODevice::ReadOnly) ? QString::fromUtf8(page.readAll()) : QStringLiteral("<no page>");
}

const QString kUnread = QStringLiteral("未读");
const QString kStarred = QStringLiteral("收藏");

} // namespace

class ArchiveWindowTest : public QObject {
    Q_OBJECT

private slots:
    void searchesAndFilters_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("user"); // the filter's item
        QTest::addColumn<bool>("unreadOnly");
        QTest::addColumn<bool>("starredOnly");
        QTest::addColumn<QStringList>("found");
        const QString all = QStringLiteral("全部用户");
        QTest::newRow("everything") << "" << all << false << false
                                    << QStringList{kSpring, kNotes, kAutumn, kParty, kWinter, kOld, kSite};
        QTest::newRow("a Chinese word") << QStringLiteral("花园") << all << false << false << QStringList{kSpring};
        QTest::newRow("a Latin prefix, any case") << "GARD" << all << false << false << QStringList{kNotes, kParty};
        QTest::newRow("nothing found") << "xyzzy" << all << false << false << QStringList();
        QTest::newRow("a user") << "" << QStringLiteral("甲") << false << false
                                << QStringList{kSpring, kNotes, kAutumn};
        QTest::newRow("a user and a word") << "gard" << QStringLiteral("乙") << false << false << QStringList{kParty};
        QTest::newRow("no longer watched")
            << "" << QStringLiteral("已取消关注的用户") << false << false << QStringList{kOld};
        QTest::newRow("unread only") << QStringLiteral("天") << all << true << false << QStringList{kSpring, kWinter};
        QTest::newRow("starred only") << "" << all << false << true << QStringList{kNotes};
    }
    void searchesAndFilters()
    {
        QFETCH(QString, typed);
        QFETCH(QString, user);
        QFETCH(bool, unreadOnly);
        QFETCH(bool, starredOnly);
        QFETCH(QStringList, found);
        Offline o;
        QVERIFY(o.list);
        QVERIFY(o.archive->isVisible());
        QVERIFY(o.search()->hasFocus());
        QCOMPARE(o.users()->itemText(o.users()->count() - 1), QStringLiteral("已取消关注的用户"));
        o.users()->setCurrentIndex(o.users()->findText(user));
        o.filter(QStringLiteral("只看未读"))->setChecked(unreadOnly);
        o.filter(QStringLiteral("只看收藏"))->setChecked(starredOnly);

        // Typing searches once the typing pauses: once for the whole word.
        QSignalSpy searches(o.list->model(), &QAbstractItemModel::modelReset);
        Type(o.search(), typed);
        QCOMPARE(searches.size(), 0);
        if (!typed.isEmpty())
            QTRY_COMPARE(searches.size(), 1);
        QTRY_COMPARE(Sorted(Titles(o.list)), Sorted(found));
        if (found.isEmpty())
            QCOMPARE(o.status(), QCoreApplication::translate("Tovrel::Archive", "No entry found."));

        // The words found are drawn highlighted in each title.
        for (int row = 0; !typed.isEmpty() && row < o.list->model()->rowCount(); ++row) {
            const QModelIndex line = o.list->model()->index(row, 0);
            const auto ranges = line.data(kHighlightRole).value<QList<TextRange>>();
            QCOMPARE(ranges.size(), 1);
            QCOMPARE(line.data().toString().mid(ranges[0].start, ranges[0].length).toCaseFolded(),
                     typed.toCaseFolded());
        }
    }

    // Shown from the store alone: the body as it was kept, and the entry
    // read; then unread again and starred from the archive's keys, its
    // watch line counting along.
    void showsAndMarksAnEntryOffline()
    {
        Offline o;
        QVERIFY(o.list);
        TForm1 &form = *o.f->form;
        QCOMPARE(o.search()->accessibleName(), QStringLiteral("搜索"));
        QCOMPARE(o.list->accessibleName(), QStringLiteral("存档日志列表"));
        Type(o.search(), QStringLiteral("花园"));
        QTRY_COMPARE(Titles(o.list), QStringList{kSpring});
        QCOMPARE(Descriptions(o.list), QStringList{kUnread});
        QCOMPARE(Descriptions(form.ListBox2).value(0), QStringLiteral("1 篇未读"));

        ClickLine(o.list, 0);
        QCOMPARE(o.archive->findChild<CaptionLabel *>(QStringLiteral("archiveTitle"))->caption(), kSpring);
        QCOMPARE(PageOf(o.archive->bodyView()), kSpringBody);
        QCOMPARE(Descriptions(o.list), QStringList{QString()});
        QCOMPARE(BoldLines(o.list), QList<bool>{false});
        QCOMPARE(Descriptions(form.ListBox2).value(0), QString());

        QTest::keyClick(o.list, Qt::Key_U, Qt::ControlModifier);
        QCOMPARE(Descriptions(o.list), QStringList{kUnread});
        QCOMPARE(Descriptions(form.ListBox2).value(0), QStringLiteral("1 篇未读"));
        QTest::keyClick(o.list, Qt::Key_S);
        QCOMPARE(Descriptions(o.list), QStringList{kUnread + QStringLiteral("，") + kStarred});
        QCOMPARE(o.list->model()->index(0, 0).data(kStarCueRole).toBool(), true);
        QTest::keyClick(o.list, Qt::Key_D, Qt::ControlModifier);
        QCOMPARE(Descriptions(o.list), QStringList{kUnread});
        QCOMPARE(o.f->desktop.boxes, QList<Box>());
    }

    // A mark made in one window shows in the other at once; N goes to the
    // next unread entry below, and says so when there is none.
    void marksFollowInBothWindows()
    {
        WindowFixture f(kTwoUsers);
        ServeEveryone(f);
        TForm1 &form = f.open();
        ClickLine(form.ListBox2, 0);
        const MenuSeen seen =
            UseMenu([&] { RightClick(form.ListBox2, LineCentre(form.ListBox2, 0)); }, QStringLiteral("日志存档…"));
        QVERIFY(seen.items.contains(QStringLiteral("日志存档…")));
        auto *archive = form.findChild<ArchiveWindow *>();
        QVERIFY(archive && archive->isVisible());
        QVERIFY(Active(archive));
        auto *list = archive->findChild<LineListView *>(QStringLiteral("archiveList"));
        QTRY_COMPARE(Sorted(Titles(list)), Sorted({kSpring, kNotes, kAutumn}));
        const int spring = int(Titles(list).indexOf(kSpring));

        ClickLine(form.ListBox1, 0); // 春天的花园
        QCOMPARE(BoldLines(list).value(spring), false);
        QVERIFY(Activate(archive));
        ClickLine(list, spring);
        QTest::keyClick(list, Qt::Key_U, Qt::ControlModifier);
        QCOMPARE(BoldLines(form.ListBox1), (QList<bool>{true, true, true}));
        QCOMPARE(form.ListBox1->model()->index(0, 0).data(kUnreadCueRole).toBool(), true);
        QCOMPARE(Descriptions(form.ListBox2).value(0), QStringLiteral("3 篇未读"));

        // N in the entry list: the next unread line, shown; then none left.
        QVERIFY(Activate(&form));
        ClickLine(form.ListBox1, 0);
        QTest::keyClick(form.ListBox1, Qt::Key_N);
        QCOMPARE(form.ListBox1->currentRow(), 1);
        QCOMPARE(form.Label2->caption(), kNotes);
        QTest::keyClick(form.ListBox1, Qt::Key_N);
        QCOMPARE(form.ListBox1->currentRow(), 2);
        QTest::keyClick(form.ListBox1, Qt::Key_N);
        QCOMPARE(form.ListBox1->currentRow(), 2);
        QCOMPARE(form.ListBox1->accessibleDescription(),
                 QCoreApplication::translate("Tovrel::EntryList", "No unread entry below this one."));
        QCOMPARE(BoldLines(list), (QList<bool>{false, false, false}));
        QCOMPARE(Descriptions(form.ListBox2).value(0), QString());

        // N in the archive, from no line at all: the one entry unread again
        // (from the entry list), shown; then none below it.
        QTest::keyClick(form.ListBox1, Qt::Key_U, Qt::ControlModifier);
        const int autumn = int(Titles(list).indexOf(kAutumn));
        QCOMPARE(BoldLines(list).value(autumn), true);
        QVERIFY(Activate(archive));
        list->setCurrentIndex(QModelIndex());
        list->setFocus();
        QTest::keyClick(list, Qt::Key_N);
        QCOMPARE(list->currentRow(), autumn);
        QCOMPARE(BoldLines(form.ListBox1).value(2), false);
        QTest::keyClick(list, Qt::Key_N);
        QCOMPARE(list->currentRow(), autumn);
        QCOMPARE(archive->findChild<QLabel *>(QStringLiteral("archiveStatus"))->text(),
                 QCoreApplication::translate("Tovrel::Archive", "No unread entry below this one."));
        QCOMPARE(f.desktop.boxes, QList<Box>());
    }

    // The status line is a status bar to screen readers, named by what it
    // says: the outcome of a search, what N found. (Screen readers are told
    // of each change through Qt's bridge to them, which the offscreen
    // platform of the tests does not have.)
    void theStatusIsAStatusBarToScreenReaders()
    {
        Offline o;
        QVERIFY(o.list);
        auto *status = o.archive->findChild<QLabel *>(QStringLiteral("archiveStatus"));
        QAccessibleInterface *line = QAccessible::queryAccessibleInterface(status);
        QVERIFY(line);
        QCOMPARE(line->role(), QAccessible::StatusBar);
        Type(o.search(), QStringLiteral("xyzzy"));
        const QString none = QCoreApplication::translate("Tovrel::Archive", "No entry found.");
        QTRY_COMPARE(line->text(QAccessible::Name), none);

        o.search()->clear();
        Type(o.search(), QStringLiteral("秋天"));
        QTRY_COMPARE(Titles(o.list), QStringList{kAutumn});
        QTRY_COMPARE(line->text(QAccessible::Name),
                     QCoreApplication::translate("Tovrel::Archive", "%n entries found.", nullptr, 1));
        // 秋天的落叶 was read: N finds none below.
        ClickLine(o.list, 0);
        QVERIFY(Activate(o.archive));
        QTest::keyClick(o.list, Qt::Key_N);
        QCOMPARE(line->text(QAccessible::Name),
                 QCoreApplication::translate("Tovrel::Archive", "No unread entry below this one."));
    }

    // A body longer than the store keeps is shown cut, and says so.
    void aCutBodySaysSo()
    {
        WindowFixture f(kTwoUsers);
        ServeEveryone(f);
        const QString long_ = QStringLiteral("<p>") + QString(1536 * 1024, QLatin1Char('x')) + QStringLiteral("</p>");
        f.serveUser("10101", RssFeed(QStringLiteral("甲的空间"), {Item(kSpring, long_)}));
        TForm1 &form = f.open();
        ClickLine(form.ListBox2, 0);
        auto *archive = OpenArchive(form);
        QVERIFY(archive);
        auto *list = archive->findChild<LineListView *>(QStringLiteral("archiveList"));
        QTRY_VERIFY(Titles(list).contains(kSpring));
        auto *note = archive->findChild<QLabel *>(QStringLiteral("archiveNote"));
        const QString cut =
            QCoreApplication::translate("Tovrel::Archive", "This entry's body is longer than 1 MiB: it is shown cut.");
        // The body reaches the store a moment after the entry's line does.
        QTRY_VERIFY(([&] {
            ClickLine(list, int(Titles(list).indexOf(kSpring)));
            return note->isVisible() && note->text() == cut;
        }()));
        const QString shown = PageOf(archive->bodyView());
        QVERIFY(shown.startsWith(QStringLiteral("<p>xxx")));
        QVERIFY(shown.toUtf8().size() <= 1024 * 1024);
    }

    // Esc closes the window, which opens at the same size the next run.
    void keepsItsSize()
    {
        WindowFixture f(kTwoUsers);
        ServeEveryone(f);
        TForm1 &form = f.open();
        auto *archive = OpenArchive(form);
        QVERIFY(archive);
        archive->resize(520, 430);
        QTest::keyClick(archive->findChild<QLineEdit *>(), Qt::Key_Escape);
        QVERIFY(!archive->isVisible());
        QCOMPARE(QSettings(f.settings.preferencesPath, QSettings::IniFormat).value("archive/size").toSize(),
                 QSize(520, 430));
        f.form.reset();
        ArchiveWindow *reopened = OpenArchive(f.open());
        QVERIFY(reopened);
        QCOMPARE(reopened->size(), QSize(520, 430));
    }
};

TOVREL_WINDOW_TEST_MAIN(ArchiveWindowTest)
#include "archive_window_test.moc"
