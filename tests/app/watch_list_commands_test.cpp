// The watch view's commands, driven as a user drives them: a right click on
// a line or the Menu key opens the line's menu, Delete and F2 act on the
// current line, and the boxes and dialogs are answered by the recording
// desktop. After each command the view shows what "list.xml" reads back.

#include "MenuDriver.h"
#include "WatchEntries.h"
#include "WindowFixture.h"
#include "app/RemarkDialog.h"
#include "watchlist/WatchList.h"

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <unistd.h>

using namespace Tovrel;

namespace {

// Three-digit numbers work as users in a watch list, but an OPML import does not recognise them:
// 101 in a uin counts as unrecognised. Rows that import users from OPML therefore use five digits,
// such as 10104.
const QByteArray kThreeUsers = "<?xml version=\"1.0\"?>\n<list><qq><Name>甲</Name><num>101</num></qq>"
                               "<qq><Name>乙</Name><num>102</num></qq><qq><Name>丙</Name><num>103</num></qq></list>";
// Lines of the watch view take the form name(number), built here by hand from the entries above,
// so a change of that form shows up as a failed comparison.
const QString kFirst = QStringLiteral("甲(101)");
const QString kSecond = QStringLiteral("乙(102)");
const QString kThird = QStringLiteral("丙(103)");
const QStringList kThreeLines{kFirst, kSecond, kThird};
const QString kInformation = QStringLiteral("信息提示");
const QString kRemove = QStringLiteral("取消关注");
const QString kRename = QStringLiteral("修改备注…");
const QString kImport = QStringLiteral("导入关注列表…");
const QString kSubscribe = QStringLiteral("订阅网址…");
const QString kCheckAll = QStringLiteral("检查全部");
const QString kExport = QStringLiteral("导出关注列表…");
// In the language the test speaks.
QString SettingsItem()
{
    // Looked up at the time of the call. A namespace-scope constant would be filled before main()
    // has an application or a translator, and would hold the source text whatever the language.
    return QCoreApplication::translate("Tovrel::Preferences", "Settings…");
}

// The box expected before a removal. The line goes in as it stands, name and number together, so a
// name holding tags must reach the user as literal text.
Box Question(const QString &line)
{
    return {"question", QStringLiteral("确定不再关注 ") + line + QStringLiteral(" 吗？"), kInformation};
}

// The notice expected after an import that could be read. In the mixed row the counts are 4, 1 and
// 1: 丁, 戊 and the two example.com feeds are new, 丁2 repeats the number 10104 just added, and 甲2
// has a uin too short to be recognised. Outlines that are mere folders count nowhere.
Box Imported(int added, int watched, int unrecognised)
{
    return {"notice",
            QStringLiteral("导入了 %1 个订阅；%2 个已在关注列表中；%3 个无法识别的条目。")
                .arg(added)
                .arg(watched)
                .arg(unrecognised),
            kInformation};
}

// One user as an OPML entry. Text and number go in unescaped, which lets a caller pass an entity
// reference such as &l9; as the text. The default host is a placeholder that commands() replaces
// with the test server's address when it writes the file.
QByteArray Outline(const QByteArray &text, const QByteArray &number, const QByteArray &host = "{host}")
{
    return "<outline text=\"" + text + "\" xmlUrl=\"http://" + host + "/cgi-bin/cgi_rss_out?uin=" + number + "\"/>";
}

// The body and root close at the very end, so removing "</body>" from the result leaves "</opml>"
// facing an open body, which is how the malformed row is made.
QByteArray Opml(const QByteArray &outlines)
{
    return "<?xml version=\"1.0\"?>\n<opml version=\"2.0\"><head/><body>" + outlines + "</body></opml>";
}

QByteArray BillionLaughs()
{
    // Each entity is ten of the one below it: l1 is 10 times "lol", l2 is 100 times, and l9 is
    // 1,000,000,000 times, about 3 GB of text from a document of less than a kilobyte. A reader
    // that expanded it would exhaust memory, so the row expects a parse error.
    QByteArray laughs = "<!DOCTYPE opml [<!ENTITY l0 'lol'>";
    for (int i = 1; i <= 9; ++i)
        laughs += "<!ENTITY l" + QByteArray::number(i) + " '"
            + QByteArray("&l" + QByteArray::number(i - 1) + ";").repeated(10) + "'>";
    return laughs + "]><opml><body>" + Outline("&l9;", "104") + "</body></opml>";
}

// How the user asks for the command.
enum class Way {
    // The item chosen is Command::item. The two keys at the end open no menu and leave that field
    // empty.
    RightClick, // on the line (-1: below the last line), choosing the item
    MenuKey,    // on the current line, choosing the item
    ShiftF10,   // the same
    DeleteKey,  // on the current line
    F2Key,      // the same
};

// How "list.xml" stands when the command saves it.
enum class ListFile {
    Writable,
    // The swap comes after the window has opened, so the list was read normally and it is the
    // saving that meets the directory.
    Directory,      // a directory in its place since start-up
    // The file keeps its own mode and the folder alone loses write permission; the save is still
    // expected to fail.
    ReadOnlyFolder, // in a folder nobody may write to
};

// One row of commands(): first the state and the user's answers, then what must be seen. Rows name
// the fields they need and leave the rest at these defaults. Designated initialisers must follow
// the order of declaration, so moving a field stops the rows from compiling. An expectation left
// out means that nothing of that kind may appear.
struct Command {
    QByteArray listXml = kThreeUsers;
    ListFile listFile = ListFile::Writable;
    // Opening a line also makes it current, so the rows driven by a key need it set. At -1 no line
    // is clicked and the window still lists the site's own feed.
    int opened = -1; // the line clicked before the command; its feed is listed
    Way way = Way::RightClick;
    // The branches for keys do not read this value; they act on the line that "opened" made
    // current.
    int row = 0; // the line right-clicked; for a key, the line opened
    QString item;
    QList<bool> questionAnswers;
    // An empty list stands for a rename dialog that was cancelled, while a remark of blanks is an
    // answer and brings a notice.
    QList<std::optional<QString>> remarkAnswers;
    // Unset means that the open dialog is cancelled. That differs from a file without entries,
    // which is a file chosen.
    std::optional<QByteArray> importFile; // chosen in the open dialog; {host} is the feed service
    bool chooseExportFile = false;        // "out.opml" is chosen in the save dialog

