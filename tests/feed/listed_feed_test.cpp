// Feeds by address read into the listed shape: the field each format's
// entries give, the links resolved against xml:base and the address, and
// the documents refused for being no feed.

#include "core/Error.h"
#include "feed/FeedEntries.h"
#include "feed/HtmlFragment.h"
#include "feed/ListedFeed.h"
#include "xml/XmlParse.h"

#include <QtTest>

using namespace Tovrel;

namespace {

// Runs small feed documents through ParseXml and AsListedFeed and checks the rss/channel/item tree
// that comes out. Atom and Rss wrap a fragment in a minimal feed, so a data row states little more
// than the entry it is about, and Listed converts it against one fixed address. The field rows
// look at one child of the item, the order rows hand the tree on to ReadFeedEntries, and the
// refusal rows expect a thrown Error. HtmlTextStart is tested on its own with plain HTML strings.
// The tests share no state, so they can run in any order.
const QUrl kAddress(QStringLiteral("https://example.com/blog/feed.xml"));

XmlNode Listed(const QByteArray &xml)
{
    // The two arguments name the document differently. refusals() expects the error's subject to
    // be kAddress, so a refusal must not carry the "feed.xml" given to the parser.
    return AsListedFeed(ParseXml(xml, QStringLiteral("feed.xml")), kAddress);
}

// The entry is spliced in as raw XML, so a row must escape markup that is meant as text. The feed
// has a title of its own, "f", which would show up if a lookup took the feed's title for the
// entry's.
QByteArray Atom(const QByteArray &entry, const QByteArray &feedAttributes = {})
{
    return "<feed xmlns='http://www.w3.org/2005/Atom'" + feedAttributes + "><title>f</title><entry>" + entry
        + "</entry></feed>";
}

QByteArray Rss(const QByteArray &item)
{
    // The dc and content prefixes are declared here because items use dc:date and content:encoded;
    // a prefix without a declaration breaks XML namespace rules.
    return "<rss version='2.0' xmlns:dc='http://purl.org/dc/elements/1.1/' "
           "xmlns:content='http://purl.org/rss/1.0/modules/content/'><channel><title>f</title><item>"
        + item + "</item></channel></rss>";
}

} // namespace

