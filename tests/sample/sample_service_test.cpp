// The bundled sample feed service: every route answers what the reader
// expects of the publisher's site and of the QQ Zone feed service, read
// through the program's own document layer.

#include "ReservedPort.h"
#include "SampleServiceProcess.h"
#include "core/Error.h"
#include "core/HttpFetch.h"
#include "xml/XmlDocument.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <QTcpServer>
#include <QtTest>

using namespace Tovrel;

namespace {

constexpr std::chrono::seconds kTimeout(10);
const QString kPermissionDenied = QStringLiteral("对不起，您无权访问该用户的日志");

FetchedBody Get(const QString &address)
{
    return HttpGet(address, FetchPolicy{kTimeout});
}

// The addresses a page or an entry body refers to on the service itself.
QStringList LocalReferences(const QString &html, const QString &host)
{
    static const QRegularExpression kReference(QStringLiteral("(?:href|src)=\"([^\"#]*)\""));
    QStringList addresses;
    for (const auto &match : kReference.globalMatch(html)) {
        const QString address = match.captured(1);
        if (address.startsWith(QLatin1Char('/')))
            addresses << QStringLiteral("http://") + host + address;
        else if (address.startsWith(QStringLiteral("http://") + host + QLatin1Char('/')))
            addresses << address;
    }
    return addresses;
}

bool IsUtf8(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(bytes);
    return !utf8.hasError();
}

// Every byte above ASCII belongs to a two-byte GB2312 code: a lead byte of
// the symbol rows (A1-A9) or the hanzi rows (B0-F7), a trail byte A1-FE.
bool IsGb2312(const QByteArray &bytes)
{
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto lead = uchar(bytes[i]);
        if (lead < 0x80)
            continue;
        if (i + 1 >= bytes.size())
            return false;
        const auto trail = uchar(bytes[++i]);
        if (!((lead >= 0xA1 && lead <= 0xA9) || (lead >= 0xB0 && lead <= 0xF7)) || trail < 0xA1 || trail > 0xFE)
            return false;
    }
    return true;
}

QByteArray DeclaredEncoding(const QByteArray &xml)
{
    static const QRegularExpression kDeclaration(QStringLiteral("^<\\?xml[^>]*\\sencoding=\"([^\"]+)\""));
    return kDeclaration.match(QString::fromLatin1(xml.left(100))).captured(1).toLatin1();
}

} // namespace

class SampleServiceTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY2(service_.port() != 0, qPrintable(service_.errors())); }

    void htmlPages_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QStringList>("mentions");
        QTest::newRow("home page") << "/" << QStringList{"Quenlar Tovrel", "/Tovrel.html", "31415926", "27182818",
                                                         "57721566",       "16180339",     "14142135"};
        QTest::newRow("help page") << "/Tovrel.html"
                                   << QStringList{"关注列表",
                                                  "增加关注",
                                                  "QQ号码",
                                                  "备注信息",
                                                  "日志列表",
                                                  "查看完整版",
                                                  "使用帮助",
                                                  "list.xml",
                                                  "watch list",
                                                  "请确认对方已开通QQ空间!",
                                                  "对不起，您无权访问该用户的日志",
                                                  "对方没用日志",
                                                  "此用户已存在!",
                                                  "请输入正确的QQ号码!"};
    }
    // UTF-8 pages that say so, whose pictures and links all answer.
    void htmlPages()
    {
        QFETCH(QString, target);
        QFETCH(QStringList, mentions);
        const FetchedBody page = Get(service_.url(target));
        QCOMPARE(page.charset.toLower(), QByteArray("utf-8"));
        QVERIFY(IsUtf8(page.bytes));
        const QString html = QString::fromUtf8(page.bytes);
        QVERIFY(html.contains(QLatin1String("<meta charset=\"utf-8\">")));
        for (const QString &mention : mentions)
            QVERIFY2(html.contains(mention), qPrintable(mention));
        const QStringList references = LocalReferences(html, service_.host());
        QVERIFY(!references.isEmpty());
        for (const QString &address : references)
            QVERIFY(!Get(address).bytes.isEmpty());
    }

    void feeds_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QByteArray>("encoding");
        QTest::addColumn<QString>("blogTitle");
        QTest::addColumn<int>("leading"); // channel children before the first item
        QTest::addColumn<QString>("firstTitle");
        QTest::addColumn<int>("entries");
        QTest::addColumn<bool>("withImage");
        QTest::newRow("publisher's feed") << "/feed" << QByteArray("utf-8") << "Quenlar Tovrel 开发者日志" << 9
                                          << "Quenlar Tovrel 1.0 发布了" << 12 << true;
        QTest::newRow("UTF-8 blog") << "/cgi-bin/cgi_rss_out?uin=31415926" << QByteArray("utf-8") << "小溪的随手记" << 8
                                    << "一杯午后的茶" << 6 << true;
        QTest::newRow("GB2312 blog") << "/cgi-bin/cgi_rss_out?uin=27182818" << QByteArray("gb2312") << "山城旧事" << 8
                                     << "冬天的雾" << 5 << true;
        QTest::newRow("blog not in the list") << "/cgi-bin/cgi_rss_out?uin=57721566" << QByteArray("utf-8")
                                              << "午后读书会" << 8 << "六月书单" << 3 << false;
        QTest::newRow("blog without entries") << "/cgi-bin/cgi_rss_out?uin=16180339" << QByteArray("utf-8")
                                              << "新手上路的空间" << 8 << QString() << 0 << false;
    }
    // RSS 2.0 feeds with the leading channel children the reader counts on,
    // in the encoding they declare, whose entries each have a full version.
    void feeds()
    {
        QFETCH(QString, target);
        QFETCH(QByteArray, encoding);
        QFETCH(QString, blogTitle);
        QFETCH(int, leading);
        QFETCH(QString, firstTitle);
        QFETCH(int, entries);
        QFETCH(bool, withImage);

        const FetchedBody raw = Get(service_.url(target));
        QCOMPARE(DeclaredEncoding(raw.bytes), encoding);
        QCOMPARE(raw.charset.toLower(), encoding);
        if (encoding == "gb2312") {
            QVERIFY(!IsUtf8(raw.bytes));
            QVERIFY(IsGb2312(raw.bytes));
        } else {
            QVERIFY(IsUtf8(raw.bytes));
        }

        XmlDocument feed(FetchPolicy{kTimeout});
        feed.Load(service_.url(target));
        const XmlNode root = feed.DocumentElement();
        QCOMPARE(root.NodeName(), QStringLiteral("rss"));
        const XmlNode channel = root.FirstChild();
        QCOMPARE(channel.NodeName(), QStringLiteral("channel"));
        QCOMPARE(ChildText(channel, QStringLiteral("title")), blogTitle);
        XmlNode item = FindChild(channel, QStringLiteral("item"));
        if (entries == 0) {
            QVERIFY(item.isNull());
            return;
        }
        QVERIFY(item == channel.ChildAt(leading));
        QCOMPARE(ChildText(item, QStringLiteral("title")), firstTitle);

        int count = 0;
        int images = 0;
        QSet<QString> links;
        for (; item; item = item.NextSibling(), ++count) {
            QCOMPARE(item.NodeName(), QStringLiteral("item"));
            const QString title = ChildText(item, QStringLiteral("title"));
            const QString body = ChildText(item, QStringLiteral("description"));
            const QString link = ChildText(item, QStringLiteral("link"));
            QVERIFY(!title.isEmpty());
            QVERIFY(!ChildText(item, QStringLiteral("pubDate")).isEmpty());
            QVERIFY2(body.contains(QLatin1String("</p>")), qPrintable(body)); // an HTML body
            links.insert(link);
            const QString fullVersion = QString::fromUtf8(Get(link).bytes);
            QVERIFY2(fullVersion.contains(title) && fullVersion.contains(body), qPrintable(link));
            for (const QString &address : LocalReferences(body, service_.host())) {
                QCOMPARE(Get(address).bytes.left(4), QByteArray("<svg"));
                ++images;
            }
        }
        QCOMPARE(count, entries);
        QCOMPARE(links.size(), entries);
        QCOMPARE(images > 0, withImage);
    }

    void repliesThatAreNotFeeds_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("permissionDenied");
        QTest::newRow("private blog") << "/cgi-bin/cgi_rss_out?uin=14142135" << true;
        QTest::newRow("unknown number") << "/cgi-bin/cgi_rss_out?uin=12345" << false;
        QTest::newRow("number with a letter") << "/cgi-bin/cgi_rss_out?uin=31415926x" << false;
        QTest::newRow("not a number") << "/cgi-bin/cgi_rss_out?uin=%E5%B0%8F%E6%BA%AA" << false;
        QTest::newRow("empty number") << "/cgi-bin/cgi_rss_out?uin=" << false;
        QTest::newRow("no number") << "/cgi-bin/cgi_rss_out" << false;
    }
    // The permission-denied reply, and the reply for a space that is not
    // open: a root that is not rss holding only text.
    void repliesThatAreNotFeeds()
    {
        QFETCH(QString, target);
        QFETCH(bool, permissionDenied);
        XmlDocument reply(FetchPolicy{kTimeout});
        reply.Load(service_.url(target));
        const XmlNode root = reply.DocumentElement();
        QVERIFY(root.NodeName() != QLatin1String("rss"));
        const QString text = root.Text();
        QVERIFY(!text.isEmpty());
        QCOMPARE(text == kPermissionDenied, permissionDenied);
    }

    void unknownAddressesAreNotFound_data()
    {
        QTest::addColumn<QString>("target");
        QTest::newRow("no such page") << "/nothing.html";
        QTest::newRow("the entry page template") << "/entry.html";
        QTest::newRow("entry after the last") << "/blog/feed/13";
        QTest::newRow("entry 0") << "/blog/feed/0";
        QTest::newRow("blog of an unknown number") << "/blog/12345/1";
        QTest::newRow("not-open reply as a blog") << "/blog/space-not-open/1";
    }
    void unknownAddressesAreNotFound()
    {
        QFETCH(QString, target);
        try {
            Get(service_.url(target));
            QFAIL("the address answered");
        } catch (const Error &error) {
            QVERIFY2(error.message().contains(QLatin1String("404")), qPrintable(error.message()));
        }
    }

    void listensOnTheGivenPort()
    {
        const ReservedPort port;
        SampleServiceProcess service({QString::number(port.number())});
        QCOMPARE(service.port(), port.number());
        QVERIFY(!Get(service.url(QStringLiteral("/feed"))).bytes.isEmpty());
    }

    void refusesABusyPortOrABadArgument_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("busy port") << QString() << 1;
        QTest::newRow("not a port") << "http" << 2;
        QTest::newRow("beyond the port range") << "65536" << 2;
    }
    void refusesABusyPortOrABadArgument()
    {
        QFETCH(QString, argument);
        QFETCH(int, exitCode);
        QTcpServer occupant;
        if (argument.isEmpty()) {
            QVERIFY(occupant.listen(QHostAddress::LocalHost, 0));
            argument = QString::number(occupant.serverPort());
        }
        SampleServiceProcess service({argument});
        QCOMPARE(service.port(), quint16(0));
        service.process().waitForFinished(10000); // false when it has ended already
        QCOMPARE(service.process().state(), QProcess::NotRunning);
        QCOMPARE(service.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(service.process().exitCode(), exitCode);
        QVERIFY(!service.errors().isEmpty());
    }

private:
    SampleServiceProcess service_;
};

QTEST_GUILESS_MAIN(SampleServiceTest)
#include "sample_service_test.moc"
