// Subscribing to a blog by address, as the user does: Ctrl+N or 订阅网址…,
// an address, a remark or none. A feed in any format is watched and listed;
// a page's feeds are found and chosen from; anything else says why.

#include "MenuDriver.h"
#include "WindowFixture.h"

#include <QTest>

using namespace Tovrel;

namespace {

// The notice aFeedIsWatchedOnce expects when an address leads to a feed already in the list.
const Box kDuplicate{"notice", QStringLiteral("此用户已存在!"), QStringLiteral("信息提示")};

// A feed of one entry. Both texts go into the XML as they are, so they must not hold a bare & or
// <. The two-argument arg() fills %1 and %2 in one pass, so a %2 inside the title would stay as
// text.
QByteArray AtomFeed(const QString &title, const QString &entry)
{
    // The entry title is escaped twice: XML turns &amp;lt;b&amp;gt; into &lt;b&gt;, and HTML turns
    // that into <b>, so 第一篇 must be listed as "第一篇 <b>".
    return (QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                           "<feed xmlns=\"http://www.w3.org/2005/Atom\" xml:base=\"/blog/\"><title>%1</title>"
                           "<entry><title type=\"html\">%2 &amp;lt;b&amp;gt;</title><link href=\"posts/1.html\"/>"
                           "<id>urn:1</id><updated>2026-12-01T08:00:00Z</updated>"
                           "<content type=\"xhtml\"><div xmlns=\"http://www.w3.org/1999/xhtml\"><p>正文</p></div>"
                           "</content></entry></feed>")
                .arg(title, entry))
        .toUtf8();
}

// Each link is a whole element, put into the head unescaped; an empty list gives a page that names
// no feed. The markup states no charset, though the bytes are UTF-8.
QByteArray Page(const QStringList &links)
{
    QByteArray page = "<!DOCTYPE html><html><head><title>博客</title>";
    for (const QString &link : links)
        page += link.toUtf8();
    return page + "</head><body><p>你好</p></body></html>";
}

struct Subscribing : WindowFixture {
    Subscribing()
    {
        // Its entries, site0 and site1, are what ListBox1 shows while no subscription is added, so
        // the rows that add nothing expect them.
        server.route("/feed", RssFeed(QStringLiteral("站点"), NumberedEntries(QStringLiteral("site"), 2)));
        server.route("/atom.xml", AtomFeed(QStringLiteral("小林的博客"), QStringLiteral("第一篇")));
        server.route("/rss.xml", RssFeed(QStringLiteral("小林的 RSS"), NumberedEntries(QStringLiteral("r"), 2)));
        server.route("/index.html",
                     Page({"<link rel=\"alternate\" type=\"application/atom+xml\" title=\"Atom\" href=\"atom.xml\">"}),
                     "text/html; charset=utf-8");
        server.route("/two.html",
                     Page({"<link rel=\"alternate\" type=\"application/atom+xml\" title=\"Atom\" href=\"/atom.xml\">",
                           "<link rel=\"alternate\" type=\"application/rss+xml\" title=\"RSS\" href=\"/rss.xml\">"}),
                     "text/html");
        server.route("/none.html", Page({}), "text/html");
    }
    QString url(const QString &target) const { return server.url(target); }
};

} // namespace