// QTest pairs each slot with the one of the same name ending in _data and runs it once for each
// row added there.
class ListedFeedTest : public QObject {
    Q_OBJECT

private slots:
    // Each row's feed has one entry; the row gives the field of the listed
    // item it is about.
    void fields_data()
    {
        // The column names and types must match the QFETCH lines in fields(). A plain literal
        // streamed into a row is stored as a QString, so the xml column needs a real QByteArray.
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("expected");

        // An Atom title without a type is plain text: parsing turns the escapes into "<b>x</b>",
        // and those characters are the title itself, not tags to drop.
        QTest::newRow("atom text title with markup stays text")
            << Atom("<title>&lt;b&gt;x&lt;/b&gt;</title>") << "title"
            << "<b>x</b>";
        // Two layers are undone here. Parsing gives "a <b>b</b> &amp; c", and reading that as HTML
        // drops the tags and turns &amp; into &.
        QTest::newRow("atom html title is read as text")
            << Atom("<title type='html'>a &lt;b&gt;b&lt;/b&gt; &amp;amp; c</title>") << "title"
            << "a b & c";
        QTest::newRow("atom xhtml title is its text")
            << Atom("<title type='xhtml'><div xmlns='http://www.w3.org/1999/xhtml'>a <b>b</b></div></title>") << "title"
            << "a b";
        // A description holds HTML, so plain text has to be escaped again on the way in: parsing
        // gives "1 < 2", which is listed as "1 &lt; 2".
        QTest::newRow("atom text summary is escaped")
            << Atom("<title>t</title><summary>1 &lt; 2</summary>") << "description"
            << "1 &lt; 2";
        // The summary stands first in the entry, so this passes only if content is chosen by rank
        // and not by position. The unclosed paragraph is kept as it was.
        QTest::newRow("atom content before summary")
            << Atom("<summary>s</summary><content type='html'>&lt;p&gt;c</content>") << "description"
            << "<p>c";
        QTest::newRow("atom content elsewhere leaves the summary")
            << Atom("<content src='https://example.com/c'/><summary>s</summary>") << "description"
            << "s";
        // Without a check of the type, the encoded bytes "AAAA" would be shown as the entry's
        // text.
        QTest::newRow("atom base64 content leaves the summary")
            << Atom("<content type='image/png'>AAAA</content><summary>s</summary>") << "description"
            << "s";
        // A leading slash replaces the whole path of kAddress, so /post loses the /blog/ part.
        QTest::newRow("atom alternate link before the first")
            << Atom("<link rel='self' href='/self'/><link rel='alternate' href='/post'/>") << "link"
            << "https://example.com/post";
        // A bare name replaces only the last segment of kAddress: /blog/feed.xml becomes
        // /blog/post. The edit link comes first but is passed over.
        QTest::newRow("atom link without rel is alternate")
            << Atom("<link rel='edit' href='/edit'/><link href='post'/>") << "link"
            << "https://example.com/blog/post";
        QTest::newRow("atom first link when none is alternate")
            << Atom("<link rel='edit' href='/edit'/><link rel='replies' href='/r'/>") << "link"
            << "https://example.com/edit";
        QTest::newRow("atom xml:base nested on feed, entry and link")
            << QByteArray("<feed xmlns='http://www.w3.org/2005/Atom' xml:base='https://other.org/a/'>"
                          "<entry xml:base='b/'><link xml:base='c/' href='d'/></entry></feed>")
            << "link"
            << "https://other.org/a/b/c/d";
        QTest::newRow("atom published before updated")
            << Atom("<updated>u</updated><published>p</published>") << "pubDate"
            << "p";
        QTest::newRow("atom updated alone") << Atom("<updated>u</updated>") << "pubDate"
                                            << "u";
        QTest::newRow("atom id is the guid") << Atom("<id>urn:x</id><link href='/p'/>") << "guid"
                                             << "urn:x";
        QTest::newRow("atom without id keys on its link") << Atom("<link href='/p'/>") << "guid"
                                                          << "https://example.com/p";
        // Atom 0.3 has its own namespace and calls the dates issued and modified; issued ranks
        // first, as published does in the later format.
        QTest::newRow("atom 0.3") << QByteArray("<feed xmlns='http://purl.org/atom/ns#'><entry><title>t</title>"
                                                "<issued>i</issued><modified>m</modified></entry></feed>")
                                  << "pubDate"
                                  << "i";
        // The end of a paragraph separates words, so the title is "Hello world" and not
        // "Helloworld". The ampersand is escaped twice, once for XML and once for HTML.
        QTest::newRow("untitled atom entry shows its text")
            << Atom("<content type='html'>&lt;p&gt;Hello&lt;/p&gt;&lt;p&gt;world &amp;amp; all&lt;/p&gt;</content>")
            << "title"
            << "Hello world & all";

        QTest::newRow("rss content:encoded before description")
            << Rss("<description>d</description><content:encoded>&lt;p&gt;c</content:encoded>") << "description"
            << "<p>c";
        // The element is there but holds only a space, which must count as empty or the
        // description would be lost.
        QTest::newRow("rss empty content:encoded leaves the description")
            << Rss("<description>d</description><content:encoded> </content:encoded>") << "description"
            << "d";
        QTest::newRow("rss dc:date without pubDate") << Rss("<dc:date>2026-01-02</dc:date>") << "pubDate"
                                                     << "2026-01-02";
        QTest::newRow("rss pubDate before dc:date")
            << Rss("<dc:date>2026-01-02</dc:date><pubDate>Fri</pubDate>") << "pubDate"
            << "Fri";
        // Relative to /blog/feed.xml the folder is /blog/, so ../p/1 climbs to the root and gives
        // /p/1.
        QTest::newRow("rss relative link against the address") << Rss("<link>../p/1</link>") << "link"
                                                               << "https://example.com/p/1";
        // Only the image address is made absolute. The link to #top points into the body itself
        // and would lead out to the feed's address if it were resolved. The quotes stay as the
        // feed wrote them.
        QTest::newRow("rss relative body links resolved")
            << Rss("<description>&lt;img src=\"i.png\"&gt;&lt;a href='#top'&gt;t&lt;/a&gt;</description>")
            << "description"
            << "<img src=\"https://example.com/blog/i.png\"><a href='#top'>t</a>";
        // The base has to come from the element whose text is used. The blank content:encoded is
        // passed over together with its /e/, so i resolves to /d/i. An unquoted attribute stays
        // unquoted.
        QTest::newRow("rss body resolved against its own xml:base")
            << Rss("<content:encoded xml:base='/e/'> </content:encoded><description xml:base='/d/'>"
                   "&lt;img src=i&gt;</description>")
            << "description"
            << "<img src=https://example.com/d/i>";
        QTest::newRow("rss title holding markup is its text") << Rss("<title>a <b>b</b></title>") << "title"
                                                              << "a b";
        // Only the XML layer is undone, so &amp;amp; becomes &amp; and stays so, unlike an Atom
        // title of type html, where a second reading gives a bare &.
        QTest::newRow("rss double-escaped title stays as written") << Rss("<title>a &amp;amp; b</title>") << "title"
                                                                   << "a &amp; b";
        QTest::newRow("rss untitled is cut at 40 characters")
            << Rss("<description>" + QByteArray(50, 'x') + "</description>") << "title" << QString(40, u'x');
        QTest::newRow("rss untitled without text shows its link")
            << Rss("<link>https://example.com/p</link>") << "title"
            << "https://example.com/p";
        QTest::newRow("rss guid") << Rss("<guid>g</guid><link>/l</link>") << "guid"
                                  << "g";
        QTest::newRow("rss without guid keys on its link") << Rss("<link>/l</link>") << "guid"
                                                           << "https://example.com/l";
        // In RSS 1.0 the items stand beside the channel, not inside it, and an item's identity is
        // an attribute in the RDF namespace instead of a guid element.
        QTest::newRow("rss 1.0 rdf:about is the guid")
            << QByteArray("<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#' "
                          "xmlns='http://purl.org/rss/1.0/'><channel><title>c</title></channel>"
                          "<item rdf:about='urn:a'><title>t</title></item></rdf:RDF>")
            << "guid"
            << "urn:a";
    }
    void fields()
    {
        QFETCH(QByteArray, xml);
        QFETCH(QString, field);
        QFETCH(QString, expected);
        const XmlNode root = Listed(xml);
        // Atom and RDF feeds must come out with an rss root too, since the listed shape is the
        // same for every format.
        QCOMPARE(root.NodeName(), QStringLiteral("rss"));
        const XmlNode item = FindChild(FindChild(root, QLatin1String("channel")), QLatin1String("item"));
        QVERIFY(item);
        QCOMPARE(ChildText(item, field), expected);
    }