    QList<Box> asked;          // questions and notices, in order
    // Kinds alone are compared. A single Content error also tells commands() that the list was
    // unreadable at start-up, so that no file dialog is expected.
    QList<Error::Kind> errors; // error boxes
    QStringList remarksAsked;
    // Left empty where the one user of the list is removed and where the list could not be read.
    QStringList lines;      // the watch view afterwards
    // A rewritten file is compared by its entries, as saving may lay the XML out differently.
    bool rewritten = false; // otherwise "list.xml" stays byte for byte
};

// A window with a local server behind it: the site's feed at /feed and one feed for each user of
// kThreeUsers. Routes are set before open(), which starts the window that asks for them.
struct Services : WindowFixture {
    explicit Services(const QByteArray &listXml) : WindowFixture(listXml)
    {
        server.route("/feed", RssFeed(QStringLiteral("站点"), NumberedEntries(QStringLiteral("site"), 2)));
        serveUser("101", RssFeed(QStringLiteral("甲的空间"), NumberedEntries(QStringLiteral("a"), 2), 8));
        serveUser("102", RssFeed(QStringLiteral("乙的空间"), NumberedEntries(QStringLiteral("b"), 2), 8));
        serveUser("103", RssFeed(QStringLiteral("丙的空间"), NumberedEntries(QStringLiteral("c"), 2), 8));
    }
    // Requests for the three users' feeds added up; the site's feed is left out. Tests compare the
    // sum before and after a command, or with the clicks they made.
    int feedFetches() const
    {
        int fetches = 0;
        for (const char *number : {"101", "102", "103"})
            fetches += server.hits(QStringLiteral("/cgi-bin/cgi_rss_out?uin=") + QLatin1String(number));
        return fetches;
    }
};

// Questions and notices in the order shown. Errors are checked apart, by kind and subject, so
// their wording does not matter to these tests.
QList<Box> NotErrors(const QList<Box> &boxes)
{
    QList<Box> others;
    for (const Box &box : boxes)
        if (box.kind != QLatin1String("error"))
            others << box;
    return others;
}

// Whether node is a child of the watch list's root.
bool InWatchList(const XmlNode &node, const XmlDocument &document)
{
    // Direct children of the root are compared, not deeper nodes. A root without children gives a
    // null first child, so the loop does not run and the answer is false.
    for (XmlNode entry = document.DocumentElement().FirstChild(); entry; entry = entry.NextSibling())
        if (entry == node)
            return true;
    return false;
}

} // namespace

// Lets the test data table hold a Command and QFETCH take it out again. The macro specialises a Qt
// template, so it stands outside the unnamed namespace and after the complete type.
Q_DECLARE_METATYPE(Command)