// Qt Test runs subscribing() once for each row of subscribing_data(). Each run builds its own
// Subscribing, so no list, answer or box carries over to the next.
class SubscribeTest : public QObject {
    Q_OBJECT

private slots:
    void subscribing_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("remark");
        // One answer for each time the program should ask which feed to take: an index from 0, or
        // nullopt for choosing none. An empty list means it must not ask.
        QTest::addColumn<QList<std::optional<qsizetype>>>("choices");
        QTest::addColumn<QString>("line"); // the line added, none when nothing is
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QString>("notice"); // a notice's text, or an error's kind
        const QStringList atomEntries{QStringLiteral("第一篇 <b>")};
        const QStringList rssEntries{"r0", "r1"};
        const QList<std::optional<qsizetype>> none;
        QTest::newRow("an Atom feed, under its title") << "/atom.xml"
                                                       << "" << none << "小林的博客(127.0.0.1)" << atomEntries << "";
        QTest::newRow("an RSS feed, under the remark") << "/rss.xml"
                                                       << "老林" << none << "老林(127.0.0.1)" << rssEntries << "";
        QTest::newRow("a page naming one feed") << "/index.html"
                                                << "" << none << "小林的博客(127.0.0.1)" << atomEntries << "";
        QTest::newRow("a page naming two, the second chosen")
            << "/two.html"
            << "" << QList<std::optional<qsizetype>>{1} << "小林的 RSS(127.0.0.1)" << rssEntries << "";
        // Declining the choice is no failure: nothing is added and no box appears.
        QTest::newRow("a page naming two, none chosen")
            << "/two.html"
            << "" << QList<std::optional<qsizetype>>{std::nullopt} << "" << QStringList{"site0", "site1"} << "";
        QTest::newRow("a page naming none") << "/none.html"
                                            << "" << none << "" << QStringList{"site0", "site1"} << "names no feed";
        QTest::newRow("no such page") << "/missing"
                                      << "" << none << "" << QStringList{"site0", "site1"} << "HttpStatus";
        QTest::newRow("not a web address") << "ftp://example.com/feed"
                                           << "" << none << "" << QStringList{"site0", "site1"} << "http://";
    }
    void subscribing()
    {
        QFETCH(QString, address);
        QFETCH(QString, remark);
        QFETCH(QList<std::optional<qsizetype>>, choices);
        QFETCH(QString, line);
        QFETCH(QStringList, entries);
        QFETCH(QString, notice);
        Subscribing f;
        f.desktop.subscriptionAnswers << Subscription{address.startsWith(u'/') ? f.url(address) : address, remark};
        f.desktop.choiceAnswers = choices;
        TForm1 &form = f.open();
        // focusWidget() is null until a window of the program is active, and the key would have no
        // target.
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_N, Qt::ControlModifier);

        // Nothing waits here, so the subscription, downloads included, must be complete when
        // keyClick returns.
        QCOMPARE(f.desktop.choicesAsked.size(), choices.size());
        if (!choices.isEmpty())
            QCOMPARE(f.desktop.choicesAsked[0],
                     (QStringList{"Atom — " + f.url("/atom.xml"), "RSS — " + f.url("/rss.xml")}));
        QCOMPARE(form.ListBox2->lines(), line.isEmpty() ? QStringList() : QStringList{line});
        QCOMPARE(form.ListBox1->lines(), entries);
        if (notice.isEmpty()) {
            QCOMPARE(f.desktop.boxes, QList<Box>());
        } else {
            QCOMPARE(f.desktop.boxes.size(), 1);
            // An error must match by the exact name of its kind, such as HttpStatus; a plain
            // notice only has to contain the expected text. errorsShown is read only when the box
            // is an error.
            const bool error = f.desktop.boxes[0].kind == QLatin1String("error");
            QVERIFY2(error
                         ? QMetaEnum::fromType<Error::Kind>().valueToKey(int(f.desktop.errorsShown[0].kind())) == notice
                         : f.desktop.boxes[0].text.contains(notice),
                     qPrintable(f.desktop.boxes[0].text));
        }
        // The file must gain a feed exactly when the list gained a line, so a refused or declined
        // subscription leaves no trace in it.
        const QByteArray saved = f.workspace.read("list.xml");
        QCOMPARE(saved.contains("<feed>"), !line.isEmpty());
    }

    // One feed by one address, however it is written; and a line of a feed
    // is opened, checked and kept as a user's is.
    void aFeedIsWatchedOnce()
    {
        Subscribing f;
        // The same feed spelled differently: the scheme in capitals and a fragment at the end.
        // Neither these nor a new remark may make it a second feed.
        const QString shouted =
            f.url("/atom.xml").replace(QLatin1String("http://"), QLatin1String("HTTP://")) + QStringLiteral("#top");
        f.desktop.subscriptionAnswers << Subscription{f.url("/atom.xml"), QString()}
                                      << Subscription{shouted, QStringLiteral("again")};
        TForm1 &form = f.open();
        // Each round takes one queued answer. ListBox2 is empty in the first, so the menu has to
        // open without a line under the pointer.
        for (int time = 0; time < 2; ++time)
            UseMenu([&form] { RightClick(form.ListBox2, LineCentre(form.ListBox2, -1)); }, QStringLiteral("订阅网址…"));
        // Exactly one box: the first round passes silently and the second is refused. The line
        // keeps the feed's title, not the remark "again".
        QCOMPARE(f.desktop.boxes, QList<Box>{kDuplicate});
        QCOMPARE(form.ListBox2->lines(), QStringList{QStringLiteral("小林的博客(127.0.0.1)")});

        // A new start lists it again from the file, and a click opens it.
        form.close();
        // The reference form must not be used after this. The workspace and the server belong to f
        // and stay, so the next form reads the list.xml saved by the first.
        f.form.reset();
        TForm1 &again = f.open();
        QCOMPARE(again.ListBox2->lines(), QStringList{QStringLiteral("小林的博客(127.0.0.1)")});
        ClickLine(again.ListBox2, 0);
        QCOMPARE(again.ListBox1->lines(), QStringList{QStringLiteral("第一篇 <b>")});
        ClickLine(again.ListBox1, 0);
        // The entry's link is posts/1.html and the feed's xml:base is /blog/, so the address is
        // /blog/posts/1.html; resolved against /atom.xml alone it would be /posts/1.html.
        QCOMPARE(again.Label3->caption(), f.url("/blog/posts/1.html"));
    }
};

TOVREL_WINDOW_TEST_MAIN(SubscribeTest)
#include "subscribe_test.moc"
