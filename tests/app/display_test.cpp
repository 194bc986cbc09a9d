// Showing the entry behind a line of the entry list: labels, page file,
// the entry view, and what the view lets an entry body do.

#include "WindowFixture.h"
#include "feed/PageFile.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QWebEngineView>

using namespace Tovrel;

namespace {

QByteArray pageFileBytes()
{
    QFile file(PageFilePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QString shownEntry(const TForm1 &form)
{
    return form.Label2->text() + QLatin1Char('|') + form.Label3->text() + QLatin1Char('|') + form.Label5->text();
}

// Reaches the page's navigation decision, which only the engine calls.
struct NavigationProbe : QWebEnginePage {
    static bool linkClicked(QWebEnginePage *page, const QUrl &url)
    {
        return (page->*(&NavigationProbe::acceptNavigationRequest))(url, NavigationTypeLinkClicked, true);
    }
};

QString expectedEntry(const Entry &entry)
{
    return entry.title + QLatin1Char('|') + entry.link + QStringLiteral("|更新时间：") + entry.pubDate;
}

} // namespace

class DisplayTest : public QObject {
    Q_OBJECT

private slots:
    // Each line shows its own entry, however many nodes lead the channel and
    // whichever feed kind is listed.
    void linesShowTheirOwnEntries_data()
    {
        QTest::addColumn<int>("leading");
        QTest::addColumn<bool>("watchedUser");
        QTest::newRow("default feed, 9 leading") << 9 << false;
        QTest::newRow("qq zone feed, 8 leading") << 8 << true;
        QTest::newRow("default feed, 3 leading") << 3 << false;
        QTest::newRow("qq zone feed, 12 leading") << 12 << true;
    }
    void linesShowTheirOwnEntries()
    {
        QFETCH(int, leading);
        QFETCH(bool, watchedUser);
        const QList<Entry> entries = NumberedEntries(QStringLiteral("日志"), 5);
        WindowFixture f("<list><qq><Name>q</Name><num>42</num></qq></list>");
        f.server.route("/feed", RssFeed(QStringLiteral("site"), NumberedEntries(QStringLiteral("site"), 2), leading));
        f.serveUser("42", RssFeed(QStringLiteral("qq"), entries, leading));
        TForm1 &form = f.open();
        if (watchedUser) {
            ClickLine(form.ListBox2, 0);
            QCOMPARE(form.shared.sourceMode, QStringLiteral("QQ"));
        } else {
            f.server.route("/feed", RssFeed(QStringLiteral("site"), entries, leading));
            f.addUser(QString()); // lists the default feed again
            f.desktop.clear();
        }
        QCOMPARE(form.ListBox1->count(), 5);
        for (int line : {0, 2, 4}) {
            ClickLine(form.ListBox1, line);
            QCOMPARE(shownEntry(form), expectedEntry(entries[line]));
        }
        QCOMPARE(f.desktop.boxes, QList<Box>());
    }

    void failedWatchedUserLoadKeepsTheLinesOwnEntries()
    {
        const QList<Entry> entries = NumberedEntries(QStringLiteral("e"), 3);
        WindowFixture f("<list><qq><Name>gone</Name><num>7</num></qq></list>"); // uin=7 is not served: 404
        f.server.route("/feed", RssFeed(QStringLiteral("site"), entries));
        TForm1 &form = f.open();
        ClickLine(form.ListBox2, 0);
        QCOMPARE(f.desktop.errorKinds(), QList<Error::Kind>{Error::Kind::HttpStatus});
        QCOMPARE(form.shared.sourceMode, QStringLiteral("QQ"));
        ClickLine(form.ListBox1, 1);
        QCOMPARE(shownEntry(form), expectedEntry(entries[1]));
    }

    void nonItemLineShowsNothing()
    {
        const QList<Entry> entries = NumberedEntries(QStringLiteral("e"), 1);
        WindowFixture f;
        f.server.route("/feed", RssFeed(QStringLiteral("site"), entries, 9, "<other><title>x</title></other>"));
        TForm1 &form = f.open();
        ClickLine(form.ListBox1, 0);
        ClickLine(form.ListBox1, 1);
        QCOMPARE(form.ListBox1->lines(), (QStringList{"e0", "x"}));
        QCOMPARE(shownEntry(form), expectedEntry(entries[0]));
    }

    void pageFileHoldsTheBodyAsRead_data()
    {
        QTest::addColumn<QByteArray>("description"); // as it stands in the feed
        QTest::addColumn<QString>("body");
        QTest::newRow("chinese in cdata") << QByteArray("<![CDATA[<p>中文 正文</p>\r\n<img src='x.png'>]]>")
                                          << QStringLiteral("<p>中文 正文</p>\n<img src='x.png'>");
        QTest::newRow("escaped markup") << QByteArray("&lt;b&gt;粗体&lt;/b&gt; &amp; more")
                                        << QStringLiteral("<b>粗体</b> & more");
        QTest::newRow("no-break space") << QByteArray("a&#160;b") << QStringLiteral("a\u00A0b");
        QTest::newRow("empty") << QByteArray("") << QString();
    }
    void pageFileHoldsTheBodyAsRead()
    {
        QFETCH(QByteArray, description);
        QFETCH(QString, body);
        WindowFixture f;
        f.server.route("/feed",
                       "<rss><channel><title>t</title><item><title>a</title><description>" + description
                           + "</description></item></channel></rss>");
        TForm1 &form = f.open();
        ClickLine(form.ListBox1, 0);
        QCOMPARE(pageFileBytes(), body.toUtf8());
        QCOMPARE(form.WebBrowser1->url(), QUrl::fromLocalFile(PageFilePath()));
        QCOMPARE(QFileInfo(PageFilePath()).permissions() & 0x0077, QFileDevice::Permissions());
        QCOMPARE(QFileInfo(QFileInfo(PageFilePath()).path()).permissions() & 0x0077, QFileDevice::Permissions());
    }

    void selectingTheSameLineTwiceRewritesThePage()
    {
        WindowFixture f;
        f.server.route("/feed", RssFeed(QStringLiteral("t"), NumberedEntries(QStringLiteral("e"), 2)));
        TForm1 &form = f.open();
        ClickLine(form.ListBox1, 1);
        QVERIFY(QFile::remove(PageFilePath()));
        ClickLine(form.ListBox1, 1);
        QCOMPARE(pageFileBytes(), QByteArray("<p>e1 正文</p>"));
    }

    // The page file cannot be written: the title and address already show
    // the new entry, the update time and the view still the previous one.
    void anUnwritablePageFileIsAnError()
    {
        const QList<Entry> entries = NumberedEntries(QStringLiteral("e"), 2);
        WindowFixture f;
        f.server.route("/feed", RssFeed(QStringLiteral("t"), entries));
        TForm1 &form = f.open();
        ClickLine(form.ListBox1, 0);
        const QUrl shownPage = form.WebBrowser1->url();

        const QString folder = QFileInfo(PageFilePath()).path();
        QVERIFY(QDir(folder).removeRecursively());
        QFile blocker(folder); // a file where the folder should be
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        ClickLine(form.ListBox1, 1);
        QVERIFY(QFile::remove(folder));

        QCOMPARE(f.desktop.errorKinds(), QList<Error::Kind>{Error::Kind::File});
        QCOMPARE(f.desktop.errorsShown[0].details().subject, folder);
        QCOMPARE(form.Label2->text(), entries[1].title);
        QCOMPARE(form.Label3->text(), entries[1].link);
        QCOMPARE(form.Label5->text(), QStringLiteral("更新时间：") + entries[0].pubDate);
        QCOMPARE(form.WebBrowser1->url(), shownPage);
    }

    void keyboardMovesShowTheEntry()
    {
        const QList<Entry> entries = NumberedEntries(QStringLiteral("e"), 3);
        WindowFixture f;
        f.server.route("/feed", RssFeed(QStringLiteral("t"), entries));
        TForm1 &form = f.open();
        ClickLine(form.ListBox1, 0);
        QTest::keyClick(form.ListBox1, Qt::Key_Down);
        QCOMPARE(shownEntry(form), expectedEntry(entries[1]));
        QTest::keyClick(form.ListBox1, Qt::Key_End);
        QCOMPARE(shownEntry(form), expectedEntry(entries[2]));
    }

    // Bodies are untrusted: their scripts do not run, remote images load.
    void bodyScriptsDoNotRunAndImagesLoad()
    {
        WindowFixture f;
        static const QByteArray png = QByteArray::fromBase64(
            "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==");
        f.server.page("/pic.png", png, "image/png");
        const QString body = QStringLiteral("<html><head><title>still</title></head><body><img src='%1'>"
                                            "<script>document.title='ran';</script></body></html>")
                                 .arg(f.server.url("/pic.png"));
        f.server.route("/feed", RssFeed(QStringLiteral("t"), {{QStringLiteral("a"), "http://x.example/", body, "d"}}));
        TForm1 &form = f.open();
        QSignalSpy loaded(form.WebBrowser1, &QWebEngineView::loadFinished);
        ClickLine(form.ListBox1, 0);
        QTRY_VERIFY_WITH_TIMEOUT(loaded.size() > 0, 15000);
        QTRY_VERIFY_WITH_TIMEOUT(f.server.requested("/pic.png"), 15000);
        QCOMPARE(form.WebBrowser1->title(), QStringLiteral("still"));
    }

    void viewRefusesNonWebNavigation_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("http") << "http://blog.example/a" << true;
        QTest::newRow("https") << "https://blog.example/a" << true;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("data") << "data:text/html,<b>x</b>" << false;
        QTest::newRow("custom handler") << "mailto:a@b.example" << false;
    }
    void viewRefusesNonWebNavigation()
    {
        QFETCH(QString, address);
        QFETCH(bool, accepted);
        WindowFixture f;
        TForm1 &form = f.open();
        // As for a link clicked inside the body.
        QCOMPARE(NavigationProbe::linkClicked(form.WebBrowser1->page(), QUrl(address)), accepted);
    }
};

TOVREL_WINDOW_TEST_MAIN(DisplayTest)
#include "display_test.moc"
