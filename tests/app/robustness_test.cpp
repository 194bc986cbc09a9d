// Bad input, one row each: a feed reply, an entry body, a "list.xml" or a
// page folder that is broken, hostile or unreachable. For each, what the
// user sees (an error box of the right kind, a notice, or nothing; texts as
// they stand, never as markup), what the entry list shows after it, what
// the entry view loaded, and that the window still works: the next listing
// succeeds.

#include "EngineView.h"
#include "HostileReplies.h"
#include "HttpsRedirector.h"
#include "WindowFixture.h"
#include "app/ErrorGuard.h"
#include "app/SingleInstance.h"
#include "core/SiteAddresses.h"
#include "feed/PageFile.h"
#include "watchlist/WatchList.h"
#include "xml/ParseBudget.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStringEncoder>
#include <QWindow>
#include <algorithm>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

using namespace Tovrel;

namespace {

const QString kBadUser = QStringLiteral("666");
const QString kGoodUser = QStringLiteral("101");
const QString kNewUser = QStringLiteral("20202"); // a good feed, not yet watched
const QByteArray kWatchList = "<?xml version=\"1.0\"?>\n<list><qq><Name>坏</Name><num>666</num></qq>"
                              "<qq><Name>好</Name><num>101</num></qq></list>";
const QStringList kWatchLines{QStringLiteral("坏(666)"), QStringLiteral("好(101)")};
const QStringList kSiteLines{QStringLiteral("site0"), QStringLiteral("site1")};
const Box kAskForNumber{"notice", QStringLiteral("请输入正确的QQ号码!"), QStringLiteral("信息提示")};

// What sets the bad input off.
enum class Trigger {
    OpeningBadUser,  // the reply is the bad user's feed; the user selects that user
    ShowingBadEntry, // then selects its first entry
    StartUp,         // "list.xml" is read at start-up
    AddingNewUser,   // "list.xml" is written when a new user is added
};

// How "list.xml" stands in the working folder.
enum class ListFile {
    Good,                  // kWatchList
    Bytes,                 // the row's bytes
    Directory,             // a directory from the start
    DirectoryAfterStartUp, // a good file at start-up, a directory when saving
    Fifo,                  // a FIFO nothing writes to
    DeviceLink,            // a link to /dev/zero
    Oversized,             // a watch list, and then a hole to 64 MiB and a byte
};

// How the folder of the page file stands when an entry is shown.
enum class PageFolder {
    AsMade,       // as the program makes it
    Link,         // a link to another folder
    PageFileLink, // the program's, with a link to another file in place of the page file
    OtherUsers,   // a folder that belongs to another user
};

// In a reply, {server} stands for the test server's address, {row} for a
// number of the row's own, {closed} for a port nothing listens on, {https}
// for the https redirector and {secret} for the address of a local file.
struct BadInput {
    Trigger trigger = Trigger::OpeningBadUser;
    TestServer::Reply reply;
    ListFile listFile = ListFile::Good;
    QByteArray listBytes;
    PageFolder pageFolder = PageFolder::AsMade;
    // Long enough that the clock ends no fetch, however slowly a flood's
    // bytes come, before the limit a row is about; a row about the clock
    // sets its own.
    std::chrono::milliseconds fetchTimeout = std::chrono::minutes(5);
    std::optional<Error::Kind> error; // the error box; none when no error box is shown
    QString detail;                   // the error's detail, in whole; empty: not checked
    std::optional<Box> notice;        // the notice shown instead
    QStringList linesAfter;
    QString caption;        // the caption as the window shows it, without "_" and the banner; empty: not checked
    QStringList labels;     // Label2, Label3 and Label5 once the entry is shown; empty: not checked
    QStringList loaded;     // targets the entry view loads
    QStringList refused;    // targets the entry view refuses, and never requests
    bool pressBody = false; // the user presses the middle of the entry view (a form's button)
};

TestServer::Reply XmlReply(const QByteArray &body, const QByteArray &contentType = "text/xml")
{
    return {.body = body, .headers = {{"Content-Type", contentType}}};
}

const QString kPicture = QStringLiteral("/picture.png");
const QByteArray kPng = QByteArray::fromBase64(
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==");

// A feed of one entry, whose body is html followed by a picture from the
// test server.
TestServer::Reply EntryReply(const Entry &entry)
{
    Entry withPicture = entry;
    withPicture.description += QStringLiteral("<img src='{server}") + kPicture + QStringLiteral("?{row}'>");
    return XmlReply(RssFeed(QStringLiteral("坏"), {withPicture}));
}

TestServer::Reply BodyReply(const QString &html)
{
    return EntryReply({QStringLiteral("e"), QStringLiteral("http://blog.example/e"), html, QStringLiteral("d")});
}

// A feed with one entry titled 中文, in the encoding given.
QByteArray EncodedFeed(const QString &declaration, QStringConverter::Encoding encoding, bool mark)
{
    QStringEncoder encoder(encoding, mark ? QStringEncoder::Flag::WriteBom : QStringEncoder::Flag::Default);
    return encoder(declaration
                   + QStringLiteral("<rss><channel><title>t</title><item><title>中文</title></item></channel></rss>"));
}

// What stands at a path, without reading from it: a FIFO would block.
QString Standing(const QString &path)
{
    const QFileInfo info(path);
    if (info.isSymLink())
        return QStringLiteral("link to ") + info.symLinkTarget();
    if (info.isDir())
        return QStringLiteral("folder");
    if (!info.isFile())
        return QStringLiteral("special file");
    QFile file(path);
    return QStringLiteral("file of %1 bytes, beginning ").arg(info.size())
        + QString::fromUtf8(file.open(QIODevice::ReadOnly) ? file.read(200) : QByteArray());
}

// Leaves the page folder as the program would make it, now and when the
// test ends: a row may have put a link or another user's folder there.
class PageFolderReset {
public:
    PageFolderReset() { reset(); }
    ~PageFolderReset() { reset(); }
    PageFolderReset(const PageFolderReset &) = delete;
    PageFolderReset &operator=(const PageFolderReset &) = delete;

    static QString folder() { return QFileInfo(PageFilePath(WatchListIdentity(kWatchListFile))).path(); }

private:
    static void reset()
    {
        if (QFileInfo(folder()).isSymLink())
            QFile::remove(folder());
        else
            QDir(folder()).removeRecursively();
    }
};

// Whether the server was asked for path, whatever the query.
bool PathRequested(const TestServer &server, const QString &path)
{
    const QList<TestServer::Request> &requests = server.requests();
    return std::any_of(requests.begin(), requests.end(), [&path](const TestServer::Request &request) {
        return request.target.section(QLatin1Char('?'), 0, 0) == path;
    });
}

// The paths of the addresses the entry view refused.
QStringList RefusedPaths(const QSignalSpy &refused)
{
    QStringList paths;
    for (const QList<QVariant> &arguments : refused)
        paths << arguments.at(0).toUrl().path();
    return paths;
}

QByteArray BillionLaughs()
{
    QByteArray xml = "<!DOCTYPE rss [<!ENTITY l0 'lol'>";
    for (int i = 1; i <= 9; ++i)
        xml +=
            "<!ENTITY l" + QByteArray::number(i) + " '" + ("&l" + QByteArray::number(i - 1) + ";").repeated(10) + "'>";
    return xml + "]><rss><channel><title>&l9;</title></channel></rss>";
}

bool MakeListFile(ListFile kind, const QString &path)
{
    switch (kind) {
    case ListFile::Directory: return QDir().mkdir(path);
    case ListFile::Fifo: return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
    case ListFile::DeviceLink: return QFile::link(QStringLiteral("/dev/zero"), path);
    case ListFile::Oversized: return QFile(path).resize(Tovrel::kMaxBodyBytes + 1); // a hole: no room on disk
    default: return true;
    }
}

bool MakePageFolder(PageFolder kind, const Workspace &workspace)
{
    const QString folder = PageFolderReset::folder();
    switch (kind) {
    case PageFolder::AsMade: return true;
    case PageFolder::Link:
        return QDir().mkpath(workspace.path("elsewhere")) && QDir().mkpath(QFileInfo(folder).path())
            && QFile::link(workspace.path("elsewhere"), folder);
    case PageFolder::PageFileLink:
        workspace.write("victim.txt", "VICTIM");
        return QDir().mkpath(folder)
            && QFile::link(workspace.path("victim.txt"), PageFilePath(WatchListIdentity(kWatchListFile)));
    case PageFolder::OtherUsers:
        return QDir().mkpath(folder) && ::chown(QFile::encodeName(folder).constData(), 65534, 65534) == 0;
    }
    return false;
}

// Nothing was written where a link in the page folder led.
bool PageFolderUntouched(PageFolder kind, const Workspace &workspace)
{
    switch (kind) {
    case PageFolder::Link: return QDir(workspace.path("elsewhere")).isEmpty();
    case PageFolder::PageFileLink:
        return workspace.read("victim.txt") == "VICTIM"
            && !QFileInfo(PageFilePath(WatchListIdentity(kWatchListFile))).isSymLink();
    default: return true;
    }
}

// The entry view loaded what the row says it loads, refused what it says it
// refuses, and never asked the server for a refused target. Each refusal
// is waited for, pressing the body meanwhile if the row says so, so that
// nothing is checked before the engine has come to it.
bool EntryViewKeptToTheBody(const BadInput &input, const TestServer &server, const QSignalSpy &refused,
                            QWebEngineView &view)
{
    for (const QString &target : input.loaded) {
        if (!QTest::qWaitFor([&] { return PathRequested(server, target); }, 30000)) {
            qWarning("%s: never requested", qPrintable(target));
            return false;
        }
    }
    for (const QString &target : input.refused) {
        QElapsedTimer sincePress;
        sincePress.start();
        const bool settled = QTest::qWaitFor(
            [&] {
                // As the user presses: through the window, now and then.
                if (input.pressBody && sincePress.hasExpired(250)) {
                    QTest::mouseClick(view.window()->windowHandle(), Qt::LeftButton, {},
                                      view.mapTo(view.window(), view.rect().center()));
                    sincePress.restart();
                }
                return RefusedPaths(refused).contains(target) || server.hits(target) > 0;
            },
            30000);
        if (!settled || server.hits(target) != 0) {
            qWarning("%s: requested %d times; refused: %s", qPrintable(target), server.hits(target),
                     qPrintable(RefusedPaths(refused).join(QLatin1Char(' '))));
            return false;
        }
    }
    return true;
}

} // namespace

Q_DECLARE_METATYPE(BadInput)

class RobustnessTest : public QObject {
    Q_OBJECT

private slots:
    void badInput_data()
    {
        QTest::addColumn<BadInput>("input");
        const auto feedError = [&](const char *name, const TestServer::Reply &reply, Error::Kind kind,
                                   const QString &detail = {}) {
            BadInput input;
            input.reply = reply;
            input.error = kind;
            input.detail = detail;
            input.linesAfter = kSiteLines;
            QTest::newRow(name) << input;
        };
        const auto listError = [&](const char *name, Trigger trigger, ListFile listFile, const QByteArray &bytes,
                                   Error::Kind kind, const QString &detail = {}) {
            BadInput input;
            input.trigger = trigger;
            input.listFile = listFile;
            input.listBytes = bytes;
            input.error = kind;
            input.detail = detail;
            QTest::newRow(name) << input;
        };

        feedError("malformed XML", XmlReply("<rss><channel><title>x</title><item></channel></rss>"), Error::Kind::Parse,
                  "Opening and ending tag mismatch: item line 1 and channel");
        feedError("truncated reply",
                  {.body = "<rss><channel><title>x</title><item><ti", .headers = {{"Content-Length", "4000"}}},
                  Error::Kind::Network);
        feedError("empty reply", XmlReply(""), Error::Kind::Parse);
        feedError("HTML instead of XML",
                  XmlReply("<!DOCTYPE html>\n<html><head><title>QQ空间</title></head><body><p>维护中<br></body></html>",
                           "text/html; charset=utf-8"),
                  Error::Kind::Parse, "Opening and ending tag mismatch: br line 2 and body");
        {
            BadInput input;
            input.reply = XmlReply(
                "<feed xmlns=\"http://www.w3.org/2005/Atom\"><title>t</title><entry><title>e</title></entry></feed>");
            input.notice = Box{"notice", QStringLiteral("请确认对方已开通QQ空间!"), QStringLiteral("信息提示")};
            input.linesAfter = kSiteLines;
            QTest::newRow("root other than rss") << input;
        }
        {
            BadInput input;
            input.reply = XmlReply("<!DOCTYPE rss [<!ENTITY x SYSTEM '{secret}'>]>"
                                   "<rss><channel><title>x</title><item><title>&x;</title></item></channel></rss>");
            input.linesAfter = QStringList{""};
            QTest::newRow("external entity") << input;
        }
        // libxml2 refuses entities that expand far past the document, before
        // they cost anything.
        feedError("billion laughs", XmlReply(BillionLaughs()), Error::Kind::Parse, "Detected an entity reference loop");
        // Long texts, each within what libxml2 reads, make a tree hardly
        // larger than their bytes: the cap on the body stops them.
        feedError("gzip bomb", GzipReply(Gzipped("<rss><channel>", "<t>" + QByteArray(9'000'000, 'a') + "</t>", 9)),
                  Error::Kind::TooLarge, "the document is larger than 64 MiB");
        // libxml2 reads no single text longer than ten million characters.
        feedError("a title of 20 MB", GzipReply(Gzipped("<rss><channel><title>", "a", 20'000'000)),
                  Error::Kind::TooLarge);
        {
            BadInput input;
            input.reply = {.headers = {{"Content-Length", "100"}}, .stallAfterHeaders = true};
            input.fetchTimeout = std::chrono::milliseconds(1500);
            input.error = Error::Kind::Timeout;
            input.linesAfter = kSiteLines;
            QTest::newRow("stall after the headers") << input;
        }
        feedError("404", {.status = 404, .body = "not here"}, Error::Kind::HttpStatus);
        // http to https is allowed; the https server then sends it back to http.
        feedError("https to http redirect", {.status = 302, .headers = {{"Location", "{https}"}}},
                  Error::Kind::Redirect);
        feedError(
            "GB2312 with invalid bytes",
            XmlReply("<?xml version=\"1.0\" encoding=\"gb2312\"?><rss><channel><title>\xD6\xD0</title><item><title>"
                     "\xFF\xFE\x80</title></item></channel></rss>"),
            Error::Kind::Parse, "input conversion failed due to input error, bytes 0xFF 0xFE 0x80 0x3C");
        {
            BadInput input;
            input.reply = XmlReply("<rss><channel><title>坏</title><item><title>ok</title></item>"
                                   "<item><title>a<b>bold</b></title></item></channel></rss>");
            input.error = Error::Kind::Content;
            input.linesAfter = QStringList{"ok"};
            QTest::newRow("title holding markup") << input;
        }
        // Text from a server or a feed is shown as it stands, never as markup.
        // A status the program has no words for is named by the server's own.
        feedError("status line holding markup", {.status = 599, .body = "oops", .reason = "<img src=/dev/zero>"},
                  Error::Kind::HttpStatus, "the server answered 599 <img src=/dev/zero>");
        const auto entryShown = [&](const char *name, const Entry &entry) {
            BadInput input;
            input.trigger = Trigger::ShowingBadEntry;
            input.reply = EntryReply(entry);
            input.linesAfter = QStringList{entry.title};
            input.labels = QStringList{entry.title, entry.link, QStringLiteral("更新时间：") + entry.pubDate};
            QTest::newRow(name) << input;
        };
        entryShown("title holding an escaped picture of /dev/zero",
                   {QStringLiteral("<img src=\"/dev/zero\">"), QStringLiteral("http://blog.example/e"), "b", "d"});
        entryShown("title holding a local picture",
                   {QStringLiteral("<img src=\"/usr/share/icons/hicolor/48x48/apps/tovrel.png\">"),
                    QStringLiteral("http://blog.example/e"), "b", "d"});
        entryShown("link holding markup",
                   {QStringLiteral("e"), QStringLiteral("<a href='x'>link</a>"), "b", QStringLiteral("d")});
        {
            BadInput input;
            input.trigger = Trigger::ShowingBadEntry;
            input.reply = XmlReply("<rss><channel><title>t</title><item><title>e</title><link>l</link>"
                                   "<pubDate>&lt;img src=\"/dev/zero\"&gt;</pubDate></item></channel></rss>");
            input.linesAfter = QStringList{"e"};
            input.labels = QStringList{"e", "l", QStringLiteral("更新时间：<img src=\"/dev/zero\">")};
            QTest::newRow("date holding markup") << input;
        }
        {
            BadInput input;
            input.reply = XmlReply(RssFeed(QStringLiteral("a[*]b<b>c</b>"), NumberedEntries(QStringLiteral("e"), 1)));
            input.linesAfter = QStringList{"e0"};
            input.caption = QStringLiteral("a[*]b<b>c</b>");
            QTest::newRow("caption holding [*] and markup") << input;
        }

        // Memory stays within the tree's budget, whatever the document is
        // made of: elements from entities, comments, anything.
        const QString pastTheBudget = QStringLiteral("its tree would take more than %1 MiB of memory")
                                          .arg(ParseBudget::kMaxBytes / (1024 * 1024));
        feedError("entity of 1000 entries, 30 KB", XmlReply(EntityFeed(30 * 1000, 3000)), Error::Kind::Parse,
                  "Detected an entity reference loop");
        feedError("comments, 60 MiB", GzipReply(Gzipped("<rss><channel>", "<!---->", 60 * 1024 * 1024 / 7)),
                  Error::Kind::TooLarge, pastTheBudget);
        // CDATA sections side by side become one, in time that grows with
        // their number, not its square.
        {
            BadInput input;
            input.reply =
                GzipReply(Gzipped("<rss><channel><title>t</title><item><title>e</title><description>", "<![CDATA[x]]> ",
                                  8 * 1024 * 1024 / 14, "</description></item></channel></rss>"));
            input.linesAfter = QStringList{"e"};
            QTest::newRow("cdata sections, 8 MiB") << input;
        }
        feedError("no length, no end", UnframedFlood(), Error::Kind::TooLarge);
        feedError("chunk size zz", ChunkedReply({"zz", "<rss><channel><title>t</title></channel></rss>", "0", ""}),
                  Error::Kind::Damaged, "the reply was damaged: its chunked framing is broken");

        // The entry view loads the body and what shows it, nothing else.
        {
            BadInput input;
            input.trigger = Trigger::ShowingBadEntry;
            input.reply =
                BodyReply(QStringLiteral("<link rel='stylesheet' href='{server}/style.css?{row}'><p>text</p>"));
            input.linesAfter = QStringList{"e"};
            input.loaded = QStringList{kPicture, QStringLiteral("/style.css")};
            QTest::newRow("picture and style sheet") << input;
        }
        const auto bodyRefused = [&](const char *name, const QString &html, const QString &target,
                                     bool pressBody = false) {
            BadInput input;
            input.trigger = Trigger::ShowingBadEntry;
            input.reply = BodyReply(html);
            input.linesAfter = QStringList{"e"};
            input.loaded = QStringList{kPicture};
            input.refused = QStringList{target};
            input.pressBody = pressBody;
            QTest::newRow(name) << input;
        };
        bodyRefused("iframe", QStringLiteral("<iframe src='{server}/frame'></iframe>"), QStringLiteral("/frame"));
        bodyRefused("object", QStringLiteral("<object data='{server}/object' type='text/html'></object>"),
                    QStringLiteral("/object"));
        bodyRefused("embed", QStringLiteral("<embed src='{server}/embed' type='text/html'>"), QStringLiteral("/embed"));
        bodyRefused("meta refresh", QStringLiteral("<meta http-equiv='refresh' content='0; url={server}/refreshed'>"),
                    QStringLiteral("/refreshed"));
        bodyRefused("form",
                    QStringLiteral("<form action='{server}/posted' method='post'><input name='a' value='b'>"
                                   "<button style='position:fixed;left:0;top:0;width:100%;height:100%'>go</button>"
                                   "</form>"),
                    QStringLiteral("/posted"), true);

        // A byte order mark says what the bytes are, whatever is declared;
        // "UTF-16" alone does not say which byte comes first.
        const auto readAs = [&](const char *name, const QByteArray &bytes, const QByteArray &contentType) {
            BadInput input;
            input.reply = XmlReply(bytes, contentType);
            input.linesAfter = QStringList{QStringLiteral("中文")};
            QTest::newRow(name) << input;
        };
        const QString latin1 = QStringLiteral("<?xml version='1.0' encoding='ISO-8859-1'?>");
        readAs("utf-8 mark, latin-1 declared", EncodedFeed(latin1, QStringConverter::Utf8, true), "text/xml");
        readAs("utf-8 mark, gb2312 declared",
               EncodedFeed(QStringLiteral("<?xml version='1.0' encoding='gb2312'?>"), QStringConverter::Utf8, true),
               "text/xml");
        readAs("utf-16le mark, latin-1 declared", EncodedFeed(latin1, QStringConverter::Utf16LE, true), "text/xml");
        readAs("utf-32le with mark", EncodedFeed({}, QStringConverter::Utf32LE, true), "text/xml");
        readAs("utf-32be with mark", EncodedFeed({}, QStringConverter::Utf32BE, true), "text/xml");
        readAs("utf-16 label, big-endian without mark", EncodedFeed({}, QStringConverter::Utf16BE, false),
               "text/xml; charset=utf-16");

        // A redirect that cannot be followed names what went wrong with it,
        // never a password. The fetch's own tests (tests/core) hold the other
        // redirects that cannot be followed, and the other framings.
        feedError("redirect with a password, refused",
                  {.status = 302, .headers = {{"Location", "http://u:secret@127.0.0.1:{closed}/x"}}},
                  Error::Kind::Network,
                  "the server refused the connection, after a redirect to http://127.0.0.1:{closed}/x");

        // The page file is written in a folder of the user's own, never
        // through a link.
        const auto pageFolder = [&](const char *name, PageFolder folder, std::optional<Error::Kind> kind,
                                    const QString &detail) {
            BadInput input;
            input.trigger = Trigger::ShowingBadEntry;
            input.reply = BodyReply(QStringLiteral("<p>body</p>"));
            input.pageFolder = folder;
            input.error = kind;
            input.detail = detail;
            input.linesAfter = QStringList{"e"};
            if (!kind)
                input.loaded = QStringList{kPicture};
            QTest::newRow(name) << input;
        };
        pageFolder("page folder a link", PageFolder::Link, Error::Kind::File,
                   QStringLiteral("the folder for the page file is a symbolic link"));
        pageFolder("page file a link", PageFolder::PageFileLink, std::nullopt, {});
        pageFolder("page folder of another user", PageFolder::OtherUsers, Error::Kind::File,
                   QStringLiteral("the folder for the page file belongs to another user"));

        listError("corrupt list.xml", Trigger::StartUp, ListFile::Bytes, "<list><qq><Name>a</Name><num>1</num></qq",
                  Error::Kind::Parse, "expected '>'");
        listError("list.xml a FIFO", Trigger::StartUp, ListFile::Fifo, {}, Error::Kind::File, "not a regular file");
        listError("list.xml a link to /dev/zero", Trigger::StartUp, ListFile::DeviceLink, {}, Error::Kind::File,
                  "not a regular file");
        listError("list.xml larger than 64 MiB", Trigger::StartUp, ListFile::Oversized, {}, Error::Kind::TooLarge,
                  "the file is larger than 64 MiB");
        listError("list.xml a directory", Trigger::StartUp, ListFile::Directory, {}, Error::Kind::File);
        // Root writes anywhere, so the file is made unwritable by putting a
        // directory in its place once the window has read it.
        listError("list.xml unwritable", Trigger::AddingNewUser, ListFile::DirectoryAfterStartUp, {},
                  Error::Kind::File);
    }

