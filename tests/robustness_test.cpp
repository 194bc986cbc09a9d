// Bad input, one row each: a feed reply or a "list.xml" that is broken,
// hostile or unreachable. For each, what the user sees (an error box with a
// clear message, a notice, or nothing), what the entry list shows after it,
// and that the window still works: the next listing succeeds.

#include "HttpsRedirector.h"
#include "WindowHarness.h"
#include "app/Unit1.h"
#include "feed/FeedAddresses.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <zlib.h>

namespace {

const QString kBadUser = QStringLiteral("666");
const QString kGoodUser = QStringLiteral("101");
const QString kNewUser = QStringLiteral("202"); // a good feed, not yet watched
const QByteArray kWatchList = "<?xml version=\"1.0\"?>\n<list><qq><Name>坏</Name><num>666</num></qq>"
                              "<qq><Name>好</Name><num>101</num></qq></list>";
const QStringList kWatchLines{QStringLiteral("坏(666)"), QStringLiteral("好(101)")};
const QStringList kSiteLines{QStringLiteral("site0"), QStringLiteral("site1")};
const Box kAskForNumber{"notice", QStringLiteral("请输入正确的QQ号码!"), QStringLiteral("信息提示")};

// What sets the bad input off.
enum class Trigger {
    OpeningBadUser, // the reply is the bad user's feed; the user selects that user
    StartUp,        // "list.xml" is read at start-up
    AddingNewUser,  // "list.xml" is written when a new user is added
};

// How "list.xml" stands in the working folder.
enum class ListFile {
    Good,                 // kWatchList
    Bytes,                // the row's bytes
    Directory,            // a directory from the start
    DirectoryAfterStartUp // a good file at start-up, a directory when saving
};

struct BadInput {
    Trigger trigger = Trigger::OpeningBadUser;
    TestServer::Reply reply;
    ListFile listFile = ListFile::Good;
    QByteArray listBytes;
    std::chrono::milliseconds fetchTimeout = std::chrono::seconds(10);
    QString boxKind;    // "error", "notice", or empty: nothing is shown
    QString boxPattern; // the whole text, a regular expression; {feed} is the bad user's feed address
    QStringList linesAfter;
};

TestServer::Reply xmlReply(const QByteArray &body, const QByteArray &contentType = "text/xml")
{
    return {200, body, {{"Content-Type", contentType}}, false};
}

QByteArray billionLaughs()
{
    QByteArray xml = "<!DOCTYPE rss [<!ENTITY l0 'lol'>";
    for (int i = 1; i <= 9; ++i)
        xml +=
            "<!ENTITY l" + QByteArray::number(i) + " '" + ("&l" + QByteArray::number(i - 1) + ";").repeated(10) + "'>";
    return xml + "]><rss><channel><title>&l9;</title></channel></rss>";
}

// A gzip stream, small on the wire, that inflates to more than the largest
// body a fetch accepts.
QByteArray gzipBomb()
{
    z_stream stream{};
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        qFatal("zlib: deflateInit2 failed");
    QByteArray plain = "<rss><channel><title>" + QByteArray(1024 * 1024, 'a');
    QByteArray compressed;
    char out[64 * 1024];
    const auto pump = [&](int flush) {
        do {
            stream.next_out = reinterpret_cast<Bytef *>(out);
            stream.avail_out = sizeof out;
            deflate(&stream, flush);
            compressed.append(out, qsizetype(sizeof out - stream.avail_out));
        } while (stream.avail_out == 0);
    };
    for (int mib = 0; mib < 80; ++mib) {
        stream.next_in = reinterpret_cast<Bytef *>(plain.data());
        stream.avail_in = uInt(plain.size());
        pump(Z_NO_FLUSH);
        plain.fill('a');
    }
    pump(Z_FINISH);
    deflateEnd(&stream);
    return compressed;
}

void select(QListWidget *list, int row)
{
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
}

void addUser(TForm1 &form, const QString &number, const QString &remark = {})
{
    form.Edit1->setText(number);
    form.Edit2->setText(remark);
    QTest::mouseClick(form.Button1, Qt::LeftButton);
}

} // namespace

Q_DECLARE_METATYPE(BadInput)