class WatchListCommandsTest : public QObject {
    Q_OBJECT

private slots:
    void commands_data()
    {
        QTest::addColumn<Command>("command");
        // No line is opened first, so the right click alone has to settle which user goes.
        QTest::newRow("remove the first") << Command{.row = 0,
                                                     .item = kRemove,
                                                     .questionAnswers = {true},
                                                     .asked = {Question(kFirst)},
                                                     .lines = {kSecond, kThird},
                                                     .rewritten = true};
        // No item is named: the key must lead straight to the question, for the line that the
        // click on row 1 made current.
        QTest::newRow("remove the middle one with Delete") << Command{.opened = 1,
                                                                      .way = Way::DeleteKey,
                                                                      .row = 1,
                                                                      .questionAnswers = {true},
                                                                      .asked = {Question(kSecond)},
                                                                      .lines = {kFirst, kThird},
                                                                      .rewritten = true};
        QTest::newRow("remove the last with the Menu key") << Command{.opened = 2,
                                                                      .way = Way::MenuKey,
                                                                      .row = 2,
                                                                      .item = kRemove,
                                                                      .questionAnswers = {true},
                                                                      .asked = {Question(kThird)},
                                                                      .lines = {kFirst, kSecond},
                                                                      .rewritten = true};
        // The feed of 甲 is on display while the menu is opened on 乙. The question and the removal
        // must follow the menu's line, and the entries of 甲 stay listed.
        QTest::newRow("remove the line right-clicked, not the one opened") << Command{.opened = 0,
                                                                                      .row = 1,
                                                                                      .item = kRemove,
                                                                                      .questionAnswers = {true},
                                                                                      .asked = {Question(kSecond)},
                                                                                      .lines = {kFirst, kThird},
                                                                                      .rewritten = true};
        // Here the user removed is the one whose feed is on display. The window must not keep
        // pointing at the node taken out of the document, which the check of watchNode in
        // commands() covers.
        QTest::newRow("remove the one opened last") << Command{.opened = 1,
                                                               .row = 1,
                                                               .item = kRemove,
                                                               .questionAnswers = {true},
                                                               .asked = {Question(kSecond)},
                                                               .lines = {kFirst, kThird},
                                                               .rewritten = true};
        // The question appears but is answered with no, so the file must stay as it was to the
        // byte.
        QTest::newRow("remove, cancelled") << Command{.opened = 1,
                                                      .way = Way::DeleteKey,
                                                      .row = 1,
                                                      .questionAnswers = {false},
                                                      .asked = {Question(kSecond)},
                                                      .lines = kThreeLines};
        // The escaped name reads back as <b>x</b>, and the question must show those characters. It
        // is the only user, so the view ends up empty.
        QTest::newRow("remove a name holding markup")
            << Command{.listXml = "<list><qq><Name>&lt;b&gt;x&lt;/b&gt;</Name><num>1</num></qq></list>",
                       .item = kRemove,
                       .questionAnswers = {true},
                       .asked = {Question("<b>x</b>(1)")},
                       .rewritten = true};
        // The dialog is offered the bare name, without the number. The answer is trimmed: "  新名字 "
        // becomes 新名字 in the line and in the file.
        QTest::newRow("rename with F2") << Command{.opened = 1,
                                                   .way = Way::F2Key,
                                                   .row = 1,
                                                   .remarkAnswers = {QStringLiteral("  新名字 ")},
                                                   .remarksAsked = {"乙"},
                                                   .lines = {kFirst, "新名字(102)", kThird},
                                                   .rewritten = true};
        // Tags typed by the user are kept as text in the line and must survive saving and reading
        // back.
        QTest::newRow("rename with Shift+F10") << Command{.opened = 2,
                                                          .way = Way::ShiftF10,
                                                          .row = 2,
                                                          .item = kRename,
                                                          .remarkAnswers = {QStringLiteral("<i>丁</i>")},
                                                          .remarksAsked = {"丙"},
                                                          .lines = {kFirst, kSecond, "<i>丁</i>(103)"},
                                                          .rewritten = true};
        QTest::newRow("rename, cancelled")
            << Command{.row = 0, .item = kRename, .remarksAsked = {"甲"}, .lines = kThreeLines};
        // A blank and a tab trim to nothing. The user gets a notice, the old name stays and the
        // file is not touched.
        QTest::newRow("rename to nothing")
            << Command{.row = 0,
                       .item = kRename,
                       .remarkAnswers = {QStringLiteral(" \t")},
                       .asked = {{"notice", QStringLiteral("备注不能为空!"), kInformation}},
                       .remarksAsked = {"甲"},
                       .lines = kThreeLines};
        // The user has already agreed when the save fails. The view must still show all three
        // lines, so that it does not promise a removal the disk does not hold.
        QTest::newRow("remove, a directory in place of the list") << Command{.listFile = ListFile::Directory,
                                                                             .row = 0,
                                                                             .item = kRemove,
                                                                             .questionAnswers = {true},
                                                                             .asked = {Question(kFirst)},
                                                                             .errors = {Error::Kind::File},
                                                                             .lines = kThreeLines};
        QTest::newRow("rename, a directory in place of the list") << Command{.listFile = ListFile::Directory,
                                                                             .row = 1,
                                                                             .item = kRename,
                                                                             .remarkAnswers = {QStringLiteral("新")},
                                                                             .errors = {Error::Kind::File},
                                                                             .remarksAsked = {"乙"},
                                                                             .lines = kThreeLines};
        // The new user could be read but not saved: an error appears in place of the count notice,
        // and 丁 must not show up in the view.
        QTest::newRow("import, a directory in place of the list") << Command{.listFile = ListFile::Directory,
                                                                             .row = -1,
                                                                             .item = kImport,
                                                                             .importFile = Opml(Outline("丁", "10104")),
                                                                             .errors = {Error::Kind::File},
                                                                             .lines = kThreeLines};
        // The row is skipped for root, whom the folder's mode does not stop.
        QTest::newRow("remove, a read-only folder") << Command{.listFile = ListFile::ReadOnlyFolder,
                                                               .row = 2,
                                                               .item = kRemove,
                                                               .questionAnswers = {true},
                                                               .asked = {Question(kThird)},
                                                               .errors = {Error::Kind::File},
                                                               .lines = kThreeLines};
        // The list ends inside an open element. Saving an import over it would destroy what the
        // user might still recover by hand, so the command reports the list and asks for no file,
        // although one is ready to be chosen.
        QTest::newRow("import, corrupt list at start-up") << Command{.listXml = "<list>\n<qq>",
                                                                     .row = -1,
                                                                     .item = kImport,
                                                                     .importFile = Opml(""),
                                                                     .errors = {Error::Kind::Content}};
        // A path is ready here too, but no export file may be made from a list that was not read.
        QTest::newRow("export, corrupt list at start-up") << Command{.listXml = "<list>\n<qq>",
                                                                     .row = -1,
                                                                     .item = kExport,
                                                                     .chooseExportFile = true,
                                                                     .errors = {Error::Kind::Content}};
        // Users by number, feeds by address; a uin that is no QQ number is
        // not recognised.
        QTest::newRow("import: duplicates, nested, feeds")
            << Command{.row = -1,
                       .item = kImport,
                       .importFile = Opml(Outline("甲2", "101") + "<outline text=\"文件夹\">" + Outline("丁", "10104")
                                          + "<outline>" + Outline("戊", "10105") + "</outline></outline>"
                                          + Outline("丁2", "10104") + Outline("x", "10106", "example.com")
                                          + "<outline text=\"y\" xmlUrl=\"https://example.com/rss\"/>"),
                       .asked = {Imported(4, 1, 1)},
                       .lines = kThreeLines + QStringList{"丁(10104)", "戊(10105)", "x(example.com)", "y(example.com)"},
                       .rewritten = true};
        // In a watch list a number of three digits is accepted: 103 is already watched and 104 is
        // new. The entry for 104 has no name, so its number stands in for one and the line reads
        // 104(104).
        QTest::newRow("import from a watch list, on a line")
            << Command{.row = 1,
                       .item = kImport,
                       .importFile = "<list><qq><Name>丙</Name><num>103</num></qq><qq><num>104</num></qq></list>",
                       .asked = {Imported(1, 1, 0)},
                       .lines = kThreeLines + QStringList{"104(104)"},
                       .rewritten = true};
        // 甲(101) is in the list, yet the count falls under unrecognised and not under watched,
        // because the uin is judged before it is looked up. With nothing added the file is not
        // rewritten.
        QTest::newRow("import, nothing new") << Command{.row = -1,
                                                        .item = kImport,
                                                        .importFile = Opml(Outline("甲", "101")),
                                                        .asked = {Imported(0, 0, 1)},
                                                        .lines = kThreeLines};
        // The error must name the imported file and a place in it, and the watch list keeps its
        // bytes.
        QTest::newRow("import, malformed") << Command{.row = -1,
                                                      .item = kImport,
                                                      .importFile = Opml(Outline("丁", "104")).replace("</body>", ""),
                                                      .errors = {Error::Kind::Parse},
                                                      .lines = kThreeLines};
        // The whole text is on one line, so the error's position is told by its column. The list
        // must stay as it was.
        QTest::newRow("import, billion laughs") << Command{.row = -1,
                                                           .item = kImport,
                                                           .importFile = BillionLaughs(),
                                                           .errors = {Error::Kind::Parse},
                                                           .lines = kThreeLines};
        // The dialog is still expected to have been asked for; it gets no answer, and neither a
        // notice nor an error follows.
        QTest::newRow("import, cancelled") << Command{.row = -1, .item = kImport, .lines = kThreeLines};
        // Writing out the list must not rewrite the list itself. This row checks that the file
        // appears; exportThenImport() checks what it holds.
        QTest::newRow("export") << Command{.row = 0, .item = kExport, .chooseExportFile = true, .lines = kThreeLines};
        QTest::newRow("export, cancelled") << Command{.row = -1, .item = kExport, .lines = kThreeLines};
    }
    // Opens the window, notes what is on display, spoils the list's place if the row says so,
    // queues the answers, gives the command and compares. The notes are taken after the opening
    // click, so that what changes later is the command's doing.
    void commands()
    {
        QFETCH(Command, command);
        // Root would save successfully, and the row would fail for want of the error it expects.
        if (command.listFile == ListFile::ReadOnlyFolder && ::geteuid() == 0)
            QSKIP("root writes into a read-only folder");
        Services f(command.listXml);
        TForm1 &form = f.open();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        // The click loads the user's feed. That fetch falls before the count below and so is not
        // held against the command.
        if (command.opened >= 0)
            ClickLine(form.ListBox2, command.opened);
        const QStringList entryLines = form.ListBox1->lines();
        const QString caption = form.windowTitle();
        const int fetches = f.feedFetches();
        const QString listPath = f.workspace.path("list.xml");
        // The file has to go first, because mkdir does not replace an existing name. The window
        // has read the list by now and holds it in memory.
        if (command.listFile == ListFile::Directory) {
            QVERIFY(QFile::remove(listPath));
            QVERIFY(QDir().mkdir(listPath));
        }
        // "." opens the folder itself, to read its permissions now and put them back after the
        // command.
        QFile folder(f.workspace.path("."));
        const QFileDevice::Permissions writable = folder.permissions();
        // From here no new file can be made in the folder, so a row with this setting must not
        // bring an import file, which is written further down.
        if (command.listFile == ListFile::ReadOnlyFolder)
            QVERIFY(folder.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        const QString importPath = f.workspace.path("import.opml");
        if (command.importFile) {
            // The server's address is known only while it runs, so the placeholder is filled here,
            // in a copy. Outlines that name example.com hold no placeholder and keep their host.
            f.workspace.write("import.opml",
                              QByteArray(*command.importFile).replace("{host}", f.server.host().toUtf8()));
            f.desktop.fileAnswers << importPath;
        }
        const QString exportPath = f.workspace.path("out.opml");
        if (command.chooseExportFile)
            f.desktop.fileAnswers << exportPath;
        f.desktop.questionAnswers = command.questionAnswers;
        f.desktop.remarkAnswers = command.remarkAnswers;
        // Forgets the boxes recorded so far, such as the error for a corrupt list at start-up. It
        // follows the queuing of the answers and so relies on clear() leaving those in place.
        f.desktop.clear();

        ListBox *list = form.ListBox2;
        // Gives back an action and does not press the key yet. UseMenu() needs something to call
        // that opens the menu; Delete and F2 open none, so their branches call the action at once.
        const auto key = [list](Qt::Key pressed, Qt::KeyboardModifiers modifiers = {}) {
            return [list, pressed, modifiers] { QTest::keyClick(list, pressed, modifiers); };
        };
        switch (command.way) {
        case Way::RightClick:
            UseMenu([list, &command] { RightClick(list, LineCentre(list, command.row)); }, command.item);
            break;
        case Way::MenuKey: UseMenu(key(Qt::Key_Menu), command.item); break;
        case Way::ShiftF10: UseMenu(key(Qt::Key_F10, Qt::ShiftModifier), command.item); break;
        case Way::DeleteKey: key(Qt::Key_Delete)(); break;
        case Way::F2Key: key(Qt::Key_F2)(); break;
        }
        // Comes before the comparisons, because a failed one returns from the test and would leave
        // the folder read-only.
        if (command.listFile == ListFile::ReadOnlyFolder)
            QVERIFY(folder.setPermissions(writable));

        QCOMPARE(NotErrors(f.desktop.boxes), command.asked);
        QCOMPARE(f.desktop.errorKinds(), command.errors);
        QCOMPARE(f.desktop.remarksAsked, command.remarksAsked);
        QCOMPARE(list->lines(), command.lines);
        if (command.rewritten) {
            // First the file against the document in memory, which finds a change that was shown
            // but not saved, or saved in another form.
            QCOMPARE(SavedWatchEntries(listPath), WatchEntries(form.XMLDocument2));
            XmlDocument saved;
            // A fresh document and a fresh state: the lines are built from the file alone, with
            // nothing carried over from the running window.
            SharedState state;
            saved.Open(listPath);
            QCOMPARE(WatchViewLines(saved, state).lines, command.lines);
        } else if (command.listFile == ListFile::Directory) {
            // A failed save must not have removed or replaced the directory either.
            QVERIFY(QFileInfo(listPath).isDir());
        } else {
            // Covers cancelled and failed commands, exports and imports with nothing new. Compared
            // as bytes, even a save that changed no more than the layout would show.
            QCOMPARE(f.workspace.read("list.xml"), command.listXml);
        }
        // An error names the file: the one imported when it cannot be read,
        // the watch list otherwise; a parse error where in it.
        for (const Error &error : f.desktop.errorsShown) {
            // A broken import gives Parse and the path chosen in the dialog. Content and File
            // concern the watch list, which goes by its bare name.
            const bool aboutTheImport = error.kind() == Error::Kind::Parse || error.kind() == Error::Kind::TooLarge;
            QCOMPARE(error.details().subject, aboutTheImport ? importPath : QStringLiteral("list.xml"));
            // Lines and columns count from 1, so zero would mean that the place was not filled in.
            if (error.kind() == Error::Kind::Parse)
                QVERIFY(error.details().line > 0 && error.details().column > 0);
        }
        // A list that could not be read asks for no file.
        const bool unreadList = command.errors == QList<Error::Kind>{Error::Kind::Content};
        // The condition counts as 1 or 0: one dialog for an import or export, cancelled or not,
        // and none for the other commands or an unread list.
        QCOMPARE(f.desktop.fileDialogs.size(), !unreadList && (command.item == kImport || command.item == kExport));
        QCOMPARE(QFile::exists(exportPath), command.chooseExportFile && !unreadList);

        // The entry list and the entry on display stay; no feed is fetched.
        QCOMPARE(form.ListBox1->lines(), entryLines);
        QCOMPARE(form.windowTitle(), caption);
        QCOMPARE(f.feedFetches(), fetches);
        // Null is allowed, as when no user was opened or the one opened has been removed. A node
        // still held must be in the document, since later commands go by it.
        QVERIFY(!form.shared.watchNode || InWatchList(form.shared.watchNode, form.XMLDocument2));
        // After a failed save the list must still be there under its own name, not moved aside or
        // left under a temporary one.
        QCOMPARE(f.workspace.files().contains(QStringLiteral("list.xml")), command.listFile != ListFile::Directory);
    }

    void theFileDialogs()
    {
        Services f(kThreeUsers);
        TForm1 &form = f.open();
        // No file answer is queued, so both dialogs are cancelled and nothing is written; the test
        // looks at what they were asked with. Export goes first and is dialog 0.
        UseMenu([&form] { RightClick(form.ListBox2, LineCentre(form.ListBox2, -1)); }, kExport);
        UseMenu([&form] { RightClick(form.ListBox2, LineCentre(form.ListBox2, -1)); }, kImport);
        QCOMPARE(f.desktop.fileDialogs.size(), 2);
        QCOMPARE(f.desktop.fileDialogs[0].kind, QStringLiteral("save"));
        // Saving proposes a file name in the home folder, while opening starts in that folder
        // without one.
        QCOMPARE(f.desktop.fileDialogs[0].path, QDir::home().filePath(QStringLiteral("关注列表.opml")));
        QVERIFY(f.desktop.fileDialogs[0].filter.contains(QLatin1String("*.opml")));
        QCOMPARE(f.desktop.fileDialogs[1].kind, QStringLiteral("open"));
        QCOMPARE(f.desktop.fileDialogs[1].path, QDir::homePath());
        QVERIFY(f.desktop.fileDialogs[1].filter.contains(QLatin1String("*.opml")));
        for (const FileDialogAsked &dialog : f.desktop.fileDialogs)
            QVERIFY(!dialog.title.isEmpty());
    }

    // Exported from one list and imported into an empty one, the users come
    // back as they were; imported into their own list, they change nothing.
    void exportThenImport()
    {
        // Names that are easily damaged: an ampersand, quotes, angle brackets and a leading space.
        // In OPML they travel as attribute values, where quotes need escaping too. The numbers
        // have five digits, so the import recognises them as users.
        const QByteArray users = "<list><qq><Name>小明 &amp; \"co\" &lt;x&gt;</Name><num>10001</num></qq>"
                                 "<qq><Name> spaced &amp; b</Name><num>10002</num></qq></list>";
        Services from(users);
        from.open();
        // Outside both workspaces, since two windows in turn use the file. The process number
        // keeps test runs at the same time from sharing it.
        const QString file = QDir(QDir::tempPath())
                                 .filePath(QStringLiteral("tovrel-round-trip-%1.opml"))
                                 .arg(QCoreApplication::applicationPid());
        // Twice, once for the save dialog and once for the open dialog that follows it.
        from.desktop.fileAnswers << file << file;
        UseMenu([&from] { RightClick(from.form->ListBox2, LineCentre(from.form->ListBox2, 0)); }, kExport);
        UseMenu([&from] { RightClick(from.form->ListBox2, LineCentre(from.form->ListBox2, 0)); }, kImport);
        // One box in all: the export says nothing when it succeeds, and the import finds both
        // users already watched.
        QCOMPARE(from.desktop.boxes, QList<Box>{Imported(0, 2, 0)});
        QCOMPARE(from.workspace.read("list.xml"), users);
        // Read from the form and its document before the form is destroyed below.
        const QStringList lines = from.form->ListBox2->lines();
        const QStringList entries = WatchEntries(from.form->XMLDocument2);
        from.form.reset();

        Services to("<list/>");
        // The file's addresses name the first window's feed service. With another host set, the
        // import would take the users for plain feeds, as it does x(example.com). It is set before
        // open(), so the window starts with it.
        to.settings.FeedServiceHost = from.settings.FeedServiceHost;
        to.open();
        to.desktop.fileAnswers << file;
        UseMenu([&to] { RightClick(to.form->ListBox2, LineCentre(to.form->ListBox2, -1)); }, kImport);
        // Removed before the comparisons, so that a failed one does not leave it in the temporary
        // folder.
        QFile::remove(file);
        QCOMPARE(to.desktop.boxes, QList<Box>{Imported(2, 0, 0)});
        QCOMPARE(to.form->ListBox2->lines(), lines);
        // The saved file is checked as well as the view, against the entries noted from the first
        // window.
        QCOMPARE(SavedWatchEntries(to.workspace.path("list.xml")), entries);
    }

    void theMenus_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QStringList>("items");
        // An empty string stands for a separator. The first group acts on the user of the line,
        // the second on the whole list.
        QTest::newRow("on a line") << 1
                                   << QStringList{kRemove,
                                                  kRename,
                                                  QStringLiteral("全部标为已读"),
                                                  QStringLiteral("检查此用户"),
                                                  QStringLiteral("日志存档…"),
                                                  "",
                                                  kCheckAll,
                                                  kSubscribe,
                                                  kImport,
                                                  kExport,
                                                  "",
                                                  SettingsItem()};
        // With no line under the mouse the user's group is gone, together with its separator, so
        // the menu does not open on an empty string.
        QTest::newRow("below the last line")
            << -1 << QStringList{kCheckAll, kSubscribe, kImport, kExport, "", SettingsItem()};
    }
    // Each item is named for a screen reader; the right click makes its
    // line current, so that the menu acts on the line highlighted, and runs
    // no handler.
    void theMenus()
    {
        QFETCH(int, row);
        QFETCH(QStringList, items);
        Services f(kThreeUsers);
        TForm1 &form = f.open();
        ClickLine(form.ListBox2, 2);
        const QStringList entryLines = form.ListBox1->lines();
        // No item is given, so the menu is read without a command being chosen.
        const MenuSeen seen = UseMenu([&] { RightClick(form.ListBox2, LineCentre(form.ListBox2, row)); }, {});

        QCOMPARE(seen.items, items);
        QCOMPARE(seen.accessibleNames, items);
        QCOMPARE(form.ListBox2->currentRow(), row >= 0 ? row : 2);
        QCOMPARE(form.ListBox1->lines(), entryLines);
        QCOMPARE(f.feedFetches(), 1);
        QCOMPARE(f.desktop.boxes, QList<Box>());
        QCOMPARE(f.workspace.read("list.xml"), kThreeUsers);
    }

