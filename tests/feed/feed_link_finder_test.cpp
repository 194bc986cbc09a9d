// The feeds a web page names, found as its bytes arrive, and the body told
// apart as a page or a feed.

#include "core/Error.h"
#include "feed/BodyKind.h"
#include "feed/FeedLinkFinder.h"

#include <QtTest>

using namespace Tovrel;

namespace {

const QUrl kPage(QStringLiteral("https://example.com/blog/index.html"));

QList<FeedLink> Found(const QByteArray &html, qsizetype piece = 0, const QByteArray &charset = {})
{
    FeedLinkFinder finder(kPage);
    finder.begin(charset);
    const qsizetype step = piece ? piece : std::max<qsizetype>(html.size(), 1);
    for (qsizetype at = 0; at < html.size(); at += step)
        finder.take(QByteArrayView(html).sliced(at, std::min(step, html.size() - at)));
    finder.end();
    return finder.links();
}

QStringList Addresses(const QList<FeedLink> &links)
{
    QStringList addresses;
    for (const FeedLink &link : links)
        addresses << link.url.toString();
    return addresses;
}

QByteArray Page(const QByteArray &head, const QByteArray &body = {})
{
    return "<!DOCTYPE html><html><head><title>p</title>" + head + "</head><body>" + body + "</body></html>";
}

QByteArray RssLink(const QByteArray &href)
{
    return "<link rel='alternate' type='application/rss+xml' href='" + href + "'>";
}

} // namespace

class FeedLinkFinderTest : public QObject {
    Q_OBJECT

private slots:
    void addresses_data()
    {
        QTest::addColumn<QByteArray>("html");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("relative href") << Page(RssLink("feed/")) << QStringList{"https://example.com/blog/feed/"};
        QTest::newRow("absolute path") << Page(RssLink("/feed")) << QStringList{"https://example.com/feed"};
        QTest::newRow("base href") << Page("<base href='https://cdn.example.org/x/'>" + RssLink("rss"))
                                   << QStringList{"https://cdn.example.org/x/rss"};
        QTest::newRow("relative base") << Page("<base href='/other/'>" + RssLink("rss"))
                                       << QStringList{"https://example.com/other/rss"};
        QTest::newRow("only the first base counts") << Page("<base href='/one/'><base href='/two/'>" + RssLink("rss"))
                                                    << QStringList{"https://example.com/one/rss"};
        QTest::newRow("atom, rss, in page order")
            << Page("<link rel=alternate type=application/atom+xml href=/atom>" + RssLink("/rss"))
            << QStringList{"https://example.com/atom", "https://example.com/rss"};
        QTest::newRow("type with parameters, rel in capitals and among other words")
            << Page("<LINK REL='feed Alternate' TYPE='Application/RSS+XML; charset=utf-8' HREF='/r'>")
            << QStringList{"https://example.com/r"};
        QTest::newRow("duplicates dropped") << Page(RssLink("/r") + RssLink("https://example.com/r") + RssLink("/s"))
                                            << QStringList{"https://example.com/r", "https://example.com/s"};
        QTest::newRow("other types and rels are no feeds")
            << Page("<link rel='alternate' type='text/html' href='/en'><link rel='stylesheet' "
                    "type='application/rss+xml' href='/s'><link rel='alternate' href='/n'>"
                    "<link rel='alternate' type='application/rss+xml'>")
            << QStringList{};
        QTest::newRow("a link in the body counts")
            << Page({}, "<p>x</p>" + RssLink("/b")) << QStringList{"https://example.com/b"};
        QTest::newRow("script and comments are no markup")
            << Page("<script>var s = \"" + RssLink("/s") + "\";</script><!-- " + RssLink("/c") + " -->")
            << QStringList{};
        QTest::newRow("no feed") << Page("<link rel='icon' href='/favicon.ico'>") << QStringList{};
        QTest::newRow("not even html") << QByteArray("plain text") << QStringList{};
        QTest::newRow("a flood of feeds stops at 64") << Page([] {
            QByteArray links;
            for (int i = 0; i < 1000; ++i)
                links += RssLink("/f" + QByteArray::number(i));
            return links;
        }()) <<
            [] {
                QStringList first;
                for (int i = 0; i < 64; ++i)
                    first << QStringLiteral("https://example.com/f%1").arg(i);
                return first;
            }();
        QTest::newRow("a flood of tags is read through")
            << Page(RssLink("/before") + QByteArray("<meta>").repeated(30000) + RssLink("/after"))
            << QStringList{"https://example.com/before", "https://example.com/after"};
        QTest::newRow("deep nesting is read through")
            << Page(RssLink("/before"), QByteArray("<div>").repeated(100000) + RssLink("/after"))
            << QStringList{"https://example.com/before", "https://example.com/after"};
        QTest::newRow("a tag of many attributes is read through") << Page(RssLink("/before") + "<link" + [] {
            QByteArray attributes;
            for (int i = 0; i < 50000; ++i) // over half a MiB
                attributes += " a" + QByteArray::number(i) + "='>'";
            return attributes;
        }() + ">" + RssLink("/after")) << QStringList{"https://example.com/before", "https://example.com/after"};
        QTest::newRow("only the first MiB is read")
            << Page(RssLink("/before"), QByteArray(1024 * 1024, 'x') + RssLink("/after"))
            << QStringList{"https://example.com/before"};
    }
    void addresses()
    {
        QFETCH(QByteArray, html);
        QFETCH(QStringList, found);
        QCOMPARE(Addresses(Found(html)), found);
    }