class RobustnessTest : public QObject {
    Q_OBJECT

private slots:
    void badInput_data()
    {
        QTest::addColumn<BadInput>("input");
        const QString cannotLoad = QStringLiteral("Cannot load {feed}: ");
        const auto feedError = [&](const char *name, const TestServer::Reply &reply, const QString &pattern) {
            QTest::newRow(name) << BadInput{Trigger::OpeningBadUser,  reply,   ListFile::Good, {},
                                            std::chrono::seconds(10), "error", pattern,        kSiteLines};
        };
        const QString parseError = QStringLiteral("{feed}: line \\d+, column \\d+: ");

        feedError("malformed XML", xmlReply("<rss><channel><title>x</title><item></channel></rss>"),
                  parseError + "Opening and ending tag mismatch: item line 1 and channel\\.");
        feedError("truncated reply",
                  {200, "<rss><channel><title>x</title><item><ti", {{"Content-Length", "4000"}}, false},
                  cannotLoad + "Connection closed\\.");
        feedError("empty reply", xmlReply(""), QStringLiteral("{feed}: the document is empty\\."));
        feedError("HTML instead of XML",
                  xmlReply("<!DOCTYPE html>\n<html><head><title>QQ空间</title></head><body><p>维护中<br></body></html>",
                           "text/html; charset=utf-8"),
                  parseError + "Opening and ending tag mismatch: br line 2 and body\\.");
        QTest::newRow("root other than rss") << BadInput{
            Trigger::OpeningBadUser,
            xmlReply(
                "<feed xmlns=\"http://www.w3.org/2005/Atom\"><title>t</title><entry><title>e</title></entry></feed>"),
            ListFile::Good,
            {},
            std::chrono::seconds(10),
            "notice",
            QStringLiteral("请确认对方已开通QQ空间!"),
            kSiteLines};
        QTest::newRow("external entity") << BadInput{
            Trigger::OpeningBadUser,
            xmlReply("<!DOCTYPE rss [<!ENTITY x SYSTEM '{secret}'>]>"
                     "<rss><channel><title>x</title><item><title>&x;</title></item></channel></rss>"),
            ListFile::Good,
            {},
            std::chrono::seconds(10),
            "",
            "",
            QStringList{""}};
        feedError("billion laughs", xmlReply(billionLaughs()), parseError + "Detected an entity reference loop\\.");
        feedError("100 MB body", {200, QByteArray(100'000'000, ' '), {{"Content-Type", "text/xml"}}, false, true},
                  cannotLoad + "the document is larger than 64 MiB\\.");
        feedError("gzip bomb", {200, gzipBomb(), {{"Content-Type", "text/xml"}, {"Content-Encoding", "gzip"}}, false},
                  cannotLoad + "the compressed reply is damaged or unpacks to more than 64 MiB\\.");
        QTest::newRow("stall after the headers") << BadInput{Trigger::OpeningBadUser,
                                                             {200, {}, {{"Content-Length", "100"}}, true},
                                                             ListFile::Good,
                                                             {},
                                                             std::chrono::milliseconds(1500),
                                                             "error",
                                                             cannotLoad + "no complete answer within 1\\.5 seconds\\.",
                                                             kSiteLines};
        feedError("404", {404, "not here", {}, false}, cannotLoad + "the server answered 404 Not Found\\.");
        feedError("500", {500, "oops", {}, false}, cannotLoad + "the server answered 500 Internal Server Error\\.");
        feedError("redirect loop", {302, {}, {{"Location", "/cgi-bin/cgi_rss_out?uin=666"}}, false},
                  cannotLoad + "too many redirects\\.");
        // http to https is allowed; the https server then sends it back to http.
        feedError("https to http redirect", {302, {}, {{"Location", "{https}"}}, false},
                  cannotLoad + "a redirect from https to plain http was refused\\.");
        feedError(
            "GB2312 with invalid bytes",
            xmlReply("<?xml version=\"1.0\" encoding=\"gb2312\"?><rss><channel><title>\xD6\xD0</title><item><title>"
                     "\xFF\xFE\x80</title></item></channel></rss>"),
            QStringLiteral("{feed}: input conversion failed due to input error, bytes 0xFF 0xFE 0x80 0x3C\\."));
        QTest::newRow("title holding markup")
            << BadInput{Trigger::OpeningBadUser,
                        xmlReply("<rss><channel><title>坏</title><item><title>ok</title></item>"
                                 "<item><title>a<b>bold</b></title></item></channel></rss>"),
                        ListFile::Good,
                        {},
                        std::chrono::seconds(10),
                        "error",
                        QStringLiteral("Element \"title\" holds more than plain text\\."),
                        QStringList{"ok"}};
        QTest::newRow("corrupt list.xml") << BadInput{Trigger::StartUp,
                                                      {},
                                                      ListFile::Bytes,
                                                      "<list><qq><Name>a</Name><num>1</num></qq",
                                                      std::chrono::seconds(10),
                                                      "error",
                                                      QStringLiteral("list.xml: line 1, column 41: expected '>'"),
                                                      {}};
        QTest::newRow("list.xml a directory") << BadInput{Trigger::StartUp,
                                                          {},
                                                          ListFile::Directory,
                                                          {},
                                                          std::chrono::seconds(10),
                                                          "error",
                                                          QStringLiteral("list.xml: file to open is a directory\\."),
                                                          {}};
        // Root writes anywhere, so the file is made unwritable by putting a
        // directory in its place once the window has read it.
        QTest::newRow("list.xml unwritable") << BadInput{Trigger::AddingNewUser,
                                                         {},
                                                         ListFile::DirectoryAfterStartUp,
                                                         {},
                                                         std::chrono::seconds(10),
                                                         "error",
                                                         QStringLiteral("list.xml: Filename refers to a directory\\."),
                                                         {}};
    }

