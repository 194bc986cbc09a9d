// Bad input, one row each: a feed reply or a "list.xml" that is broken,
// hostile or unreachable. For each, what the user sees (an error box of the
// right kind, a notice, or nothing), what the entry list shows after it,
// and that the window still works: the next listing succeeds.

#include "HttpsRedirector.h"
#include "WindowFixture.h"
#include "core/SiteAddresses.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <optional>
#include <zlib.h>

using namespace Tovrel;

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
    std::optional<Error::Kind> error; // the error box; none when no error box is shown
    QString detail;                   // a pattern the error's detail matches in whole; empty: not checked
    std::optional<Box> notice;        // the notice shown instead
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

        feedError("malformed XML", xmlReply("<rss><channel><title>x</title><item></channel></rss>"), Error::Kind::Parse,
                  "Opening and ending tag mismatch: item line 1 and channel");
        feedError("truncated reply", {200, "<rss><channel><title>x</title><item><ti", {{"Content-Length", "4000"}}},
                  Error::Kind::Network);
        feedError("empty reply", xmlReply(""), Error::Kind::Parse);
        feedError("HTML instead of XML",
                  xmlReply("<!DOCTYPE html>\n<html><head><title>QQ空间</title></head><body><p>维护中<br></body></html>",
                           "text/html; charset=utf-8"),
                  Error::Kind::Parse, "Opening and ending tag mismatch: br line 2 and body");
        {
            BadInput input;
            input.reply = xmlReply(
                "<feed xmlns=\"http://www.w3.org/2005/Atom\"><title>t</title><entry><title>e</title></entry></feed>");
            input.notice = Box{"notice", QStringLiteral("请确认对方已开通QQ空间!"), QStringLiteral("信息提示")};
            input.linesAfter = kSiteLines;
            QTest::newRow("root other than rss") << input;
        }
        {
            BadInput input;
            input.reply = xmlReply("<!DOCTYPE rss [<!ENTITY x SYSTEM '{secret}'>]>"
                                   "<rss><channel><title>x</title><item><title>&x;</title></item></channel></rss>");
            input.linesAfter = QStringList{""};
            QTest::newRow("external entity") << input;
        }
        feedError("billion laughs", xmlReply(billionLaughs()), Error::Kind::Parse, "Detected an entity reference loop");
        feedError("100 MB body", {200, QByteArray(100'000'000, ' '), {{"Content-Type", "text/xml"}}, false, true},
                  Error::Kind::TooLarge);
        feedError("gzip bomb", {200, gzipBomb(), {{"Content-Type", "text/xml"}, {"Content-Encoding", "gzip"}}},
                  Error::Kind::Damaged);
        {
            BadInput input;
            input.reply = {200, {}, {{"Content-Length", "100"}}, true};
            input.fetchTimeout = std::chrono::milliseconds(1500);
            input.error = Error::Kind::Timeout;
            input.linesAfter = kSiteLines;
            QTest::newRow("stall after the headers") << input;
        }
        feedError("404", {404, "not here"}, Error::Kind::HttpStatus);
        feedError("500", {500, "oops"}, Error::Kind::HttpStatus);
        feedError("redirect loop", {302, {}, {{"Location", "/cgi-bin/cgi_rss_out?uin=666"}}}, Error::Kind::Redirect);
        // http to https is allowed; the https server then sends it back to http.
        feedError("https to http redirect", {302, {}, {{"Location", "{https}"}}}, Error::Kind::Redirect);
        feedError(
            "GB2312 with invalid bytes",
            xmlReply("<?xml version=\"1.0\" encoding=\"gb2312\"?><rss><channel><title>\xD6\xD0</title><item><title>"
                     "\xFF\xFE\x80</title></item></channel></rss>"),
            Error::Kind::Parse, "input conversion failed due to input error, bytes 0xFF 0xFE 0x80 0x3C");
        {
            BadInput input;
            input.reply = xmlReply("<rss><channel><title>坏</title><item><title>ok</title></item>"
                                   "<item><title>a<b>bold</b></title></item></channel></rss>");
            input.error = Error::Kind::Content;
            input.linesAfter = QStringList{"ok"};
            QTest::newRow("title holding markup") << input;
        }
        listError("corrupt list.xml", Trigger::StartUp, ListFile::Bytes, "<list><qq><Name>a</Name><num>1</num></qq",
                  Error::Kind::Parse, "expected '>'");
        listError("list.xml a directory", Trigger::StartUp, ListFile::Directory, {}, Error::Kind::File);
        // Root writes anywhere, so the file is made unwritable by putting a
        // directory in its place once the window has read it.
        listError("list.xml unwritable", Trigger::AddingNewUser, ListFile::DirectoryAfterStartUp, {},
                  Error::Kind::File);
    }

    void badInput()
    {
        QFETCH(BadInput, input);
        WindowFixture f(input.listFile == ListFile::Bytes           ? input.listBytes
                            : input.listFile == ListFile::Directory ? QByteArray()
                                                                    : kWatchList);
        f.server.route("/feed", RssFeed(QStringLiteral("站点"), NumberedEntries(QStringLiteral("site"), 2)));
        f.serveUser(kGoodUser, RssFeed(QStringLiteral("好友"), NumberedEntries(QStringLiteral("g"), 2)));
        f.serveUser(kNewUser, RssFeed(QStringLiteral("新人"), NumberedEntries(QStringLiteral("n"), 2)));
        HttpsRedirector https(f.server.url(QStringLiteral("/feed")).toLatin1());
        f.workspace.write("secret.txt", "SECRET-MARKER");
        bool throughHttps = false;
        for (auto &[name, value] : input.reply.headers) {
            if (value == "{https}") {
                value = https.url(QStringLiteral("/feed")).toLatin1();
                throughHttps = true;
            }
        }
        input.reply.body.replace("{secret}", QUrl::fromLocalFile(f.workspace.path("secret.txt")).toEncoded());
        f.serveUser(kBadUser, input.reply);
        if (input.listFile == ListFile::Directory)
            QVERIFY(QDir(f.workspace.path(".")).mkdir("list.xml"));
        f.settings.fetchTimeout = input.fetchTimeout;
        TForm1 &form = f.open();

        if (input.trigger == Trigger::OpeningBadUser) {
            QCOMPARE(f.desktop.boxes, QList<Box>());
            ClickLine(form.ListBox2, 0);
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
            if (!input.detail.isEmpty())
                QVERIFY2(
                    QRegularExpression(QRegularExpression::anchoredPattern(QRegularExpression::escape(input.detail)))
                        .match(error.details().detail)
                        .hasMatch(),
                    qPrintable(error.details().detail));
        } else if (input.notice) {
            QCOMPARE(f.desktop.boxes, QList<Box>{*input.notice});
        } else {
            QCOMPARE(f.desktop.boxes, QList<Box>());
        }
        QCOMPARE(form.ListBox1->lines(), input.linesAfter);
        QCOMPARE(https.answered(), throughHttps ? 1 : 0);
        f.desktop.clear();

        // The window still works.
        if (input.trigger == Trigger::OpeningBadUser) {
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
            if (input.listFile == ListFile::Bytes)
                QCOMPARE(f.workspace.read("list.xml"), input.listBytes);
            else
                QVERIFY(QFileInfo(f.workspace.path("list.xml")).isDir());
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