    // After 修改备注 the line renamed stays current; after 取消关注 the next
    // one is, or the one before when the last went: F2 and Delete go on
    // from there.
    void theCurrentLineStays()
    {
        Services f(kThreeUsers);
        TForm1 &form = f.open();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        f.desktop.remarkAnswers << QStringLiteral("新");
        // One answer for each of the two removals below.
        f.desktop.questionAnswers << true << true;
        ClickLine(form.ListBox2, 1);
        form.ListBox2->setFocus();
        QTest::keyClick(form.ListBox2, Qt::Key_F2);
        QCOMPARE(form.ListBox2->currentRow(), 1);
        QTest::keyClick(form.ListBox2, Qt::Key_Delete);
        // The question must use the new name, so the rename has to reach the line before the next
        // key is pressed.
        QCOMPARE(f.desktop.boxes.constLast().text, QStringLiteral("确定不再关注 新(102) 吗？"));
        QCOMPARE(form.ListBox2->lines(), (QStringList{kFirst, kThird}));
        QCOMPARE(form.ListBox2->currentRow(), 1);
        QTest::keyClick(form.ListBox2, Qt::Key_Delete);
        QCOMPARE(form.ListBox2->lines(), QStringList{kFirst});
        QCOMPARE(form.ListBox2->currentRow(), 0);
    }