    void badInput()
    {
        QFETCH(BadInput, input);
        TestServer server;
        server.route("/feed", RssFeed(QStringLiteral("站点"), NumberedEntries(QStringLiteral("site"), 2)));
        server.route(QStringLiteral("/cgi-bin/cgi_rss_out?uin=") + kGoodUser,
                     RssFeed(QStringLiteral("好友"), NumberedEntries(QStringLiteral("g"), 2)));
        server.route(QStringLiteral("/cgi-bin/cgi_rss_out?uin=") + kNewUser,
                     RssFeed(QStringLiteral("新人"), NumberedEntries(QStringLiteral("n"), 2)));
        const QString badFeed = FeedAddressFor(server.host(), kBadUser);
        HttpsRedirector https(server.url(QStringLiteral("/feed")).toLatin1());
        Workspace workspace(input.listFile == ListFile::Bytes           ? input.listBytes
                                : input.listFile == ListFile::Directory ? QByteArray()
                                                                        : kWatchList);
        workspace.write("secret.txt", "SECRET-MARKER");
        bool throughHttps = false;
        for (auto &[name, value] : input.reply.headers) {
            if (value == "{https}") {
                value = https.url(QStringLiteral("/feed")).toLatin1();
                throughHttps = true;
            }
        }
        input.reply.body.replace("{secret}", QUrl::fromLocalFile(workspace.path("secret.txt")).toEncoded());
        server.route(QStringLiteral("/cgi-bin/cgi_rss_out?uin=") + kBadUser, input.reply);
        if (input.listFile == ListFile::Directory)
            QVERIFY(QDir(workspace.path(".")).mkdir("list.xml"));
        Settings settings = SettingsFor(server);
        settings.fetchTimeout = input.fetchTimeout;
        RecordingDesktop desktop;
        TForm1 form(settings, desktop);
        form.show();

        if (input.trigger == Trigger::OpeningBadUser) {
            QCOMPARE(desktop.boxes, QList<Box>());
            select(form.ListBox2, 0);
        } else if (input.trigger == Trigger::AddingNewUser) {
            QVERIFY(QFile::remove(workspace.path("list.xml")));
            QVERIFY(QDir(workspace.path(".")).mkdir("list.xml"));
            addUser(form, kNewUser);
            QVERIFY(QFileInfo(workspace.path("list.xml")).isDir());
            QCOMPARE(QDir(workspace.path(".")).entryList(QDir::Files), QStringList{"secret.txt"}); // nothing left over
        }

        const QString pattern =
            QString(input.boxPattern).replace(QLatin1String("{feed}"), QRegularExpression::escape(badFeed));
        QString shown;
        for (const Box &box : desktop.boxes)
            shown += box.kind + QLatin1String(": ") + box.text + QLatin1Char('\n');
        if (input.boxKind.isEmpty()) {
            QCOMPARE(desktop.boxes, QList<Box>());
        } else {
            QVERIFY2(desktop.boxes.size() == 1, qPrintable(shown));
            QCOMPARE(desktop.boxes[0].kind, input.boxKind);
            QVERIFY2(QRegularExpression(QRegularExpression::anchoredPattern(pattern))
                         .match(desktop.boxes[0].text)
                         .hasMatch(),
                     qPrintable(desktop.boxes[0].text));
        }
        QCOMPARE(LinesOf(form.ListBox1), input.linesAfter);
        QCOMPARE(https.answered(), throughHttps ? 1 : 0);
        desktop.boxes.clear();

        // The window still works.
        if (input.trigger == Trigger::OpeningBadUser) {
            select(form.ListBox2, 1);
            QCOMPARE(desktop.boxes, QList<Box>());
            QCOMPARE(LinesOf(form.ListBox1), (QStringList{"g0", "g1"}));
            QCOMPARE(form.windowTitle(), QStringLiteral("好友_") + ProductBanner(server.host()));
        } else {
            addUser(form, QString()); // lists the site's feed, asks for a number
            QCOMPARE(desktop.boxes, QList<Box>{kAskForNumber});
            QCOMPARE(LinesOf(form.ListBox1), kSiteLines);
        }
        if (input.trigger == Trigger::StartUp) {
            // Adding fails clearly and never writes over what is there.
            desktop.boxes.clear();
            addUser(form, kNewUser);
            QCOMPARE(desktop.errors().size(), 1);
            QVERIFY2(desktop.errors()[0].startsWith(QLatin1String("The document is not loaded (list.xml: ")),
                     qPrintable(desktop.errors()[0]));
            if (input.listFile == ListFile::Bytes)
                QCOMPARE(workspace.read("list.xml"), input.listBytes);
            else
                QVERIFY(QFileInfo(workspace.path("list.xml")).isDir());
        }
    }