    void badInput()
    {
        QFETCH(BadInput, input);
        const bool listWritten = input.listFile == ListFile::Bytes || input.listFile == ListFile::Good
            || input.listFile == ListFile::DirectoryAfterStartUp || input.listFile == ListFile::Oversized;
        WindowFixture f(!listWritten ? QByteArray() : input.listFile == ListFile::Bytes ? input.listBytes : kWatchList);
        f.server.route("/feed", RssFeed(QStringLiteral("站点"), NumberedEntries(QStringLiteral("site"), 2)));
        f.serveUser(kGoodUser, RssFeed(QStringLiteral("好友"), NumberedEntries(QStringLiteral("g"), 2)));
        f.serveUser(kNewUser, RssFeed(QStringLiteral("新人"), NumberedEntries(QStringLiteral("n"), 2)));
        for (const char *target : {"/frame", "/object", "/embed", "/refreshed", "/posted"})
            f.server.page(QString::fromLatin1(target), "<p>a page the entry view must not load</p>");
        f.server.page(kPicture, kPng, "image/png");
        f.server.page(QStringLiteral("/style.css"), "p { color: red }", "text/css");
        HttpsRedirector https(f.server.url(QStringLiteral("/feed")).toLatin1());
        f.workspace.write("secret.txt", "SECRET-MARKER");
        const QByteArray closed = ClosedPort();
        bool throughHttps = false;
        for (auto &[name, value] : input.reply.headers) {
            if (value == "{https}") {
                value = https.url(QStringLiteral("/feed")).toLatin1();
                throughHttps = true;
            }
            value.replace("{closed}", closed);
        }
        input.detail.replace(QStringLiteral("{closed}"), QString::fromLatin1(closed));
        input.reply.body.replace("{secret}", QUrl::fromLocalFile(f.workspace.path("secret.txt")).toEncoded());
        input.reply.body.replace("{server}", f.server.url(QString()).toLatin1());
        // Pictures and style sheets have addresses no earlier row used: the
        // engine's cache, shared by every window of the process, would
        // otherwise answer for a server that happens to get the same port.
        static int rows = 0;
        input.reply.body.replace("{row}", QByteArray::number(++rows));
        f.serveUser(kBadUser, input.reply);
        QVERIFY(MakeListFile(input.listFile, f.workspace.path("list.xml")));
        const QString listBefore = Standing(f.workspace.path("list.xml"));
        const PageFolderReset pageFolderReset;
        if (input.pageFolder == PageFolder::OtherUsers && ::geteuid() != 0)
            QSKIP("only root can give a folder to another user");
        QVERIFY(MakePageFolder(input.pageFolder, f.workspace));
        f.settings.fetchTimeout = input.fetchTimeout;
        f.settings.trustedCertificates = HttpsRedirector::kCertificate;
        TForm1 &form = f.open(WindowFixture::Engine::On);
        QWebEngineView *entryView = EngineViewOf(form.WebBrowser1);
        QVERIFY(entryView);
        // The entry view's page reports each load it does not let happen.
        QSignalSpy refused(entryView->page(), SIGNAL(refused(QUrl)));

        if (input.trigger == Trigger::OpeningBadUser || input.trigger == Trigger::ShowingBadEntry) {
            QCOMPARE(f.desktop.boxes, QList<Box>());
            ClickLine(form.ListBox2, 0);
            if (input.trigger == Trigger::ShowingBadEntry)
                ClickLine(form.ListBox1, 0);
        } else if (input.trigger == Trigger::AddingNewUser) {
            QVERIFY(QFile::remove(f.workspace.path("list.xml")));
            QVERIFY(QDir(f.workspace.path(".")).mkdir("list.xml"));
            f.addUser(kNewUser);
            QVERIFY(QFileInfo(f.workspace.path("list.xml")).isDir());
            QCOMPARE(f.workspace.files(), QStringList{"secret.txt"}); // nothing left over
        }

        QString shown;
        for (const Box &box : f.desktop.boxes)
            shown += box.kind + QLatin1String(": ") + box.text + QLatin1Char('\n');
        if (input.error) {
            QVERIFY2(f.desktop.boxes.size() == 1 && f.desktop.errorsShown.size() == 1, qPrintable(shown));
            const Error &error = f.desktop.errorsShown[0];
            QVERIFY2(error.kind() == *input.error, qPrintable(shown));
            QVERIFY2(!error.message().isEmpty() && !error.details().subject.isEmpty(), qPrintable(shown));
            QVERIFY2(!error.message().contains(QLatin1String("secret")), qPrintable(shown));
            if (SpeaksChinese()) {
                qInfo("%s", qPrintable(error.message()));
                QVERIFY2(EnglishWordsIn(error).isEmpty(), qPrintable(error.message()));
            } else if (!input.detail.isEmpty()) {
                QCOMPARE(error.details().detail, input.detail);
            }
        } else if (input.notice) {
            QCOMPARE(f.desktop.boxes, QList<Box>{*input.notice});
        } else {
            QVERIFY2(f.desktop.boxes.isEmpty(), qPrintable(shown));
        }
        QCOMPARE(form.ListBox1->lines(), input.linesAfter);
        QCOMPARE(https.answered(), throughHttps ? 1 : 0);
        if (!input.caption.isEmpty())
            QCOMPARE(form.windowHandle()->title(),
                     input.caption + QStringLiteral("_") + ProductBanner(f.server.host()));
        if (!input.labels.isEmpty())
            QCOMPARE((QStringList{form.Label2->caption(), form.Label3->caption(), form.Label5->caption()}),
                     input.labels);
        for (const QLabel *label : form.findChildren<QLabel *>())
            QCOMPARE(label->textFormat(), Qt::PlainText);
        QVERIFY(EntryViewKeptToTheBody(input, f.server, refused, *entryView));
        QVERIFY(PageFolderUntouched(input.pageFolder, f.workspace));
        f.desktop.clear();

        // The window still works.
        if (input.trigger == Trigger::OpeningBadUser || input.trigger == Trigger::ShowingBadEntry) {
            ClickLine(form.ListBox2, 1);
            QCOMPARE(f.desktop.boxes, QList<Box>());
            QCOMPARE(form.ListBox1->lines(), (QStringList{"g0", "g1"}));
            QCOMPARE(form.windowTitle(), QStringLiteral("好友_") + ProductBanner(f.server.host()));
        } else {
            f.addUser(QString()); // lists the site's feed, asks for a number
            QCOMPARE(f.desktop.boxes, QList<Box>{kAskForNumber});
            QCOMPARE(form.ListBox1->lines(), kSiteLines);
        }
        if (input.trigger == Trigger::StartUp) {
            // Adding fails clearly and never writes over what is there.
            f.desktop.clear();
            f.addUser(kNewUser);
            QCOMPARE(f.desktop.errorKinds(), QList<Error::Kind>{Error::Kind::Content});
            QCOMPARE(Standing(f.workspace.path("list.xml")), listBefore);
        }
    }