    // After start-up no line has been clicked, so the view has the focus but no current line.
    // Delete and F2 must then do nothing, and the Menu key gives the menu of the whole list.
    void keysWithoutACurrentLine()
    {
        Services f(kThreeUsers);
        TForm1 &form = f.open();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        form.ListBox2->setFocus();
        QTest::keyClick(form.ListBox2, Qt::Key_Delete);
        QTest::keyClick(form.ListBox2, Qt::Key_F2);
        const MenuSeen seen = UseMenu([&] { QTest::keyClick(form.ListBox2, Qt::Key_Menu); }, {});
        QCOMPARE(seen.items, (QStringList{kCheckAll, kSubscribe, kImport, kExport, "", SettingsItem()}));
        QCOMPARE(f.desktop.boxes, QList<Box>());
        QCOMPARE(f.desktop.remarksAsked, QStringList());
    }

    // While a feed loads the window takes no input: no key, click or menu
    // starts a command inside the handler that waits.
    void nothingStartsWhileAFeedLoads()
    {
        Services f(kThreeUsers);
        // The server takes the request and does not reply, which holds the click on this user
        // inside its handler for as long as the test needs.
        f.serveUser("102", TestServer::Reply{.silent = true});
        TForm1 &form = f.open();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        ClickLine(form.ListBox2, 0);
        // With answers ready, a command that did start would go through and alter the list, and
        // the comparisons below would show it.
        f.desktop.questionAnswers = {true, true};
        f.desktop.remarkAnswers = {QStringLiteral("x")};
        MenuSeen seen;
        bool fetching = false;
        // Queued before the click, because the click does not return while the feed loads. The
        // timer fires in the event loop that the waiting handler runs, which is where the keys and
        // the right click have to arrive.
        QTimer::singleShot(0, &form, [&] {
            // Noted to show that the input came during the load. Without it, the test would also
            // pass if the fetch had already ended.
            fetching = form.fetchProgress.fetching();
            QTest::keyClick(form.ListBox2, Qt::Key_Delete);
            QTest::keyClick(form.ListBox2, Qt::Key_F2);
            seen = UseMenu([&] { RightClick(form.ListBox2, LineCentre(form.ListBox2, 2)); }, kRemove);
            // Ends the wait, so that the click below can return.
            form.fetchProgress.cancel();
        });
        ClickLine(form.ListBox2, 1);

        QVERIFY(fetching);
        // No items means that the right click opened no menu at all.
        QCOMPARE(seen.items, QStringList());
        QCOMPARE(f.desktop.boxes, QList<Box>());
        QCOMPARE(f.desktop.remarksAsked, QStringList());
        QCOMPARE(form.ListBox2->lines(), kThreeLines);
        QCOMPARE(f.workspace.read("list.xml"), kThreeUsers);
    }

