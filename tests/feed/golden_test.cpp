// Golden files: each feed in tests/data/feeds/ beside an .expected dump of
// what listing it gives (root, caption, lines, the blog record, the error it
// ends on) and what displaying each line shows. The feeds in
// tests/data/address-feeds/ are read as feeds by address first
// (AsListedFeed), their dumps add each entry's key; the pages there beside
// them dump the feeds they name (FeedLinkFinder). A new case is a new pair
// of files. TOVREL_UPDATE_GOLDEN=1 writes the dumps afresh, to be read over
// before they are committed.

#include "core/Error.h"
#include "feed/EntryDisplay.h"
#include "feed/FeedLinkFinder.h"
#include "feed/ListedFeed.h"
#include "feed/Listing.h"
#include "xml/XmlParse.h"

#include <QDir>
#include <QFile>
#include <QMetaEnum>
#include <QtTest>

using namespace Tovrel;

namespace {

const QString kFeeds = QStringLiteral(TOVREL_TEST_DATA "/feeds");
const QString kAddressFeeds = QStringLiteral(TOVREL_TEST_DATA "/address-feeds");
// Where the feeds and pages by address were fetched from, for their
// relative links.
const QUrl kAddress(QStringLiteral("https://blog.example.com/archives/feed/"));

QString ErrorLine(const Error &error)
{
    return QString::fromLatin1(QMetaEnum::fromType<Error::Kind>().valueToKey(int(error.kind()))) + QLatin1Char(' ')
        + error.details().subject;
}

// Runs a callable; the error it ends on, as a line of the dump.
template <typename Step>
QString FailureOf(Step step)
{
    try {
        step();
    } catch (const Error &error) {
        return ErrorLine(error);
    }
    return {};
}

QString Quoted(const QString &text)
{
    return QLatin1Char('"') + QString(text).replace(QLatin1Char('\n'), QLatin1String("\\n")) + QLatin1Char('"');
}

// What listing root gives; keys: each entry's key too.
QString DumpListing(const XmlNode &root, bool keys)
{
    QStringList out;
    SharedState state;
    FeedListing listing;
    const QString listingError = FailureOf([&] { listing = ListRoot(root, state, QStringLiteral("BANNER")); });
    out << QStringLiteral("root: ") + state.rootNode.NodeName();
    if (!listing.isRss || !listingError.isEmpty()) {
        QString text;
        const QString textError = FailureOf([&] { text = state.rootNode.Text(); });
        out << QStringLiteral("root text: ") + (textError.isEmpty() ? Quoted(text) : textError);
    }
    if (!listingError.isEmpty())
        out << QStringLiteral("listing error: ") + listingError;
    if (!listing.isRss)
        return out.join(QLatin1Char('\n')) + QLatin1Char('\n');

    out << QStringLiteral("caption: ") + Quoted(listing.caption);
    out << QStringLiteral("lines: %1").arg(listing.entries.titles().size());
    for (const QString &line : listing.entries.titles())
        out << QStringLiteral("  ") + Quoted(line);
    if (keys) {
        for (const FeedEntry &entry : std::as_const(listing.entries.entries))
            out << QStringLiteral("key: ") + Quoted(entry.key);
    }
    if (const QString failed = FailureOf([&] { listing.entries.rethrowFailure(); }); !failed.isEmpty())
        out << QStringLiteral("entries end on: ") + failed;
    const Tblog_class &blog = *state.currentBlog;
    out << QStringLiteral("record: title ") + Quoted(blog.title) + QStringLiteral(", link ") + Quoted(blog.link)
            + QStringLiteral(", pubDate ") + Quoted(blog.pubDate);
    out << QStringLiteral("record description: ") + Quoted(blog.description);
    for (int line = 0; line < listing.entries.titles().size(); ++line) {
        const std::optional<EntryText> entry = EntryToShow(state, line);
        if (!entry) {
            out << QStringLiteral("display %1: nothing").arg(line);
            continue;
        }
        QStringList shown;
        const QString failed = FailureOf([&] {
            shown << Quoted(entry->title()) << Quoted(entry->link()) << Quoted(entry->description())
                  << Quoted(entry->updateTime());
        });
        out << QStringLiteral("display %1: ").arg(line) + shown.join(QStringLiteral(" | "))
                + (failed.isEmpty() ? QString() : QStringLiteral(" then ") + failed);
    }
    return out.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QString Dump(const QString &path)
{
    XmlDocument document;
    if (const QString failed = FailureOf([&] { document.Load(path); }); !failed.isEmpty())
        return QStringLiteral("load error: ") + failed.section(QLatin1Char(' '), 0, 0) + QLatin1Char('\n');
    return DumpListing(document.DocumentElement(), false);
}

QByteArray Contents(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("%s cannot be read", qPrintable(path));
    return file.readAll();
}

// A feed by address: read into the listed shape, then listed.
QString DumpAddressFeed(const QString &path)
{
    XmlNode listed;
    if (const QString failed = FailureOf([&] { listed = AsListedFeed(ParseXml(Contents(path), path), kAddress); });
        !failed.isEmpty())
        return QStringLiteral("error: ") + failed.section(QLatin1Char(' '), 0, 0) + QLatin1Char('\n');
    return DumpListing(listed, true);
}

// A page: the feeds it names, given in pieces as a fetch gives them.
QString DumpPage(const QString &path)
{
    const QByteArray bytes = Contents(path);
    FeedLinkFinder finder(kAddress);
    finder.begin({});
    for (qsizetype at = 0; at < bytes.size(); at += 100)
        finder.take(QByteArrayView(bytes).sliced(at, std::min<qsizetype>(100, bytes.size() - at)));
    finder.end();
    QStringList out;
    for (const FeedLink &link : finder.links())
        out << Quoted(link.title) + QLatin1Char(' ') + link.url.toString() + QLatin1Char(' ') + link.type;
    return out.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

// Compares actual with the dump beside case in folder, or writes it there
// when asked to.
void CompareWithGolden(const QString &folder, const QString &caseFile, const QString &actual)
{
    const QString expectedPath =
        QDir(folder).filePath(caseFile.section(QLatin1Char('.'), 0, -2) + QStringLiteral(".expected"));
    QFile expectedFile(expectedPath);
    if (qEnvironmentVariableIntValue("TOVREL_UPDATE_GOLDEN")) {
        QVERIFY(expectedFile.open(QIODevice::WriteOnly));
        expectedFile.write(actual.toUtf8());
        return;
    }
    QVERIFY2(expectedFile.open(QIODevice::ReadOnly), qPrintable(expectedPath + QStringLiteral(" is missing")));
    QCOMPARE(actual, QString::fromUtf8(expectedFile.readAll()));
}

// The document bytes give, parsed as they arrive in pieces of the size given
// (0: whole), written out again (its root's name and namespace, then what
// the root holds); or the error they end on.
QByteArray ParsedInPieces(const QByteArray &bytes, qsizetype piece)
{
    DocumentParser parser(QStringLiteral("feed.xml"));
    try {
        parser.begin({});
        for (qsizetype at = 0; at < bytes.size(); at += piece ? piece : bytes.size())
            parser.take(QByteArrayView(bytes).sliced(at, std::min(piece ? piece : bytes.size(), bytes.size() - at)));
        parser.end();
    } catch (const Error &error) {
        return "error: " + ErrorLine(error).toUtf8() + ' ' + error.details().detail.toUtf8();
    }
    const XmlNode root = parser.documentElement();
    return (root.NodeName() + QLatin1Char(' ') + root.NamespaceURI() + QLatin1Char('\n') + root.InnerXml()).toUtf8();
}

} // namespace

class GoldenTest : public QObject {
    Q_OBJECT

private slots:
    void feeds_data()
    {
        QTest::addColumn<QString>("feed");
        const QStringList feeds = QDir(kFeeds).entryList({QStringLiteral("*.xml")}, QDir::Files, QDir::Name);
        QVERIFY(feeds.size() >= 10);
        for (const QString &feed : feeds)
            QTest::newRow(qPrintable(feed)) << feed;
    }
    void feeds()
    {
        QFETCH(QString, feed);
        CompareWithGolden(kFeeds, feed, Dump(QDir(kFeeds).filePath(feed)));
    }

    void addressFeeds_data()
    {
        QTest::addColumn<QString>("file");
        const QStringList files =
            QDir(kAddressFeeds).entryList({QStringLiteral("*.xml"), QStringLiteral("*.html")}, QDir::Files, QDir::Name);
        QVERIFY(!files.isEmpty());
        for (const QString &file : files)
            QTest::newRow(qPrintable(file)) << file;
    }
    void addressFeeds()
    {
        QFETCH(QString, file);
        const QString path = QDir(kAddressFeeds).filePath(file);
        CompareWithGolden(kAddressFeeds, file,
                          file.endsWith(QLatin1String(".html")) ? DumpPage(path) : DumpAddressFeed(path));
    }

    // A feed reads alike however its bytes are cut as they arrive: a byte
    // order mark, a declaration, a character or a CR LF cut in two.
    void piecesDoNotMatter_data() { feeds_data(); }
    void piecesDoNotMatter()
    {
        QFETCH(QString, feed);
        QFile file(QDir(kFeeds).filePath(feed));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        const QByteArray whole = ParsedInPieces(bytes, 0);
        for (const qsizetype piece : {1, 2, 3, 5, 255, 257})
            QCOMPARE(ParsedInPieces(bytes, piece), whole);
    }
};

QTEST_GUILESS_MAIN(GoldenTest)
#include "golden_test.moc"