    // Two additions whose feed titles are 9.9 million "&#13;" each: the file
    // writes each carriage return as those five bytes again, so the second
    // addition would take "list.xml" past what the program reads. It is
    // refused; the file keeps the first, and the next start reads it whole.
    void watchListIsNeverSavedPastWhatItReads()
    {
        WindowFixture f(kWatchList);
        f.server.route("/feed", RssFeed(QStringLiteral("站点"), NumberedEntries(QStringLiteral("site"), 2)));
        const TestServer::Reply returns = GzipReply(Gzipped("<rss><channel><title>x", "&#13;", 9'900'000,
                                                            "</title><item><title>e</title></item></channel></rss>"));
        const QString secondUser = QStringLiteral("30303");
        f.serveUser(kNewUser, returns);
        f.serveUser(secondUser, returns);
        TForm1 &form = f.open();
        f.addUser(kNewUser);
        QCOMPARE(f.desktop.boxes, QList<Box>());
        const QByteArray saved = f.workspace.read("list.xml");
        QVERIFY2(saved.size() > kMaxBodyBytes / 2, qPrintable(QString::number(saved.size())));
        f.addUser(secondUser);
        QCOMPARE(f.desktop.errorKinds(), QList<Error::Kind>{Error::Kind::TooLarge});
        QVERIFY(f.workspace.read("list.xml") == saved);
        QCOMPARE(form.ListBox2->count(), 3); // the view is not refilled after a failed save

        RecordingDesktop desktop;
        TForm1 restarted(f.settings, desktop);
        QCOMPARE(desktop.boxes, QList<Box>());
        QCOMPARE(restarted.ListBox2->count(), 3);
        QVERIFY(restarted.ListBox2->lines().constLast().endsWith(QLatin1String("(20202)")));
    }

