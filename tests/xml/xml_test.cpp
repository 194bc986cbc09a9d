// The document layer: child lists, lookups, text, encodings, hostile input
// and saving.

#include "TestServer.h"
#include "core/Error.h"
#include "xml/ParseBudget.h"
#include "xml/XmlBuilder.h"
#include "xml/XmlDocument.h"
#include "xml/XmlParse.h"

#include <QDir>
#include <QFile>
#include <QSemaphore>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <thread>

using namespace Tovrel;

namespace {

XmlNode RootOf(const QByteArray &xml)
{
    return ParseXml(xml, QStringLiteral("test.xml"));
}

// The same document as the watch list is read, to be changed.
XmlNode EditableRootOf(const QByteArray &xml)
{
    static std::shared_ptr<xmlDoc> keep;
    keep = ParseEditableXml(xml, QStringLiteral("test.xml"));
    return XmlNode(keep, xmlDocGetRootElement(keep.get()));
}

// Every node below node, in order, with its namespace and, unless an
// element, its text.
QString Written(const XmlNode &node)
{
    QString out = node.NodeName() + QLatin1Char('{') + node.NamespaceURI() + QLatin1Char('}');
    if (!node.IsElement())
        out += QLatin1Char('=') + node.Text();
    out += QLatin1Char('(');
    for (XmlNode child = node.FirstChild(); child; child = child.NextSibling())
        out += Written(child);
    return out + QLatin1Char(')');
}

QString ChildNames(const XmlNode &node)
{
    QStringList names;
    for (XmlNode child = node.FirstChild(); child; child = child.NextSibling())
        names << child.NodeName();
    return names.join(QLatin1Char(','));
}

QByteArray Encoded(const QString &text, QStringConverter::Encoding encoding, QStringEncoder::Flags flags = {})
{
    QStringEncoder encoder(encoding, flags);
    return encoder(text);
}

QByteArray Gb18030(const QString &text)
{
    QStringEncoder encoder("GB18030");
    return encoder(text);
}

} // namespace