    // Inputs the fuzzers found that lost the watch list: the added entry was
    // saved, but the next start could not read the file back, or read it
    // back otherwise. Characters a document cannot hold are kept as U+FFFD.
    void addedEntrySurvivesARestart_data()
    {
        QTest::addColumn<QByteArray>("listXml");
        QTest::addColumn<QString>("remark");
        QTest::addColumn<QStringList>("lines"); // the watch view after a restart
        const QString replaced = QStringLiteral("a\uFFFDb(202)");
        QTest::newRow("control character in the remark") << kWatchList
                                                         << QStringLiteral("a\x01"
                                                                           "b")
                                                         << kWatchLines + QStringList{replaced};
        QTest::newRow("U+FFFE in the remark")
            << kWatchList << QStringLiteral("a\uFFFEb") << kWatchLines + QStringList{replaced};
        QTest::newRow("NUL in the remark")
            << kWatchList << QString(QStringLiteral("a\0b").data(), 3) << kWatchLines + QStringList{replaced};
        QTest::newRow("unpaired surrogate in the remark") << kWatchList << QString(QChar(0xD800)) + QStringLiteral("x")
                                                          << kWatchLines + QStringList{QStringLiteral("\uFFFDx(202)")};
        for (const char *escaped : {"&lt;", "&amp;"}) {
            const QByteArray list = QByteArray("<p:list xmlns:p='urn:x") + escaped
                + "'><p:qq><p:Name>a</p:Name><p:num>1</p:num></p:qq></p:list>";
            QTest::newRow(QByteArray("namespace name holding ") + escaped)
                << list << QString() << QStringList{QStringLiteral("a(1)"), QStringLiteral("新人(202)")};
        }
    }
    void addedEntrySurvivesARestart()
    {
        QFETCH(QByteArray, listXml);
        QFETCH(QString, remark);
        QFETCH(QStringList, lines);
        TestServer server;
        server.route("/feed", RssFeed(QStringLiteral("站点"), NumberedEntries(QStringLiteral("site"), 2)));
        server.route(QStringLiteral("/cgi-bin/cgi_rss_out?uin=") + kNewUser,
                     RssFeed(QStringLiteral("新人"), NumberedEntries(QStringLiteral("n"), 2)));
        Workspace workspace(listXml);
        {
            RecordingDesktop desktop;
            TForm1 form(SettingsFor(server), desktop);
            addUser(form, kNewUser, remark);
            QCOMPARE(desktop.boxes, QList<Box>());
            QCOMPARE(LinesOf(form.ListBox2), lines);
        }
        RecordingDesktop desktop;
        TForm1 restarted(SettingsFor(server), desktop);
        QCOMPARE(desktop.boxes, QList<Box>());
        QCOMPARE(LinesOf(restarted.ListBox2), lines);
    }
};

TOVREL_WINDOW_TEST_MAIN(RobustnessTest)
#include "robustness_test.moc"