    // The error box RealDesktop shows takes its text as it stands.
    void messageBoxesShowTextAsItStands()
    {
        const QString text = QStringLiteral("Cannot load x: the server answered 500 <img src=/dev/zero>");
        const std::unique_ptr<QMessageBox> box = MakeMessageBox(QMessageBox::Critical, text, kApplicationTitle);
        QCOMPARE(box->textFormat(), Qt::PlainText);
        const QList<QLabel *> labels = box->findChildren<QLabel *>();
        const auto shown =
            std::find_if(labels.begin(), labels.end(), [&](QLabel *label) { return label->text() == text; });
        QVERIFY(shown != labels.end());
        QCOMPARE((*shown)->textFormat(), Qt::PlainText);
        QCOMPARE(box->standardButtons(), QMessageBox::StandardButtons(QMessageBox::Ok));
    }

    // Inputs the fuzzers found that lost the watch list: the added entry was
    // saved, but the next start could not read the file back, or read it
    // back otherwise. Characters a document cannot hold are kept as U+FFFD.
    void addedEntrySurvivesARestart_data()
    {
        QTest::addColumn<QByteArray>("listXml");
        QTest::addColumn<QString>("remark");
        QTest::addColumn<QStringList>("lines"); // the watch view after a restart
        const QString replaced = QStringLiteral("a\uFFFDb(20202)");
        QTest::newRow("control character in the remark") << kWatchList
                                                         << QStringLiteral("a\x01"
                                                                           "b")
                                                         << kWatchLines + QStringList{replaced};
        QTest::newRow("U+FFFE in the remark")
            << kWatchList << QStringLiteral("a\uFFFEb") << kWatchLines + QStringList{replaced};
        QTest::newRow("NUL in the remark")
            << kWatchList << QString(QStringLiteral("a\0b").data(), 3) << kWatchLines + QStringList{replaced};
        QTest::newRow("unpaired surrogate in the remark")
            << kWatchList << QString(QChar(0xD800)) + QStringLiteral("x")
            << kWatchLines + QStringList{QStringLiteral("\uFFFDx(20202)")};
        // Blank text between two CDATA sections was dropped, the sections
        // were saved side by side, and read back as one: a line was lost.
        const QStringList blankLines{QStringLiteral("()"), QStringLiteral("()")};
        QTest::newRow("blank text between cdata sections")
            << QByteArray("<l>t<![CDATA[]]> <![CDATA[]]></l>") << QString() << blankLines + QStringList{"新人(20202)"};
        for (const char *escaped : {"&lt;", "&amp;"}) {
            const QByteArray list = QByteArray("<p:list xmlns:p='urn:x") + escaped
                + "'><p:qq><p:Name>a</p:Name><p:num>1</p:num></p:qq></p:list>";
            QTest::newRow(QByteArray("namespace name holding ") + escaped)
                << list << QString() << QStringList{QStringLiteral("a(1)"), QStringLiteral("新人(20202)")};
        }
    }
    void addedEntrySurvivesARestart()
    {
        QFETCH(QByteArray, listXml);
        QFETCH(QString, remark);
        QFETCH(QStringList, lines);
        WindowFixture f(listXml);
        f.server.route("/feed", RssFeed(QStringLiteral("站点"), NumberedEntries(QStringLiteral("site"), 2)));
        f.serveUser(kNewUser, RssFeed(QStringLiteral("新人"), NumberedEntries(QStringLiteral("n"), 2)));
        TForm1 &form = f.open();
        f.addUser(kNewUser, remark);
        QCOMPARE(f.desktop.boxes, QList<Box>());
        QCOMPARE(form.ListBox2->lines(), lines);

        RecordingDesktop desktop;
        TForm1 restarted(f.settings, desktop);
        QCOMPARE(desktop.boxes, QList<Box>());
        QCOMPARE(restarted.ListBox2->lines(), lines);
    }
};

TOVREL_WINDOW_TEST_MAIN(RobustnessTest)
#include "robustness_test.moc"