    // The listed document is what the entry list reads: the channel first,
    // then every entry, in the feed's order.
    void entriesInOrder_data()
    {
        QTest::addColumn<QByteArray>("xml");
        // The unknown element between the items must neither end the list nor count as an entry.
        QTest::newRow("rss 2.0") << QByteArray("<rss><channel><title>c</title><item><title>1</title></item>"
                                               "<other/><item><title>2</title></item></channel></rss>");
        QTest::newRow("rss with a channel title holding markup")
            << QByteArray("<rss><channel><title><b>c</b></title><item><title>1</title></item>"
                          "<item><title>2</title></item></channel></rss>");
        QTest::newRow("rss 0.91") << QByteArray("<rss version='0.91'><channel><title>c</title><link>l</link>"
                                                "<item><title>1</title></item><item><title>2</title></item>"
                                                "</channel></rss>");
        QTest::newRow("rss 1.0") << QByteArray(
            "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#' xmlns='http://purl.org/rss/1.0/'>"
            "<channel><title>c</title></channel><item><title>1</title></item><item><title>2</title></item>"
            "</rdf:RDF>");
        QTest::newRow("rss 0.90") << QByteArray(
            "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#' "
            "xmlns='http://my.netscape.com/rdf/simple/0.9/'><channel><title>c</title></channel>"
            "<item><title>1</title></item><item><title>2</title></item></rdf:RDF>");
        QTest::newRow("atom") << QByteArray("<feed xmlns='http://www.w3.org/2005/Atom'><title>c</title>"
                                            "<entry><title>1</title></entry><link href='/'/>"
                                            "<entry><title>2</title></entry></feed>");
    }
    void entriesInOrder()
    {
        QFETCH(QByteArray, xml);
        // The tree is read by the code that consumes it, so a shape that looks right but cannot be
        // listed fails here.
        const FeedEntries entries = ReadFeedEntries(Listed(xml));
        QCOMPARE(entries.root, FeedEntries::Root::Rss);
        QVERIFY(!entries.failure);
        QCOMPARE(entries.title, QStringLiteral("c"));
        QCOMPARE(entries.titles(), QStringList({QStringLiteral("1"), QStringLiteral("2")}));
    }

