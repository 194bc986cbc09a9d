// A fetch never traps the user: the progress window of a slow fetch, cancel
// by button and by Esc, closing the window meanwhile, a fetch that times
// out, and the start-up fetch. The feeds stall on a real server.

#include "WindowFixture.h"
#include "app/FetchProgress.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWindow>
#include <optional>

using namespace Tovrel;

namespace {

const QByteArray kTwoUsers = "<list><qq><Name>慢</Name><num>1</num></qq><qq><Name>快</Name><num>2</num></qq></list>";
// A server that takes the request and never answers.
TestServer::Reply Stall()
{
    TestServer::Reply reply;
    reply.silent = true;
    return reply;
}
const TestServer::Reply kStall = Stall();

QWidget *ShownProgressWindow()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows)
        if (window->objectName() == QLatin1String("FetchProgress") && window->isVisible())
            return window;
    return nullptr;
}

// Runs action inside the fetch about to start, once its progress window is
// shown; records what the window said.
struct WhileWaiting : QObject {
    QString label;
    bool acted = false;

    explicit WhileWaiting(std::function<void(QWidget *)> action)
    {
        auto *poll = new QTimer(this);
        connect(poll, &QTimer::timeout, this, [this, poll, action] {
            QWidget *progress = ShownProgressWindow();
            if (!progress)
                return;
            poll->stop();
            const auto labels = progress->findChildren<QLabel *>();
            for (const QLabel *shown : labels)
                label += shown->text() + QLatin1Char('\n');
            acted = true;
            action(progress);
        });
        poll->start(20);
    }
};

void ClickCancel(QWidget *progress)
{
    QTest::mouseClick(progress->findChild<QPushButton *>(QStringLiteral("Cancel")), Qt::LeftButton);
}

void PressEsc(QWidget *progress)
{
    QTest::keyClick(progress, Qt::Key_Escape);
}

// Counts the progress windows shown while it lives.
struct ProgressWindowsShown : QObject {
    int count = 0;
    ProgressWindowsShown() { qApp->installEventFilter(this); }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->objectName() == QLatin1String("FetchProgress"))
            ++count;
        return false;
    }
};

// Whether a progress window was on screen when the main window was first
// exposed, which is when its first frame is drawn.
struct AtTheFirstExpose : QObject {
    std::optional<bool> progressShown;
    AtTheFirstExpose() { qApp->installEventFilter(this); }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const auto *window = qobject_cast<QWindow *>(watched);
        if (progressShown || event->type() != QEvent::Expose || !window || !window->isExposed())
            return false;
        const QWidgetList windows = QApplication::topLevelWidgets();
        const bool isMain = std::any_of(windows.begin(), windows.end(), [window](QWidget *widget) {
            return widget->objectName() == QLatin1String("Form1") && widget->windowHandle() == window;
        });
        if (isMain)
            progressShown = ShownProgressWindow() != nullptr;
        return false;
    }
};

} // namespace

class FetchProgressTest : public QObject {
    Q_OBJECT

private slots:
    // Cancel ends the fetch and the handler at once, with no error box: what
    // the handler changed before the load stays, nothing after it happens,
    // and the window answers again.
    void cancellingAWatchedUsersFetch_data()
    {
        QTest::addColumn<bool>("byEsc");
        QTest::newRow("cancel button") << false;
        QTest::newRow("Esc") << true;
    }
    void cancellingAWatchedUsersFetch()
    {
        QFETCH(bool, byEsc);
        WindowFixture f(kTwoUsers);
        f.settings.fetchTimeout = std::chrono::minutes(5); // only a cancel ends the wait in time
        f.server.route("/feed", RssFeed(QStringLiteral("站点"), NumberedEntries(QStringLiteral("site"), 2)));
        f.serveUser("1", kStall);
        f.serveUser("2", RssFeed(QStringLiteral("快"), NumberedEntries(QStringLiteral("q"), 1), 8));
        TForm1 &form = f.open();
        const QString caption = form.windowTitle();

        bool inputReachedTheWindow = false;
        WhileWaiting waiting([&](QWidget *progress) {
            // The window takes no input while it waits.
            QTest::mouseClick(form.Button3, Qt::LeftButton);
            inputReachedTheWindow = !f.desktop.opened.isEmpty();
            byEsc ? PressEsc(progress) : ClickCancel(progress);
        });
        ClickLine(form.ListBox2, 0);

        QVERIFY(waiting.acted);
        QVERIFY2(waiting.label.contains(FeedAddressFor(f.server.host(), QStringLiteral("1"))),
                 qPrintable(waiting.label));
        QVERIFY(!inputReachedTheWindow);
        QCOMPARE(f.desktop.boxes, QList<Box>());
        QCOMPARE(form.shared.sourceMode, QStringLiteral("QQ"));
        QCOMPARE(form.ListBox1->lines(), (QStringList{"site0", "site1"}));
        QCOMPARE(form.windowTitle(), caption);
        QVERIFY(!ShownProgressWindow());
        QVERIFY(!form.fetchProgress.fetching());

        ClickLine(form.ListBox2, 1);
        QCOMPARE(form.ListBox1->lines(), QStringList{"q0"});
        QCOMPARE(f.desktop.boxes, QList<Box>());
    }