    // The real question box: 确定 and 取消, 取消 the default and Esc's
    // answer, the line's text as it stands.
    void theQuestionBox_data()
    {
        QTest::addColumn<QString>("button"); // "" for Return, "Esc" for Escape
        QTest::addColumn<bool>("answer");
        QTest::newRow("确定") << "确定" << true;
        QTest::newRow("取消") << "取消" << false;
        // Return presses the default button, which is the one that keeps the user: a removal takes
        // a deliberate choice.
        QTest::newRow("Return") << "" << false;
        QTest::newRow("Esc") << "Esc" << false;
    }
    // First looks at the box without running it, then lets the desktop run it and answers it as
    // the row says.
    void theQuestionBox()
    {
        QFETCH(QString, button);
        QFETCH(bool, answer);
        const QString text = QStringLiteral("确定不再关注 <b>x</b>(1) 吗？");
        {
            const auto box = MakeQuestionBox(text, kInformation);
            QCOMPARE(box->windowTitle(), kInformation);
            QCOMPARE(box->text(), text);
            // Left to itself, a message box guesses the format and would show <b>x</b> as a bold
            // x.
            QCOMPARE(box->textFormat(), Qt::PlainText);
            QStringList buttons;
            for (QAbstractButton *each : box->buttons())
                buttons << each->text();
            // Sorted because the order of the buttons may differ between desktops.
            buttons.sort();
            QCOMPARE(buttons, (QStringList{"取消", "确定"}));
            QCOMPARE(box->defaultButton()->text(), QStringLiteral("取消"));
            QCOMPARE(box->escapeButton()->text(), QStringLiteral("取消"));
            box->show();
            for (QAbstractButton *each : box->buttons()) {
                QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(each);
                QVERIFY(accessible);
                QCOMPARE(accessible->text(QAccessible::Name), each->text());
            }
        }
        RealDesktop desktop;
        // Set up before askQuestion(), which does not return until the box is closed. Whatever
        // window opens is handed in, so one that is not a message box is passed over.
        const auto wait = OnceOpen([button](QWidget *open) {
            auto *box = qobject_cast<QMessageBox *>(open);
            if (!box)
                return;
            if (button.isEmpty())
                QTest::keyClick(box, Qt::Key_Return);
            else if (button == QLatin1String("Esc"))
                QTest::keyClick(box, Qt::Key_Escape);
            else
                for (QAbstractButton *each : box->buttons())
                    if (each->text() == button)
                        QTest::mouseClick(each, Qt::LeftButton);
        });
        QCOMPARE(desktop.askQuestion(text, kInformation), answer);
    }