    // What is no feed is refused, naming what it is.
    void refusals_data()
    {
        // The second column is a piece of text that the error's message must contain, not the
        // whole message.
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QString>("named");
        QTest::newRow("xhtml page") << QByteArray("<html xmlns='http://www.w3.org/1999/xhtml'><body/></html>")
                                    << "web page";
        QTest::newRow("opml") << QByteArray("<opml version='2.0'><body><outline/></body></opml>") << "OPML";
        QTest::newRow("other root") << QByteArray("<x:urlset xmlns:x='urn:s'/>") << "<x:urlset>";
        // The element's name alone is not enough: without an Atom namespace a feed root is
        // refused, and the next row refuses an rss root that has one.
        QTest::newRow("feed outside atom") << QByteArray("<feed><entry/></feed>") << "<feed>";
        QTest::newRow("rss in a namespace") << QByteArray("<rss xmlns='urn:x'><channel/></rss>") << "<rss>";
        QTest::newRow("rss without channel") << QByteArray("<rss version='2.0'><item/></rss>") << "channel";
    }
    void refusals()
    {
        QFETCH(QByteArray, xml);
        QFETCH(QString, named);
        // Getting past Listed means the document was accepted, which is the failure. An exception
        // of another type is not caught and fails the test as well.
        try {
            Listed(xml);
            QFAIL("no error");
        } catch (const Error &error) {
            QCOMPARE(error.kind(), Error::Kind::Content);
            QVERIFY2(error.message().contains(named), qPrintable(error.message()));
            QCOMPARE(error.details().subject, kAddress.toDisplayString());
        }
    }

    // A feed's own declaration wins over the charset a server names for it.
    void declarationOverServerCharset()
    {
        // The eight title bytes make three characters in GB18030: two of two bytes each and one of
        // four, which lies outside the basic plane and takes two UTF-16 units in a QString.
        const QByteArray xml = "<?xml version='1.0' encoding='GB18030'?><rss><channel><title>"
                               "\xB6\xA9\xD4\xC4\x95\x32\x82\x36</title><item><title>i</title></item>"
                               "</channel></rss>";
        // The last argument plays the server's charset and contradicts the declaration. The
        // title's first byte cannot begin a UTF-8 character, so decoding by it could not give the
        // expected title.
        const XmlNode listed = AsListedFeed(ParseXml(xml, QStringLiteral("feed.xml"), "utf-8"), kAddress);
        QCOMPARE(ReadFeedEntries(listed).title, QStringLiteral("订阅") + QString::fromUcs4(U"\U00020000", 1));
    }

    // The text an entry's body shows as its title.
    void textStart_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("text");
        // An inline tag joins its text to what precedes it, giving "ab", while the paragraph break
        // becomes one space.
        QTest::newRow("tags dropped") << "<p>a<b>b</b></p><p>c</p>" << 10 << "ab c";
        // Everything up to the closing tag is skipped, so the < inside the script must not be
        // taken for the start of a tag.
        QTest::newRow("script and style are no text") << "<style>x{}</style><script>1<2</script>t" << 10 << "t";
        QTest::newRow("comments are no text") << "a<!-- b -->c" << 10 << "ac";
        // 65 is decimal and x42 hexadecimal, giving A and B; a name that is not known stays as
        // written instead of vanishing.
        QTest::newRow("references read") << "&lt;&amp;&#65;&#x42;&nbsp;&unknown;" << 20 << "<&AB &unknown;";
        QTest::newRow("white space run together") << " a \n\t b " << 10 << "a b";
        // A < opens a tag only when what follows could be one; here a space follows, so nothing
        // after it is swallowed.
        QTest::newRow("a lone < is text") << "1 < 2" << 10 << "1 < 2";
        QTest::newRow("cut") << "abcdef" << 3 << "abc";
        const QString face = QString::fromUcs4(U"\U0001F600", 1);
        // The length counts UTF-16 units and each face takes two. The x and 19 faces make 39; a
        // twentieth would end at 41, and cutting at 40 would leave half a pair, so the result is
        // one unit short.
        QTest::newRow("cut keeps characters whole") << u'x' + face.repeated(30) << 40 << u'x' + face.repeated(19);
    }
    void textStart()
    {
        QFETCH(QString, html);
        QFETCH(int, length);
        QFETCH(QString, text);
        QCOMPARE(HtmlTextStart(html, length), text);
    }
};

// This main creates a QCoreApplication, so the tests need no display. The moc file included after
// it is needed because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(ListedFeedTest)
#include "listed_feed_test.moc"
