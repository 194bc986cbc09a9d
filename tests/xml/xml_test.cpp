// The document layer: child lists, lookups, text, encodings, hostile input
// and saving.

#include "TestServer.h"
#include "core/Error.h"
#include "xml/ParseBudget.h"
#include "xml/XmlDocument.h"
#include "xml/XmlParse.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>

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
    }
    void childList()
    {
        QFETCH(QByteArray, xml);
        QFETCH(QString, children);
        QCOMPARE(ChildNames(RootOf(xml)), children);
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
        const XmlNode root = RootOf(xml);
        if (text == QLatin1String("<error>"))
            QVERIFY_THROWS_EXCEPTION(Error, ChildText(root, name));
        else
            QCOMPARE(ChildText(root, name), text);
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
        // A node of the program's own tree takes 24 bytes: it takes some
        // 400 000 empty ones to pass 4 MiB.
        QTest::newRow("elements") << repeated("<a/>", 400'000) << true;
        QTest::newRow("comments") << repeated("<!---->", 400'000) << true;
        QTest::newRow("processing instructions") << repeated("<?p?>", 400'000) << true;
        QTest::newRow("text between elements") << repeated("<a/>t", 100'000) << true;
        QTest::newRow("cdata sections") << repeated("<![CDATA[c]]><a/>", 100'000) << true;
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