    // The window manager closes the main window during a fetch: the fetch
    // ends and the window closes, which ends the program's event loop.
    void closingTheWindowDuringAFetch()
    {
        WindowFixture f(kTwoUsers);
        f.settings.fetchTimeout = std::chrono::minutes(5);
        f.server.route("/feed", RssFeed(QStringLiteral("站点"), NumberedEntries(QStringLiteral("site"), 2)));
        f.serveUser("1", kStall);
        TForm1 &form = f.open();
        QVERIFY(QTest::qWaitForWindowExposed(&form));

        // Through the platform window, as a close from the window manager.
        WhileWaiting waiting([&](QWidget *) { form.windowHandle()->close(); });
        ClickLine(form.ListBox2, 0);

        QVERIFY(waiting.acted);
        QCOMPARE(f.desktop.boxes, QList<Box>());
        QVERIFY(!form.isVisible());
        QVERIFY(!ShownProgressWindow());
        QCOMPARE(f.workspace.read("list.xml"), kTwoUsers);
    }

    // A fetch that ends before its delay shows no progress window; the delay
    // is set far beyond the fetch, so that a loaded machine cannot reach it.
    void aFastFetchShowsNoProgressWindow()
    {
        WindowFixture f(kTwoUsers);
        f.settings.progressDelay = std::chrono::hours(1);
        f.server.route("/feed", RssFeed(QStringLiteral("站点"), NumberedEntries(QStringLiteral("site"), 2)));
        f.serveUser("2", RssFeed(QStringLiteral("快"), NumberedEntries(QStringLiteral("q"), 1), 8));
        const ProgressWindowsShown shown;
        TForm1 &form = f.open();
        ClickLine(form.ListBox2, 1);
        QCOMPARE(form.ListBox1->lines(), QStringList{"q0"});
        QCOMPARE(shown.count, 0);
    }

    // At start-up the progress window stands where the main window will be;
    // cancelling ends start-up as a failed load does, without an error box,
    // and the window opens.
    void cancellingTheStartUpFetch()
    {
        WindowFixture f(kTwoUsers);
        f.settings.fetchTimeout = std::chrono::minutes(5);
        f.server.route("/feed", kStall);
        QPoint progressCentre;
        WhileWaiting waiting([&](QWidget *progress) {
            progressCentre = progress->geometry().center();
            ClickCancel(progress);
        });
        TForm1 &form = f.open();

        QVERIFY(waiting.acted);
        QVERIFY(waiting.label.contains(f.server.url("/feed")));
        QVERIFY(form.geometry().contains(progressCentre));
        QCOMPARE(f.desktop.boxes, QList<Box>());
        QVERIFY(form.isVisible());
        QCOMPARE(form.windowTitle(), QStringLiteral("Initial caption"));
        QCOMPARE(form.ListBox2->lines(), (QStringList{"慢(1)", "快(2)"}));
        QCOMPARE(form.ListBox1->count(), 0);
    }

    // A default feed slow to come: its progress window stays on screen
    // while the feed is listed and the main window made, and goes once the
    // main window is on screen, so that the program is never off the screen
    // meanwhile.
    void theStartUpProgressWindowStaysUntilTheWindowIsShown()
    {
        WindowFixture f;
        TestServer::Reply feed{.body = RssFeed(QStringLiteral("站点"), NumberedEntries(QStringLiteral("site"), 2)),
                               .headers = {{"Content-Type", "text/xml"}},
                               .held = true};
        f.server.route("/feed", feed);
        const WhileWaiting waiting([&](QWidget *) { f.server.release(); });
        const AtTheFirstExpose expose;
        TForm1 &form = f.open();

        QVERIFY(waiting.acted);
        QTRY_VERIFY(expose.progressShown.has_value());
        QVERIFY(*expose.progressShown);
        QTRY_VERIFY(!ShownProgressWindow());
        QCOMPARE(form.ListBox1->lines(), (QStringList{"site0", "site1"}));
        QCOMPARE(f.desktop.boxes, QList<Box>());
        // The window takes the user's input again.
        QTest::mouseClick(form.Button3, Qt::LeftButton);
        QCOMPARE(f.desktop.opened.size(), 1);
    }

    // Without a cancel, a fetch still ends at its time limit, with its error.
    // Its progress window shows at once, well before the limit.
    void aFetchThatTimesOutStillShowsItsError()
    {
        WindowFixture f(kTwoUsers);
        f.settings.fetchTimeout = std::chrono::milliseconds(1500);
        f.settings.progressDelay = std::chrono::milliseconds(0);
        f.server.route("/feed", RssFeed(QStringLiteral("站点"), NumberedEntries(QStringLiteral("site"), 2)));
        f.serveUser("1", kStall);
        TForm1 &form = f.open();
        const ProgressWindowsShown shown;
        ClickLine(form.ListBox2, 0);
        QCOMPARE(shown.count, 1);
        QCOMPARE(f.desktop.errorKinds(), QList<Error::Kind>{Error::Kind::Timeout});
        QVERIFY(!ShownProgressWindow());
    }
};

TOVREL_WINDOW_TEST_MAIN(FetchProgressTest)
#include "fetch_progress_test.moc"