    // The real rename dialog: its title, label and buttons, the current
    // name selected so that typing replaces it, the line named by its label.
    void theRenameDialog_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        // Optional, to tell a cancelled dialog, which has no value, from one accepted with some
        // text.
        QTest::addColumn<std::optional<QString>>("answer");
        QTest::newRow("typed over, 确定") << "Xiao Ming" << true << std::optional<QString>(QStringLiteral("Xiao Ming"));
        // Nothing is typed, so 确定 gives back the name as it was, tags included.
        QTest::newRow("left, 确定") << "" << true << std::optional<QString>(QStringLiteral("旧 <b>名</b>"));
        QTest::newRow("typed over, 取消") << "Xiao Ming" << false << std::optional<QString>();
    }
    void theRenameDialog()
    {
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        QFETCH(std::optional<QString>, answer);
        const QString name = QStringLiteral("旧 <b>名</b>");
        {
            const auto dialog = MakeRemarkDialog(name);
            dialog->show();
            QCOMPARE(dialog->windowTitle(), QStringLiteral("修改备注"));
            auto *label = dialog->findChild<QLabel *>();
            auto *edit = dialog->findChild<QLineEdit *>();
            QVERIFY(label && edit);
            QCOMPARE(label->text(), QStringLiteral("新的备注："));
            QCOMPARE(edit->text(), name);
            // The whole name is selected, so the first key typed replaces it; "Xiao Ming" would
            // otherwise be added to the old name.
            QCOMPARE(edit->selectedText(), name);
            QStringList buttons;
            for (QPushButton *each : dialog->findChildren<QPushButton *>()) {
                // The default button is marked in its text, so one comparison covers both the
                // buttons and which of them Return presses.
                buttons << each->text() + (each->isDefault() ? QStringLiteral(" (default)") : QString());
                QAccessibleInterface *button = QAccessible::queryAccessibleInterface(each);
                QVERIFY(button);
                QCOMPARE(button->text(QAccessible::Name), each->text());
            }
            buttons.sort();
            QCOMPARE(buttons, (QStringList{"取消", "确定 (default)"}));
            QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(edit);
            QVERIFY(accessible);
            // A line edit has no caption of its own, so a screen reader must be given the label's
            // text for it.
            QCOMPARE(accessible->text(QAccessible::Name), label->text());
        }
        RealDesktop desktop;
        bool editFocused = false;
        // The same arrangement as for the question box: the action waits for the dialog that
        // askRemark() opens and closes it from inside that call.
        const auto wait = OnceOpen([typed, accepted, &editFocused](QWidget *open) {
            auto *dialog = dynamic_cast<RemarkDialog *>(open);
            if (!dialog)
                return;
            auto *edit = dialog->findChild<QLineEdit *>();
            // Stored and checked after the call, because a failed QVERIFY here would return from
            // this function alone, with the dialog still open. The keys below are sent to the edit
            // directly and would arrive even without focus.
            editFocused = dialog->focusWidget() == edit;
            QTest::keyClicks(edit, typed);
            // Both keys go to the edit, so Return has to pass on to the default button and Escape
            // to the dialog. Escape discards the text typed just before.
            QTest::keyClick(edit, accepted ? Qt::Key_Return : Qt::Key_Escape);
        });
        QCOMPARE(desktop.askRemark(name), answer);
        QVERIFY(editFocused);
    }
};

TOVREL_WINDOW_TEST_MAIN(WatchListCommandsTest)
#include "watch_list_commands_test.moc"
