// Showing the entry behind a line of the entry list: labels, page file,
// the entry view, and what the view lets an entry body do.

#include "EngineView.h"
#include "WindowFixture.h"
#include "app/SingleInstance.h"
#include "feed/PageFile.h"
#include "watchlist/WatchList.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>

using namespace Tovrel;

namespace {

QByteArray PageFileBytes()
{
    QFile file(PageFilePath(WatchListIdentity(kWatchListFile)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QString ShownEntry(const TForm1 &form)
{
    return form.Label2->text() + QLatin1Char('|') + form.Label3->text() + QLatin1Char('|') + form.Label5->text();
}

QString ExpectedEntry(const Entry &entry)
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
            QCOMPARE(ShownEntry(form), ExpectedEntry(entries[line]));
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
        QCOMPARE(ShownEntry(form), ExpectedEntry(entries[1]));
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
        QCOMPARE(ShownEntry(form), ExpectedEntry(entries[0]));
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
        QCOMPARE(PageFileBytes(), body.toUtf8());
        QCOMPARE(form.WebBrowser1->url(), QUrl::fromLocalFile(PageFilePath(WatchListIdentity(kWatchListFile))));
        QCOMPARE(QFileInfo(PageFilePath(WatchListIdentity(kWatchListFile))).permissions() & 0x0077,
                 QFileDevice::Permissions());
        QCOMPARE(QFileInfo(QFileInfo(PageFilePath(WatchListIdentity(kWatchListFile))).path()).permissions() & 0x0077,
                 QFileDevice::Permissions());
    }

    void selectingTheSameLineTwiceRewritesThePage()
    {
        WindowFixture f;
        f.server.route("/feed", RssFeed(QStringLiteral("t"), NumberedEntries(QStringLiteral("e"), 2)));
        TForm1 &form = f.open();
        ClickLine(form.ListBox1, 1);
        QVERIFY(QFile::remove(PageFilePath(WatchListIdentity(kWatchListFile))));
        ClickLine(form.ListBox1, 1);
        QCOMPARE(PageFileBytes(), QByteArray("<p>e1 正文</p>"));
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

        const QString folder = QFileInfo(PageFilePath(WatchListIdentity(kWatchListFile))).path();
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
        QCOMPARE(ShownEntry(form), ExpectedEntry(entries[1]));
        QTest::keyClick(form.ListBox1, Qt::Key_End);
        QCOMPARE(ShownEntry(form), ExpectedEntry(entries[2]));
    }

    // Bodies are untrusted: their scripts do not run, remote images load.
    void bodyScriptsDoNotRunAndImagesLoad()
    {
        WindowFixture f;
        static const QByteArray kPng = QByteArray::fromBase64(
            "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==");
        f.server.page("/pic.png", kPng, "image/png");
        const QString body = QStringLiteral("<html><head><title>still</title></head><body><img src='%1'>"
                                            "<script>document.title='ran';</script></body></html>")
                                 .arg(f.server.url("/pic.png"));
        f.server.route("/feed", RssFeed(QStringLiteral("t"), {{QStringLiteral("a"), "http://x.example/", body, "d"}}));
        TForm1 &form = f.open(WindowFixture::Engine::On);
        QSignalSpy loaded(form.WebBrowser1, &BrowserView::loadFinished);
        ClickLine(form.ListBox1, 0);
        QTRY_VERIFY_WITH_TIMEOUT(loaded.size() > 0, 15000);
        QTRY_VERIFY_WITH_TIMEOUT(f.server.requested("/pic.png"), 15000);
        QCOMPARE(form.WebBrowser1->title(), QStringLiteral("still"));
    }

    // A link clicked in a body opens in the user's web browser, through the
    // same rule as 查看完整版, one meant for a new window too; the view stays
    // on the entry, opens no window and loads nothing of the link's.
    void linksOpenInTheWebBrowser_data()
    {
        QTest::addColumn<QString>("href");
        QTest::addColumn<QString>("target");
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<bool>("opened");
        const Qt::KeyboardModifiers none;
        QTest::newRow("web address") << "{server}/elsewhere"
                                     << "" << Qt::LeftButton << none << true;
        QTest::newRow("not a web address") << "file:///etc/passwd"
                                           << "" << Qt::LeftButton << none << false;
        QTest::newRow("target _blank") << "{server}/elsewhere"
                                       << "_blank" << Qt::LeftButton << none << true;
        QTest::newRow("middle click") << "{server}/elsewhere"
                                      << "" << Qt::MiddleButton << none << true;
        QTest::newRow("ctrl click") << "{server}/elsewhere"
                                    << "" << Qt::LeftButton << Qt::KeyboardModifiers(Qt::ControlModifier) << true;
        QTest::newRow("target _blank, not a web address") << "file:///etc/passwd"
                                                          << "_blank" << Qt::LeftButton << none << false;
    }
    void linksOpenInTheWebBrowser()
    {
        QFETCH(QString, href);
        QFETCH(QString, target);
        QFETCH(Qt::MouseButton, button);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(bool, opened);
        WindowFixture f;
        f.server.page("/elsewhere", "<p>another page</p>");
        const QString link = QString(href).replace(QStringLiteral("{server}"), f.server.url(QString()));
        const QString body = QStringLiteral("<html><head><title>entry</title></head><body style='margin:0'>"
                                            "<a href='%1' target='%2' style='display:block;width:100%;"
                                            "height:300px'>more</a></body></html>")
                                 .arg(link, target);
        f.server.route("/feed", RssFeed(QStringLiteral("t"), {{QStringLiteral("a"), "http://x.example/", body, "d"}}));
        TForm1 &form = f.open(WindowFixture::Engine::On);
        ClickLine(form.ListBox1, 0);
        QWebEngineView *view = EngineViewOf(form.WebBrowser1);
        QTRY_COMPARE_WITH_TIMEOUT(view->title(), QStringLiteral("entry"), 20000);

        QTRY_VERIFY_WITH_TIMEOUT(view->focusProxy(), 20000);
        const auto clicked = [&] { return !f.desktop.opened.isEmpty() || !f.desktop.boxes.isEmpty(); };
        for (int attempt = 0; attempt < 50 && !clicked(); ++attempt) {
            QTest::mouseMove(view->focusProxy(), QPoint(40, 40));
            QTest::mouseClick(view->focusProxy(), button, modifiers, QPoint(40, 40));
            QVERIFY(QTest::qWaitFor(clicked, 400) || attempt < 49);
        }
        if (opened) {
            QCOMPARE(f.desktop.opened, QList<QUrl>{QUrl(link)});
            QCOMPARE(f.desktop.boxes, QList<Box>());
        } else {
            QCOMPARE(f.desktop.opened, QList<QUrl>());
            QCOMPARE(f.desktop.errorKinds(), QList<Error::Kind>{Error::Kind::Browser});
        }
        QTest::qWait(300); // a navigation the view made would be under way by now
        QCOMPARE(view->url(), PageFileUrl(WatchListIdentity(kWatchListFile)));
        QCOMPARE(view->title(), QStringLiteral("entry"));
        QCOMPARE(f.server.hits("/elsewhere"), 0);
        const QWidgetList windows = QApplication::topLevelWidgets();
        QVERIFY(std::none_of(windows.begin(), windows.end(),
                             [&form](QWidget *window) { return window != &form && window->isVisible(); }));
    }
};

TOVREL_WINDOW_TEST_MAIN(DisplayTest)
#include "display_test.moc"