    // Titles as the page gives them, references read, however the bytes
    // are cut.
    void titles()
    {
        const QByteArray html = Page("<link rel='alternate' type='application/atom+xml' title='Tom &amp; Jerry &raquo; "
                                     "\xE8\xAE\xA2\xE9\x98\x85' href='/a'>");
        const QList<FeedLink> whole = Found(html);
        QCOMPARE(whole.size(), 1);
        QCOMPARE(whole[0].title, QStringLiteral("Tom & Jerry » 订阅"));
        QCOMPARE(whole[0].type, QStringLiteral("application/atom+xml"));
        for (const qsizetype piece : {1, 2, 3, 7})
            QCOMPARE(Found(html, piece), whole);
    }

    // The page is read in the charset the server names, else in the one it
    // names itself, else as UTF-8.
    void charsets_data()
    {
        QTest::addColumn<QByteArray>("serverCharset");
        QTest::addColumn<QByteArray>("meta");
        QTest::addColumn<QByteArray>("title");
        QTest::newRow("server's") << QByteArray("GBK") << QByteArray() << QByteArray("\xB6\xA9\xD4\xC4");
        QTest::newRow("server's over the page's")
            << QByteArray("GBK") << QByteArray("<meta charset='utf-8'>") << QByteArray("\xB6\xA9\xD4\xC4");
        QTest::newRow("page's") << QByteArray() << QByteArray("<meta charset='gbk'>") << QByteArray("\xB6\xA9\xD4\xC4");
        QTest::newRow("page's, as http-equiv")
            << QByteArray() << QByteArray("<meta http-equiv='Content-Type' content='text/html; charset=GB2312'>")
            << QByteArray("\xB6\xA9\xD4\xC4");
        QTest::newRow("none named") << QByteArray() << QByteArray() << QByteArray("\xE8\xAE\xA2\xE9\x98\x85");
    }
    void charsets()
    {
        QFETCH(QByteArray, serverCharset);
        QFETCH(QByteArray, meta);
        QFETCH(QByteArray, title);
        const QByteArray html =
            "<html><head>" + meta + "<link rel='alternate' type='application/rss+xml' title='" + title + "' href='/r'>";
        for (const qsizetype piece : {0, 1, 5}) {
            const QList<FeedLink> links = Found(html, piece, serverCharset);
            QCOMPARE(links.size(), 1);
            QCOMPARE(links[0].title, QStringLiteral("订阅"));
        }
    }

    void interrupted()
    {
        FeedLinkFinder finder(kPage);
        finder.begin({});
        finder.take(Page(RssLink("/r")).first(40));
        finder.interrupt();
        try {
            finder.take(Page(RssLink("/r")).sliced(40));
            QFAIL("no error");
        } catch (const Error &error) {
            QCOMPARE(error.kind(), Error::Kind::Cancelled);
        }
    }

    void pageOrFeed_data()
    {
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("page");
        QTest::newRow("feed served as html") << QByteArray("text/html; charset=utf-8")
                                             << QByteArray("<?xml version='1.0'?>\n<rss version='2.0'>") << false;
        QTest::newRow("atom with a comment first")
            << QByteArray("text/html") << QByteArray("<!-- generated --><feed xmlns='http://www.w3.org/2005/Atom'>")
            << false;
        QTest::newRow("rdf") << QByteArray("text/html") << QByteArray("<rdf:RDF xmlns:rdf='x'>") << false;
        QTest::newRow("byte order mark") << QByteArray("text/html") << QByteArray("\xEF\xBB\xBF<rss>") << false;
        QTest::newRow("utf-16 page") << QByteArray("application/xml") << QByteArray("\xFF\xFE<\0h\0t\0m\0l\0>\0", 14)
                                     << true;
        QTest::newRow("html5 page served as xml")
            << QByteArray("text/xml") << QByteArray("<!DOCTYPE html>\n<head>") << true;
        QTest::newRow("xhtml page") << QByteArray("application/xml")
                                    << QByteArray("<?xml version='1.0'?><!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 "
                                                  "Strict//EN\" \"x\"><html xmlns='http://www.w3.org/1999/xhtml'>")
                                    << true;
        QTest::newRow("page without doctype") << QByteArray() << QByteArray("  <HTML lang=zh>") << true;
        QTest::newRow("opml is read as xml") << QByteArray("text/xml") << QByteArray("<opml version='2.0'>") << false;
        QTest::newRow("unknown element, html type") << QByteArray("TEXT/HTML") << QByteArray("<div>") << true;
        QTest::newRow("unknown element, xml type") << QByteArray("application/xml") << QByteArray("<div>") << false;
        QTest::newRow("nothing yet, html type") << QByteArray("text/html") << QByteArray() << true;
        QTest::newRow("nothing yet, feed type") << QByteArray("application/rss+xml") << QByteArray() << false;
        QTest::newRow("unclosed comment, xhtml type")
            << QByteArray("application/xhtml+xml") << QByteArray("<!-- ") << true;
    }
    void pageOrFeed()
    {
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, page);
        QCOMPARE(IsHtmlPage(contentType, bytes), page);
    }
};

QTEST_GUILESS_MAIN(FeedLinkFinderTest)
#include "feed_link_finder_test.moc"