class XmlTest : public QObject {
    Q_OBJECT

private slots:
    void childList_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QString>("children");
        QTest::newRow("whitespace between elements") << QByteArray("<r>\n  <a/>\n\t<b/>  </r>") << "a,b";
        QTest::newRow("text between elements") << QByteArray("<r><a/> x <b/></r>") << "a,#text,b";
        QTest::newRow("cdata comment pi")
            << QByteArray("<r> <![CDATA[ ]]> <!--c--> <?pi x?> </r>") << "#cdata-section,#comment,pi";
        QTest::newRow("prefixes") << QByteArray("<r xmlns:p='u'><p:a/><b/></r>") << "p:a,b";
        QTest::newRow("default namespace") << QByteArray("<r xmlns='u'><a/></r>") << "a";
        QTest::newRow("empty root") << QByteArray("<r/>") << "";
        // Blank text dropped between two sections leaves them side by side,
        // as one section: a saved copy reads back as one.
        QTest::newRow("blank text between cdata sections")
            << QByteArray("<r>t<![CDATA[a]]> <![CDATA[b]]></r>") << "#text,#cdata-section";
        QTest::newRow("cdata, blank, cdata, blank")
            << QByteArray("<r><![CDATA[a]]>\n<![CDATA[b]]>\n</r>") << "#cdata-section";
        QTest::newRow("text, comment, text") << QByteArray("<r>a<!--c-->b</r>") << "#text,#comment,#text";
        QTest::newRow("blank text around a comment") << QByteArray("<r><a/> <!--c--> <b/></r>") << "a,#comment,b";
        QTest::newRow("entity of blanks between elements")
            << QByteArray("<!DOCTYPE r [<!ENTITY s ' &#9;'>]><r><a/>&s;<b/>&s;</r>") << "a,b";
        QTest::newRow("entity of blanks between cdata sections")
            << QByteArray("<!DOCTYPE r [<!ENTITY s ' '>]><r><![CDATA[a]]>&s;<![CDATA[b]]></r>") << "#cdata-section";
        QTest::newRow("entity of elements")
            << QByteArray("<!DOCTYPE r [<!ENTITY e '<a/> <b/>'>]><r>&e;&e;</r>") << "a,b,a,b";
        QTest::newRow("undeclared entity, the DTD elsewhere")
            << QByteArray("<!DOCTYPE r SYSTEM 'r.dtd'><r>a&nbsp;b</r>") << "#text,nbsp,#text";
    }
    // Both kinds of document, the program's own and libxml2's, hold the
    // same children.
    void childList()
    {
        QFETCH(QByteArray, xml);
        QFETCH(QString, children);
        QCOMPARE(ChildNames(RootOf(xml)), children);
        QCOMPARE(ChildNames(EditableRootOf(xml)), children);
    }

    // Only elements have children: a text, a comment or an instruction finds
    // none, whatever it holds or where its text is kept.
    void otherNodesHaveNoChildren()
    {
        const QByteArray xml = "<r><a>x</a><!--yz--><b><c>d</c>e<?p q?></b><![CDATA[f]]>g<a>h</a></r>";
        const QStringList names{"r", "a", "b", "c"};
        int others = 0;
        const std::function<void(const XmlNode &)> visit = [&](const XmlNode &node) {
            for (XmlNode child = node.FirstChild(); child; child = child.NextSibling()) {
                if (child.IsElement()) {
                    visit(child);
                    continue;
                }
                ++others;
                QVERIFY(!child.FirstChild());
                for (const QString &name : names)
                    QVERIFY2(!FindChild(child, name), qPrintable(child.NodeName() + " found " + name));
            }
        };
        visit(RootOf(xml));
        QCOMPARE(others, 8);
    }

    void childAtIndex()
    {
        const XmlNode root = RootOf("<r><a/><!--c--><b/></r>");
        QCOMPARE(root.ChildAt(2).NodeName(), QStringLiteral("b"));
        QVERIFY_THROWS_EXCEPTION(Error, root.ChildAt(3));
        QVERIFY_THROWS_EXCEPTION(Error, root.ChildAt(-1));
    }

    void childText_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text"); // "<error>" when reading must fail
        QTest::newRow("plain") << QByteArray("<r><t>a &amp; b</t></r>") << "t"
                               << "a & b";
        QTest::newRow("cdata") << QByteArray("<r><t><![CDATA[<b>x</b>]]></t></r>") << "t"
                               << "<b>x</b>";
        QTest::newRow("missing") << QByteArray("<r><u>a</u></r>") << "t"
                                 << "";
        QTest::newRow("empty") << QByteArray("<r><t/></r>") << "t"
                               << "";
        QTest::newRow("blank") << QByteArray("<r><t>  </t></r>") << "t"
                               << "";
        QTest::newRow("case sensitive") << QByteArray("<r><Title>a</Title></r>") << "title"
                                        << "";
        QTest::newRow("first of two") << QByteArray("<r><t>1</t><t>2</t></r>") << "t"
                                      << "1";
        QTest::newRow("qualified name wins") << QByteArray("<r><x:t xmlns:x='u'>q</x:t><t>p</t></r>") << "t"
                                             << "p";
        QTest::newRow("local name fallback") << QByteArray("<r><x:t xmlns:x='u'>q</x:t></r>") << "t"
                                             << "q";
        QTest::newRow("by qualified name") << QByteArray("<r xmlns:x='u'><t>p</t><x:t>q</x:t></r>") << "x:t"
                                           << "q";
        QTest::newRow("namespace must match") << QByteArray("<r xmlns='U'><t xmlns='V'>a</t><t>b</t></r>") << "t"
                                              << "b";
        QTest::newRow("namespace case") << QByteArray("<r xmlns='http://A/'><t xmlns='http://a/'>a</t></r>") << "t"
                                        << "a";
        QTest::newRow("no namespace on parent") << QByteArray("<r><t xmlns='V'>a</t></r>") << "t"
                                                << "a";
        QTest::newRow("internal entity") << QByteArray("<!DOCTYPE r [<!ENTITY e 'ent'>]><r><t>&e;</t></r>") << "t"
                                         << "ent";
        QTest::newRow("entity beside text and cdata")
            << QByteArray("<!DOCTYPE r [<!ENTITY e 'ent'>]><r><t><![CDATA[a]]> &e;</t></r>") << "t"
            << "<error>";
        // libxml2 builds an entity's elements apart: a namespace declared
        // outside the entity is not theirs.
        QTest::newRow("entity's element, namespace declared outside")
            << QByteArray("<!DOCTYPE r [<!ENTITY e '<t>in</t>'>]><r xmlns='U'>&e;<t>out</t></r>") << "t"
            << "out";
        QTest::newRow("leading U+FEFF, a character")
            << QByteArray("<r><t>&#xFEFF;&#xFEFF;a</t></r>") << "t" << QStringLiteral("\uFEFF\uFEFFa");
        QTest::newRow("markup inside") << QByteArray("<r><t>a<b/></t></r>") << "t"
                                       << "<error>";
        QTest::newRow("text and cdata") << QByteArray("<r><t>a<![CDATA[b]]></t></r>") << "t"
                                        << "<error>";
        QTest::newRow("comment inside") << QByteArray("<r><t><!--c--></t></r>") << "t"
                                        << "<error>";
    }
    void childText()
    {
        QFETCH(QByteArray, xml);
        QFETCH(QString, name);
        QFETCH(QString, text);
        for (const XmlNode &root : {RootOf(xml), EditableRootOf(xml)}) {
            if (text == QLatin1String("<error>"))
                QVERIFY_THROWS_EXCEPTION(Error, ChildText(root, name));
            else
                QCOMPARE(ChildText(root, name), text);
        }
    }

    void attributes()
    {
        const XmlNode root = RootOf("<r a='1 &amp; &#10;2' x:a='3' xmlns:x='u' b=''><!--c--></r>");
        QCOMPARE(root.Attribute(QStringLiteral("a")), QStringLiteral("1 & \n2"));
        QCOMPARE(root.Attribute(QStringLiteral("b")), QString());
        QCOMPARE(root.Attribute(QStringLiteral("missing")), QString());
        QCOMPARE(root.FirstChild().Attribute(QStringLiteral("a")), QString()); // a comment has none
    }

    // What is in memory after a load is what loading a saved copy gives.
    void aSavedCopyReadsBackAsLoaded_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QString>("children");
        QTest::addColumn<QString>("lastText");
        QTest::newRow("blank text between empty cdata sections")
            << QByteArray("<l>t<![CDATA[]]> <![CDATA[]]></l>") << "#text,#cdata-section"
            << "";
        QTest::newRow("blank text between cdata sections")
            << QByteArray("<l>t<![CDATA[a]]>\n<![CDATA[b]]> <![CDATA[c]]></l>") << "#text,#cdata-section"
            << "abc";
        QTest::newRow("blank entity between texts")
            << QByteArray("<!DOCTYPE l [<!ENTITY s ' '>]><l><x/>a&s;b</l>") << "x,#text"
            << "a b";
    }
    void aSavedCopyReadsBackAsLoaded()
    {
        QFETCH(QByteArray, xml);
        QFETCH(QString, children);
        QFETCH(QString, lastText);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("list.xml"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(xml) == xml.size());
        file.close();

        XmlDocument loaded;
        loaded.Open(path);
        loaded.Save();
        XmlDocument reloaded;
        reloaded.Open(path);
        for (const XmlDocument *document : {&loaded, &reloaded}) {
            const XmlNode root = document->DocumentElement();
            QCOMPARE(ChildNames(root), children);
            XmlNode last = root.FirstChild();
            while (last.NextSibling())
                last = last.NextSibling();
            QCOMPARE(last.Text(), lastText);
        }
    }

    void setChildTextAppendsOrReplaces()
    {
        XmlNode root = EditableRootOf("<p:r xmlns:p='u'><p:a>old<b/></p:a></p:r>");
        SetChildText(root, QStringLiteral("a"), QStringLiteral("new <&>"));
        SetChildText(root, QStringLiteral("n"), QStringLiteral("added"));
        QCOMPARE(ChildNames(root), QStringLiteral("p:a,p:n"));
        QCOMPARE(ChildText(root, QStringLiteral("a")), QStringLiteral("new <&>"));
        QCOMPARE(root.ChildAt(1).NamespaceURI(), QStringLiteral("u"));
        QCOMPARE(ChildText(root, QStringLiteral("n")), QStringLiteral("added"));
    }

    void saveAndOpenRoundTrip()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("list.xml"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("<?xml version='1.0' encoding='gb2312'?>\n<list>\n  <!-- mine -->\n</list>\n");
        file.close();

        XmlDocument document;
        document.Open(path);
        XmlNode entry = document.DocumentElement().AddChild(QStringLiteral("qq"));
        SetChildText(entry, QStringLiteral("Name"), QStringLiteral("小明 & co"));
        document.Save();

        XmlDocument reread;
        reread.Open(path);
        const XmlNode root = reread.DocumentElement();
        QCOMPARE(ChildNames(root), QStringLiteral("#comment,qq"));
        QCOMPARE(ChildText(root.ChildAt(1), QStringLiteral("Name")), QStringLiteral("小明 & co"));
    }

    void encodings_data()
    {
        const QString text = QStringLiteral("中文喆镕"); // the last two are in GBK, not GB2312
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QString>("expected");
        QTest::newRow("gb2312 label, gbk characters") << "<?xml version='1.0' encoding='gb2312'?><r><t>" + Gb18030(text)
                + "</t></r>" << QByteArray("text/xml") << text;
        QTest::newRow("gbk label") << "<?xml version='1.0' encoding='GBK'?><r><t>" + Gb18030(text) + "</t></r>"
                                   << QByteArray("text/xml") << text;
        QTest::newRow("utf-16 with bom") << Encoded(QStringLiteral("<?xml version='1.0' encoding='UTF-16'?><r><t>")
                                                        + text + QStringLiteral("</t></r>"),
                                                    QStringConverter::Utf16LE, QStringEncoder::Flag::WriteBom)
                                         << QByteArray("text/xml") << text;
        QTest::newRow("charset only in header")
            << "<r><t>" + Gb18030(text) + "</t></r>" << QByteArray("text/xml; charset=gbk") << text;
        QTest::newRow("declaration beats header")
            << "<?xml version='1.0' encoding='utf-8'?><r><t>" + text.toUtf8() + "</t></r>"
            << QByteArray("text/xml; charset=gbk") << text;
        QTest::newRow("utf-8 by default") << "<r><t>" + text.toUtf8() + "</t></r>" << QByteArray("text/xml") << text;
        // Long enough to reach the parser in several reads, so characters
        // fall across the reads' edges.
        const QString longText = QStringLiteral("一二三四五六七八九十喆").repeated(3000);
        QTest::newRow("long gb2312") << "<?xml version='1.0' encoding='gb2312'?><r><t>" + Gb18030(longText) + "</t></r>"
                                     << QByteArray("text/xml") << longText;
        QTest::newRow("long, charset in header")
            << "<r><t>" + Gb18030(longText) + "</t></r>" << QByteArray("text/xml; charset=gb2312") << longText;
        QTest::newRow("long utf-8") << "<r><t>" + longText.toUtf8() + "</t></r>" << QByteArray("text/xml") << longText;
        // A byte order mark says what the bytes are, whatever is declared.
        const QString latin1Declared =
            QStringLiteral("<?xml version='1.0' encoding='ISO-8859-1'?><r><t>") + text + QStringLiteral("</t></r>");
        QTest::newRow("utf-8 mark, latin-1 declared")
            << "\xEF\xBB\xBF" + latin1Declared.toUtf8() << QByteArray("text/xml") << text;
        QTest::newRow("utf-8 mark, gb2312 declared")
            << "\xEF\xBB\xBF<?xml version='1.0' encoding='gb2312'?><r><t>" + text.toUtf8() + "</t></r>"
            << QByteArray("text/xml; charset=gb2312") << text;
        QTest::newRow("utf-16le mark, latin-1 declared")
            << Encoded(latin1Declared, QStringConverter::Utf16LE, QStringEncoder::Flag::WriteBom)
            << QByteArray("text/xml") << text;
        QTest::newRow("utf-16be mark, latin-1 declared")
            << Encoded(latin1Declared, QStringConverter::Utf16BE, QStringEncoder::Flag::WriteBom)
            << QByteArray("text/xml") << text;
        const QString utf32Document = QStringLiteral("<?xml version='1.0' encoding='UTF-32'?><r><t>") + text
            + QStringLiteral("\U0001F600</t></r>");
        QTest::newRow("utf-32le with mark")
            << Encoded(utf32Document, QStringConverter::Utf32LE, QStringEncoder::Flag::WriteBom)
            << QByteArray("text/xml") << text + QStringLiteral("\U0001F600");
        QTest::newRow("utf-32be with mark")
            << Encoded(utf32Document, QStringConverter::Utf32BE, QStringEncoder::Flag::WriteBom)
            << QByteArray("text/xml") << text + QStringLiteral("\U0001F600");
        // "UTF-16" alone does not say which byte comes first.
        const QString utf16Document =
            QStringLiteral("<?xml version='1.0' encoding='UTF-16'?><r><t>") + text + QStringLiteral("</t></r>");
        QTest::newRow("utf-16 label, big-endian without mark")
            << Encoded(utf16Document, QStringConverter::Utf16BE) << QByteArray("text/xml; charset=utf-16") << text;
        QTest::newRow("utf-16 label, little-endian without mark")
            << Encoded(utf16Document, QStringConverter::Utf16LE) << QByteArray("text/xml; charset=utf-16") << text;
        QTest::newRow("big-endian utf-16 without mark or declaration")
            << Encoded(QStringLiteral("<r><t>") + text + QStringLiteral("</t></r>"), QStringConverter::Utf16BE)
            << QByteArray("text/xml") << text;
    }
    void encodings()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, contentType);
        QFETCH(QString, expected);
        TestServer server;
        server.route(QStringLiteral("/doc"), bytes, contentType);
        XmlDocument document;
        document.Load(server.url(QStringLiteral("/doc")));
        QCOMPARE(ChildText(document.DocumentElement(), QStringLiteral("t")), expected);
    }

    void externalEntitiesAreNeverRead()
    {
        QTemporaryDir dir;
        const QString secret = dir.filePath(QStringLiteral("secret.txt"));
        QFile file(secret);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("SECRET-MARKER");
        file.close();
        const QByteArray url = QUrl::fromLocalFile(secret).toEncoded();
        const QList<QByteArray> documents = {
            "<!DOCTYPE r [<!ENTITY x SYSTEM '" + url + "'>]><r><t>&x;</t></r>",
            "<!DOCTYPE r [<!ENTITY % p SYSTEM '" + url + "'> %p;]><r><t>a</t></r>",
            "<!DOCTYPE r SYSTEM '" + url + "'><r><t>a</t></r>",
        };
        for (const QByteArray &xml : documents) {
            try {
                const XmlNode root = RootOf(xml);
                QVERIFY(!ChildText(root, QStringLiteral("t")).contains(QLatin1String("SECRET")));
            } catch (const Error &) {
                // Refusing the document outright is just as good.
            }
        }
        QVERIFY(file.open(QIODevice::ReadOnly)); // still there, and never part of a document
    }

    void entityBlowUpsAreRefusedQuickly_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QByteArray laughs = "<!DOCTYPE r [<!ENTITY l0 'lol'>";
        for (int i = 1; i <= 9; ++i)
            laughs += "<!ENTITY l" + QByteArray::number(i) + " '"
                + QByteArray("&l" + QByteArray::number(i - 1) + ";").repeated(10) + "'>";
        laughs += "]><r><t>&l9;</t></r>";
        QTest::newRow("billion laughs") << laughs;
        const QByteArray quadratic = "<!DOCTYPE r [<!ENTITY a '" + QByteArray(50000, 'a') + "'>]><r><t>"
            + QByteArray("&a;").repeated(20000) + "</t></r>";
        QTest::newRow("quadratic blow-up") << quadratic;
    }
    // Refused for what its entities do, while they are being expanded, not
    // after the expansion has filled memory.
    void entityBlowUpsAreRefusedQuickly()
    {
        QFETCH(QByteArray, xml);
        try {
            ParseXml(xml, QStringLiteral("bomb.xml"));
            QFAIL("the document was loaded");
        } catch (const Error &error) {
            QVERIFY2(error.details().detail.contains(QLatin1String("entit")), qPrintable(error.message()));
        }
    }

    // Whatever a document is made of, its parse stops once libxml2 has
    // allocated more than the budget: one rule for every kind of node. The
    // table uses a budget of 4 MiB, so that its documents stay small.
    void treeMemoryIsBounded_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<bool>("refused");
        const auto repeated = [](const QByteArray &piece, int times) { return "<r>" + piece.repeated(times) + "</r>"; };
        // A node of the program's own tree takes 16 bytes: it takes some
        // 270 000 empty ones to pass 4 MiB.
        QTest::newRow("elements") << repeated("<a/>", 400'000) << true;
        QTest::newRow("comments") << repeated("<!---->", 400'000) << true;
        QTest::newRow("processing instructions") << repeated("<?p?>", 400'000) << true;
        QTest::newRow("text between elements") << repeated("<a/>t", 150'000) << true;
        QTest::newRow("cdata sections") << repeated("<![CDATA[c]]><a/>", 150'000) << true;
        QByteArray attributes = "<r";
        for (int i = 0; i < 60'000; ++i)
            attributes += " a" + QByteArray::number(i) + "=''";
        QTest::newRow("attributes") << attributes + "/>" << true;
        QByteArray namespaces = "<r";
        for (int i = 0; i < 60'000; ++i)
            namespaces += " xmlns:n" + QByteArray::number(i) + "='u'";
        QTest::newRow("namespace declarations") << namespaces + "/>" << true;
        const QByteArray entries = "<!DOCTYPE r [<!ENTITY e '" + QByteArray("<item/>").repeated(1000) + "'>]><r>";
        QTest::newRow("entity of 1000 elements, 11 KB") << entries + QByteArray("&e;").repeated(1300) + "</r>" << true;
        QTest::newRow("entity of 1000 elements, 10 times")
            << entries + QByteArray("&e;").repeated(10) + "</r>" << false;
        QTest::newRow("a document within the budget") << repeated("<a>text</a>", 5'000) << false;
    }
    void treeMemoryIsBounded()
    {
        QFETCH(QByteArray, xml);
        QFETCH(bool, refused);
        DocumentParser parser(QStringLiteral("feed.xml"), 4 * 1024 * 1024);
        try {
            parser.begin({});
            parser.take(xml);
            parser.end();
            QVERIFY2(!refused, "loaded");
            QVERIFY(parser.documentElement());
        } catch (const Error &error) {
            QVERIFY2(refused, qPrintable(error.message()));
            QVERIFY2(error.kind() == Error::Kind::TooLarge, qPrintable(error.message()));
            QCOMPARE(error.details().subject, QStringLiteral("feed.xml"));
        }
    }

    // libxml2 parses a start tag in one go, in a time that grows with the
    // square of its attributes: a tag that grows past 64 KiB before its ">"
    // ends the document at once, whatever the budget.
    void longStartTags_data()
    {
        QTest::addColumn<int>("attributes");
        QTest::addColumn<bool>("refused");
        QTest::newRow("a hundred attributes") << 100 << false;
        QTest::newRow("seventy thousand attributes") << 70'000 << true;
    }
    void longStartTags()
    {
        QFETCH(int, attributes);
        QFETCH(bool, refused);
        QByteArray tag = "<r";
        for (int i = 0; i < attributes; ++i)
            tag += " a" + QByteArray::number(i) + "=''";
        try {
            ParseXml(tag + "/>", QStringLiteral("feed.xml"));
            QVERIFY(!refused);
        } catch (const Error &error) {
            QVERIFY2(refused, qPrintable(error.message()));
            QCOMPARE(error.kind(), Error::Kind::TooLarge);
            QCOMPARE(error.details().detail, QStringLiteral("one of its tags is longer than 64 KiB"));
        }
    }

    void malformedDocumentsNameLineAndColumn_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::newRow("mismatched tag") << QByteArray("<r>\n<a></b>\n</r>");
        QTest::newRow("truncated") << QByteArray("<rss><channel><title>x</ti");
        QTest::newRow("html") << QByteArray("<html><body><p>hi<br></body></html>");
    }
    void malformedDocumentsNameLineAndColumn()
    {
        QFETCH(QByteArray, xml);
        try {
            ParseXml(xml, QStringLiteral("list.xml"));
            QFAIL("parsed");
        } catch (const Error &error) {
            QCOMPARE(error.kind(), Error::Kind::Parse);
            QCOMPARE(error.details().subject, QStringLiteral("list.xml"));
            QVERIFY2(error.details().line > 0 && error.details().column > 0 && !error.details().detail.isEmpty(),
                     qPrintable(error.message()));
        }
    }

    void missingFileAndInactiveDocument()
    {
        QTemporaryDir dir;
        XmlDocument document;
        const QString path = dir.filePath(QStringLiteral("list.xml"));
        QVERIFY_THROWS_EXCEPTION(Error, document.Open(path));
        QVERIFY(!document.Active());
        try {
            document.DocumentElement();
            QFAIL("no error");
        } catch (const Error &error) {
            QCOMPARE(error.kind(), Error::Kind::Content);
            QVERIFY2(error.message().contains(path), qPrintable(error.message()));
        }
        QVERIFY_THROWS_EXCEPTION(Error, document.Save());
        QVERIFY(!QFile::exists(path));
    }

    // A document file is read only when it is a regular file of at most the
    // size of the largest reply: a FIFO would block for ever, /dev/zero fill
    // memory.
    void onlyRegularFilesAreRead_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<Error::Kind>("error");
        QTest::newRow("fifo") << "fifo" << Error::Kind::File;
        QTest::newRow("link to /dev/zero") << "device" << Error::Kind::File;
        QTest::newRow("directory") << "directory" << Error::Kind::File;
        QTest::newRow("larger than a reply may be") << "oversized" << Error::Kind::TooLarge;
    }
    void onlyRegularFilesAreRead()
    {
        QFETCH(QString, kind);
        QFETCH(Error::Kind, error);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("list.xml"));
        if (kind == QLatin1String("fifo")) {
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (kind == QLatin1String("device")) {
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
        } else if (kind == QLatin1String("directory")) {
            QVERIFY(QDir().mkdir(path));
        } else {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write("<list/>") == 7);
            QVERIFY(file.resize(kMaxBodyBytes + 1)); // sparse: takes no room on disk
        }
        XmlDocument document;
        try {
            document.Open(path);
            QFAIL("opened");
        } catch (const Error &caught) {
            QCOMPARE(caught.kind(), error);
            QCOMPARE(caught.details().subject, path);
            QVERIFY(!caught.details().detail.isEmpty());
        }
        QVERIFY(!document.Active());
    }

    // Text reads alike however its bytes are cut as they arrive: a run of
    // blanks, a CDATA section or an entity reference cut in two.
    void piecesDoNotChangeTheTree_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::newRow("blanks and sections")
            << QByteArray("<r>\n  <![CDATA[a]]>   \n <![CDATA[b]]> t <!--c-->  u\n</r>");
        QTest::newRow("entities") << QByteArray("<!DOCTYPE r [<!ENTITY s '  '><!ENTITY e 'x<a>y</a>'>]>"
                                                "<r>&s;&e;&s;<![CDATA[c]]>&s;&amp;&#32;</r>");
        QTest::newRow("long text") << "<r>" + QByteArray("abc ").repeated(5000) + "<b/>  </r>";
        QTest::newRow("texts their elements hold, some twice")
            << QByteArray("<r><link>u</link> <guid>u</guid><c><![CDATA[u]]></c><d a='u'>u</d><e>u<f>u</f></e>"
                          "<g><![CDATA[v]]> <![CDATA[w]]></g><h>vw</h><i/><j></j><k><!--u--></k></r>");
    }
    void piecesDoNotChangeTheTree()
    {
        QFETCH(QByteArray, xml);
        const QString whole = Written(RootOf(xml));
        for (const qsizetype piece : {1, 2, 3, 7, 300}) {
            DocumentParser parser(QStringLiteral("test.xml"));
            parser.begin({});
            for (qsizetype at = 0; at < xml.size(); at += piece)
                parser.take(QByteArrayView(xml).sliced(at, std::min(piece, xml.size() - at)));
            parser.end();
            QCOMPARE(Written(parser.documentElement()), whole);
        }
        QCOMPARE(Written(EditableRootOf(xml)), whole);
    }

    // libxml2 checks each attribute of a tag against all before it, and
    // each attribute a DTD declares for an element at every tag of it.
    void attributeCounts_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<bool>("refused");
        const auto attributes = [](int count, const QByteArray &name) {
            QByteArray list;
            for (int i = 0; i < count; ++i)
                list += ' ' + name + QByteArray::number(i) + "=''";
            return list;
        };
        QTest::newRow("256 attributes") << "<r" + attributes(256, "a") + "/>" << false;
        QTest::newRow("257 attributes") << "<r><e" + attributes(257, "a") + "/></r>" << true;
        QTest::newRow("255 attributes and a namespace") << "<r xmlns:p='u'" + attributes(255, "a") + "/>" << false;
        QTest::newRow("256 attributes and a namespace") << "<r xmlns:p='u'" + attributes(256, "a") + "/>" << true;
        QByteArray declarations;
        for (int i = 0; i < 257; ++i)
            declarations += "<!ATTLIST r a" + QByteArray::number(i) + " CDATA 'x'>";
        QTest::newRow("a DTD declaring 257 attributes") << "<!DOCTYPE r [" + declarations + "]><r/>" << true;
    }
    void attributeCounts()
    {
        QFETCH(QByteArray, xml);
        QFETCH(bool, refused);
        try {
            const XmlNode root = ParseXml(xml, QStringLiteral("feed.xml"));
            QVERIFY(!refused);
            QCOMPARE(root.Attribute(QStringLiteral("a0")), QString());
        } catch (const Error &error) {
            QVERIFY2(refused, qPrintable(error.message()));
            QCOMPARE(error.kind(), Error::Kind::TooLarge);
        }
    }

    // A document whose entities make work without end from a few bytes
    // ends within the time its parse may take: libxml2 looks at an entity
    // only where it is first referred to, here after enough of the document
    // that it deems it in proportion, and the references after the first
    // are each as much work again, counted by the bytes of the reference's
    // own text, short for what it does.
    void stallingDocumentsEndInTime()
    {
        const QByteArray xml = "<!DOCTYPE r [<!ENTITY z ''><!ENTITY e0 '&z;'><!ENTITY e1 '"
            + QByteArray("&e0;").repeated(10000) + "'>]><r><!--" + QByteArray(100'000, '.') + "-->"
            + QByteArray("&e1;").repeated(5000) + "</r>";
        try {
            ParseXml(xml, QStringLiteral("feed.xml"));
            QFAIL("the document was loaded");
        } catch (const Error &error) {
            QVERIFY2(error.kind() == Error::Kind::TooLarge, qPrintable(error.message() + error.details().detail));
        }
    }

    // The fetch parses on a thread of its own and may end the parse from
    // another: the parser is made on one thread, fed on another, read on
    // the first; once interrupted, every step of it throws.
    void parsesOnAnotherThreadAndCanBeInterrupted()
    {
        const QByteArray xml = "<r>" + QByteArray("<a>t</a>").repeated(1000) + "</r>";
        DocumentParser whole(QStringLiteral("feed.xml"));
        std::thread([&] {
            whole.begin({});
            whole.take(xml);
            whole.end();
        }).join();
        QCOMPARE(whole.documentElement().ChildAt(999).Text(), QStringLiteral("t"));

        DocumentParser interrupted(QStringLiteral("feed.xml"));
        QSemaphore halfTaken, interruptSent;
        std::optional<Error::Kind> taking, ending;
        std::thread worker([&] {
            interrupted.begin({});
            interrupted.take(QByteArrayView(xml).first(xml.size() / 2));
            halfTaken.release();
            interruptSent.acquire();
            try {
                interrupted.take(QByteArrayView(xml).sliced(xml.size() / 2));
            } catch (const Error &error) {
                taking = error.kind();
            }
            try {
                interrupted.end();
            } catch (const Error &error) {
                ending = error.kind();
            }
        });
        halfTaken.acquire();
        interrupted.interrupt();
        interruptSent.release();
        worker.join();
        QCOMPARE(taking, Error::Kind::Cancelled);
        QCOMPARE(ending, Error::Kind::Cancelled);
        QVERIFY(!interrupted.documentElement());
    }

    // Parses under way at once take their memory from one budget: a parse
    // that finds the others have taken it fails as too large, and the
    // memory comes back as each parse ends.
    void parsesShareOneBudget()
    {
        const QByteArray xml = "<r>" + QByteArray("<a>t</a>").repeated(400'000) + "</r>";
        SharedParseBudget shared(12 * 1024 * 1024);
        const auto parseWhole = [&] {
            DocumentParser parser(QStringLiteral("feed.xml"), ParseBudget::kMaxBytes, &shared);
            parser.begin({});
            parser.take(xml);
            parser.end();
            return parser.documentElement();
        };
        QVERIFY(parseWhole()); // alone, it fits
        QCOMPARE(shared.spent(), 0);
        {
            DocumentParser first(QStringLiteral("first.xml"), ParseBudget::kMaxBytes, &shared);
            first.begin({});
            first.take(xml);
            QVERIFY(shared.spent() > 0);
            try {
                parseWhole();
                QFAIL("both documents fitted");
            } catch (const Error &error) {
                QCOMPARE(error.kind(), Error::Kind::TooLarge);
                QCOMPARE(error.details().subject, QStringLiteral("feed.xml"));
            }
            first.end();
            QVERIFY(first.documentElement());
        }
        QCOMPARE(shared.spent(), 0);
        QVERIFY(parseWhole());
    }

    void attributesByNamespace()
    {
        const QByteArray xml = "<r xml:base='http://b/' xmlns:a='urn:a' a:rel='x' rel='y'>"
                               "<s xmlns='urn:d' rel='z' a:rel='w'/></r>";
        for (const XmlNode &root : {RootOf(xml), EditableRootOf(xml)}) {
            const QString xmlNamespace = QStringLiteral("http://www.w3.org/XML/1998/namespace");
            QCOMPARE(root.AttributeNS(xmlNamespace, QStringLiteral("base")), QStringLiteral("http://b/"));
            QCOMPARE(root.AttributeNS(QStringLiteral("urn:a"), QStringLiteral("rel")), QStringLiteral("x"));
            QCOMPARE(root.AttributeNS(QString(), QStringLiteral("rel")), QStringLiteral("y"));
            QCOMPARE(root.Attribute(QStringLiteral("rel")), QStringLiteral("y"));
            QCOMPARE(root.AttributeNS(QStringLiteral("urn:b"), QStringLiteral("rel")), QString());
            // An unprefixed attribute is in no namespace, the default one
            // notwithstanding.
            const XmlNode child = root.FirstChild();
            QCOMPARE(child.AttributeNS(QStringLiteral("urn:d"), QStringLiteral("rel")), QString());
            QCOMPARE(child.Attribute(QStringLiteral("rel")), QStringLiteral("z"));
            QCOMPARE(child.AttributeNS(QStringLiteral("urn:a"), QStringLiteral("rel")), QStringLiteral("w"));
        }
        // A value the DTD gives is the attribute's when the tag gives none.
        const QByteArray withDefaults = "<!DOCTYPE r [<!ATTLIST r d CDATA 'dv' e CDATA 'ev'>]><r e='given'/>";
        for (const XmlNode &root : {RootOf(withDefaults), EditableRootOf(withDefaults)}) {
            QCOMPARE(root.Attribute(QStringLiteral("d")), QStringLiteral("dv"));
            QCOMPARE(root.Attribute(QStringLiteral("e")), QStringLiteral("given"));
        }
    }

    void allText()
    {
        const QByteArray xml = "<r>a<b>b<![CDATA[<c>]]></b><!--x--><?p y?>d &amp;</r>";
        for (const XmlNode &root : {RootOf(xml), EditableRootOf(xml)}) {
            QCOMPARE(root.AllText(), QStringLiteral("ab<c>d &"));
            QCOMPARE(root.ChildAt(2).AllText(), QStringLiteral("x")); // a comment gives its own
        }
    }

    // What an element holds, as markup that parses back to the same nodes:
    // escaped where XML requires it, and declaring the namespaces it uses
    // that were declared above it.
    void innerXml_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QString>("markup"); // of the root's first child
        QTest::newRow("text") << QByteArray("<r><c>a &lt; b &amp; c &gt; d \"e\"</c></r>")
                              << "a &lt; b &amp; c &gt; d \"e\"";
        QTest::newRow("xhtml content") << QByteArray(
            "<feed xmlns='http://www.w3.org/2005/Atom'><content type='xhtml'>"
            "<div xmlns='http://www.w3.org/1999/xhtml'><p class='a&amp;b'>x<br/></p></div>"
            "</content></feed>") << "<div xmlns=\"http://www.w3.org/1999/xhtml\"><p class=\"a&amp;b\">x<br/></p></div>";
        QTest::newRow("namespace from above")
            << QByteArray("<r xmlns:x='urn:x' xmlns='urn:d'><c><x:i x:a='&quot;&#10;'/><j/></c></r>")
            << "<x:i xmlns:x=\"urn:x\" x:a=\"&quot;&#10;\"/><j xmlns=\"urn:d\"/>";
        QTest::newRow("cdata holding its own end")
            << QByteArray("<r><c><![CDATA[a]]]]><![CDATA[>b]]></c></r>") << "<![CDATA[a]]]]><![CDATA[>b]]>";
        QTest::newRow("comment and processing instruction")
            << QByteArray("<r><c><!--n--><?t d?>x&#13;</c></r>") << "<!--n--><?t d?>x&#13;";
        QTest::newRow("an element without children") << QByteArray("<r><c/></r>") << "";
    }
    void innerXml()
    {
        QFETCH(QByteArray, xml);
        QFETCH(QString, markup);
        const XmlNode child = RootOf(xml).FirstChild();
        QCOMPARE(child.InnerXml(), markup);
        const auto writtenChildren = [](const XmlNode &node) {
            QString out;
            for (XmlNode each = node.FirstChild(); each; each = each.NextSibling())
                out += Written(each);
            return out;
        };
        QCOMPARE(writtenChildren(RootOf("<w>" + markup.toUtf8() + "</w>")), writtenChildren(child));
    }

    // A document built in code reads as its markup parsed would.
    void builtDocuments()
    {
        XmlBuilder builder;
        builder.startElement(QStringLiteral("rss"), {}, {{QStringLiteral("version"), {}, QStringLiteral("2.0")}});
        builder.startElement(QStringLiteral("channel"));
        builder.addText(QStringLiteral("\n  "));
        builder.startElement(QStringLiteral("title"));
        builder.addText(QStringLiteral("小明 & co"));
        builder.endElement();
        builder.startElement(QStringLiteral("atom:link"), QStringLiteral("http://www.w3.org/2005/Atom"),
                             {{QStringLiteral("href"), {}, QStringLiteral("http://a/?b&c")},
                              {QStringLiteral("xml:base"), QStringLiteral("http://www.w3.org/XML/1998/namespace"),
                               QStringLiteral("http://a/")}});
        builder.endElement();
        builder.startElement(QStringLiteral("item"));
        builder.startElement(QStringLiteral("description"));
        builder.addCdata(QStringLiteral("<p>"));
        builder.addText(QStringLiteral(" "));
        builder.addCdata(QStringLiteral("</p>"));
        builder.endElement();
        builder.endElement();
        builder.endElement();
        builder.endElement();
        const XmlNode root = builder.finish();

        QCOMPARE(root.NodeName(), QStringLiteral("rss"));
        QCOMPARE(root.Attribute(QStringLiteral("version")), QStringLiteral("2.0"));
        const XmlNode channel = root.FirstChild();
        QCOMPARE(ChildNames(channel), QStringLiteral("title,atom:link,item"));
        QCOMPARE(ChildText(channel, QStringLiteral("title")), QStringLiteral("小明 & co"));
        const XmlNode link = channel.ChildAt(1);
        QCOMPARE(link.NamespaceURI(), QStringLiteral("http://www.w3.org/2005/Atom"));
        QCOMPARE(link.AttributeNS(QStringLiteral("http://www.w3.org/XML/1998/namespace"), QStringLiteral("base")),
                 QStringLiteral("http://a/"));
        QCOMPARE(ChildText(FindChild(channel, QStringLiteral("item")), QStringLiteral("description")),
                 QStringLiteral("<p></p>"));
        const QString markup = root.InnerXml();
        QCOMPARE(Written(RootOf("<rss version='2.0'>" + markup.toUtf8() + "</rss>")), Written(root));

        XmlBuilder misused;
        QVERIFY_THROWS_EXCEPTION(Error, misused.endElement());
        QVERIFY_THROWS_EXCEPTION(Error, misused.finish());
        misused.startElement(QStringLiteral("p:r"), QStringLiteral("urn:p"));
        QVERIFY_THROWS_EXCEPTION(Error, misused.finish());
    }

    // A feed is only read: changing it is the program's fault.
    void loadedDocumentsAreNotChanged()
    {
        XmlNode root = RootOf("<r><a>t</a></r>");
        try {
            SetChildText(root, QStringLiteral("a"), QStringLiteral("u"));
            QFAIL("changed");
        } catch (const Error &error) {
            QCOMPARE(error.kind(), Error::Kind::Internal);
        }
        QVERIFY_THROWS_EXCEPTION(Error, root.AddChild(QStringLiteral("b")));
        QVERIFY_THROWS_EXCEPTION(Error, DetachedNode(root.FirstChild()));
        QCOMPARE(ChildText(root, QStringLiteral("a")), QStringLiteral("t"));
    }

    void failedSaveKeepsTheOldFile()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("home"));
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("/list.xml");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("<list/>");
        file.close();

        XmlDocument document;
        document.Open(path);
        document.DocumentElement().AddChild(QStringLiteral("qq"));
        // The folder goes away under the program: nothing can be written there.
        QVERIFY(QDir().rename(folder, folder + QStringLiteral(".moved")));
        QFile blocker(folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QVERIFY_THROWS_EXCEPTION(Error, document.Save());

        QFile old(folder + QStringLiteral(".moved/list.xml"));
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("<list/>"));
    }
};

QTEST_GUILESS_MAIN(XmlTest)
#include "xml_test.moc"
