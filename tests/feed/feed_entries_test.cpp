// The entries a feed lists as the read state knows them: their keys, and
// where reading them stops.

#include "core/Error.h"
#include "feed/FeedEntries.h"
#include "xml/XmlParse.h"

#include <QtTest>

using namespace Tovrel;

namespace {

FeedEntries Read(const QByteArray &xml)
{
    return ReadFeedEntries(ParseXml(xml, QStringLiteral("feed.xml")));
}

QByteArray Feed(const QByteArray &items)
{
    return "<rss><channel><title>t</title>" + items + "</channel></rss>";
}

} // namespace

class FeedEntriesTest : public QObject {
    Q_OBJECT

private slots:
    void keys_data()
    {
        QTest::addColumn<QByteArray>("item");
        QTest::addColumn<QString>("key");
        QTest::newRow("guid first") << QByteArray("<item><guid>g</guid><link>l</link><title>t</title></item>") << "g";
        QTest::newRow("then link") << QByteArray("<item><link>l</link><title>t</title></item>") << "l";
        QTest::newRow("then title and date")
            << QByteArray("<item><title>t</title><pubDate>d</pubDate></item>") << QStringLiteral("t\u001Fd");
        QTest::newRow("a guid holding markup counts as none")
            << QByteArray("<item><guid>g<b/></guid><link>l</link></item>") << "l";
        QTest::newRow("nothing at all") << QByteArray("<item/>") << QStringLiteral("\u001F");
    }
    void keys()
    {
        QFETCH(QByteArray, item);
        QFETCH(QString, key);
        const FeedEntries entries = Read(Feed(item));
        QCOMPARE(entries.root, FeedEntries::Root::Rss);
        QCOMPARE(entries.entries.size(), 1);
        QCOMPARE(entries.entries[0].key, key);
    }

    void roots_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<FeedEntries::Root>("root");
        QTest::newRow("rss") << Feed({}) << FeedEntries::Root::Rss;
        QTest::newRow("permission denied")
            << QByteArray("<e>对不起，您无权访问该用户的日志</e>") << FeedEntries::Root::PermissionDenied;
        QTest::newRow("other") << QByteArray("<RSS/>") << FeedEntries::Root::Other;
    }
    void roots()
    {
        QFETCH(QByteArray, xml);
        QFETCH(FeedEntries::Root, root);
        QCOMPARE(Read(xml).root, root);
    }

    // As the entry list does: every node after the first item counts, and a
    // title that is not plain text ends the reading.
    void readingFollowsTheListing()
    {
        const FeedEntries entries = Read(Feed("<x/><item><title>a</title></item><other><title>b</title></other>"
                                              "<item><title>c<b/></title></item><item><title>d</title></item>"));
        QCOMPARE(entries.entries.size(), 2);
        QCOMPARE(entries.entries[1].title, QStringLiteral("b"));
        QVERIFY(entries.failure);
    }

    // What a listing keeps is bounded whatever the document: past
    // kMaxFeedEntries the reading stops, the entries before kept, and says
    // the feed is too large. An entity of a thousand entries, referred to
    // again and again, makes millions from a few kilobytes.
    void entriesPastTheMostAreCut_data()
    {
        QTest::addColumn<int>("references");
        QTest::addColumn<QByteArray>("after");
        QTest::addColumn<bool>("cut");
        QTest::newRow("as many as are kept") << 200 << QByteArray() << false;
        QTest::newRow("one more") << 200 << QByteArray("<item/>") << true;
        QTest::newRow("a million more") << 1300 << QByteArray() << true;
    }
    void entriesPastTheMostAreCut()
    {
        QFETCH(int, references);
        QFETCH(QByteArray, after);
        QFETCH(bool, cut);
        QCOMPARE(kMaxFeedEntries, 200'000);
        const FeedEntries entries = Read("<!DOCTYPE rss [<!ENTITY e '" + QByteArray("<item/>").repeated(1000) + "'>]>"
                                         + Feed(QByteArray("&e;").repeated(references) + after));
        QCOMPARE(entries.entries.size(), kMaxFeedEntries);
        QCOMPARE(bool(entries.failure), cut);
        if (!cut)
            return;
        try {
            entries.rethrowFailure();
        } catch (const Error &error) {
            QCOMPARE(error.kind(), Error::Kind::TooLarge);
        }
    }
};

QTEST_GUILESS_MAIN(FeedEntriesTest)
#include "feed_entries_test.moc"
