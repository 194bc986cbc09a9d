// Closing the window ends the program, every time: the real program
// (program_child) started again and again on a watch list, with and without
// a user whose server never answers, and ended at moments from right after
// its window shows to seconds later (while the browser engine starts, the
// check runs, a fetch of the window's waits), by the window's close button
// and by SIGTERM, offscreen and on a virtual X display. Each run ends with
// status 0; the next start on the same watch list is the first copy again
// and opens its window.

#include "Feeds.h"
#include "TestServer.h"
#include "Workspace.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QtTest>
#include <xcb/xcb.h>

namespace {

const QByteArray kWatchList = "<list><qq><Name>甲</Name><num>101</num></qq><qq><Name>静</Name><num>999</num></qq>"
                              "<qq><Name>乙</Name><num>102</num></qq></list>";

// A virtual X display of the test's own, and a client of it that closes
// windows as a window manager's close button does.
class VirtualDisplay {
public:
    VirtualDisplay()
    {
        for (int number = 140; number < 200 && name_.isEmpty(); ++number) {
            if (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number))
                || QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(number)))
                continue;
            server_.start(QStringLiteral("Xvfb"),
                          {QStringLiteral(":%1").arg(number), QStringLiteral("-screen"), QStringLiteral("0"),
                           QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
            if (!server_.waitForStarted())
                return;
            if (QTest::qWaitFor([&] { return QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number)); }, 10000))
                name_ = QStringLiteral(":%1").arg(number);
        }
        if (!name_.isEmpty())
            connection_ = xcb_connect(name_.toLatin1().constData(), nullptr);
    }
    ~VirtualDisplay()
    {
        if (connection_)
            xcb_disconnect(connection_);
        server_.terminate();
        server_.waitForFinished();
    }
    const QString &name() const { return name_; }

    // Sends WM_DELETE_WINDOW to every mapped top-level window of process pid;
    // how many it was sent to.
    int closeWindowsOf(qint64 pid)
    {
        const xcb_atom_t pidAtom = atom("_NET_WM_PID"), protocols = atom("WM_PROTOCOLS"),
                         deleteWindow = atom("WM_DELETE_WINDOW");
        xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        xcb_query_tree_reply_t *tree =
            xcb_query_tree_reply(connection_, xcb_query_tree(connection_, screen->root), nullptr);
        int sent = 0;
        const xcb_window_t *children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
            xcb_get_property_reply_t *owner = xcb_get_property_reply(
                connection_, xcb_get_property(connection_, 0, children[i], pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
            const bool ours = owner && xcb_get_property_value_length(owner) == 4
                && *static_cast<const quint32 *>(xcb_get_property_value(owner)) == quint32(pid);
            free(owner);
            xcb_get_window_attributes_reply_t *attributes = xcb_get_window_attributes_reply(
                connection_, xcb_get_window_attributes(connection_, children[i]), nullptr);
            const bool mapped = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
            free(attributes);
            if (!ours || !mapped)
                continue;
            xcb_client_message_event_t event{};
            event.response_type = XCB_CLIENT_MESSAGE;
            event.format = 32;
            event.window = children[i];
            event.type = protocols;
            event.data.data32[0] = deleteWindow;
            event.data.data32[1] = XCB_CURRENT_TIME;
            xcb_send_event(connection_, 0, children[i], XCB_EVENT_MASK_NO_EVENT,
                           reinterpret_cast<const char *>(&event));
            ++sent;
        }
        free(tree);
        xcb_flush(connection_);
        return sent;
    }

private:
    xcb_atom_t atom(const char *name)
    {
        xcb_intern_atom_reply_t *reply =
            xcb_intern_atom_reply(connection_, xcb_intern_atom(connection_, 0, uint16_t(strlen(name)), name), nullptr);
        const xcb_atom_t found = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(reply);
        return found;
    }

    QProcess server_;
    QString name_;
    xcb_connection_t *connection_ = nullptr;
};

enum class Ending { CloseButton, Terminate };
enum class Platform { Offscreen, Xcb };

struct Run {
    Ending ending;
    int atMs;         // after the window shows
    bool stalledUser; // the watch list's second user's server never answers
    int openLineAtMs; // the window opens that user's line then (a fetch of its own waits); -1: never
};

} // namespace

Q_DECLARE_METATYPE(Run)

class CloseTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        server_.route("/feed", RssFeed(QStringLiteral("站点"), NumberedEntries(QStringLiteral("site"), 20)));
        server_.page("/", "<html><body><h1>home</h1></body></html>");
        server_.route("/cgi-bin/cgi_rss_out?uin=101", RssFeed(QStringLiteral("甲"), NumberedEntries("a", 20)));
        server_.route("/cgi-bin/cgi_rss_out?uin=102", RssFeed(QStringLiteral("乙"), NumberedEntries("b", 20)));
        server_.route("/cgi-bin/cgi_rss_out?uin=999", TestServer::Reply{.silent = true});
    }

    // Offscreen and on a display of its own: two halves that may run side
    // by side.
    void offscreenEndings_data() { addEndings(Platform::Offscreen); }
    void offscreenEndings() { ending(); }
    void endingsOnADisplay_data() { addEndings(Platform::Xcb); }
    void endingsOnADisplay() { ending(); }

private:
    static void addEndings(Platform platform)
    {
        QTest::addColumn<Platform>("platform");
        QTest::addColumn<Run>("run");
        // From right after the window shows (the engine still starting)
        // to seconds later (the check under way, or done); with a fetch of
        // the window's own waiting; by the close button and by SIGTERM.
        const QList<Run> runs = {
            {Ending::CloseButton, 0, false, -1},     {Ending::CloseButton, 0, true, -1},
            {Ending::CloseButton, 150, true, -1},    {Ending::CloseButton, 600, false, -1},
            {Ending::CloseButton, 1500, true, -1},   {Ending::CloseButton, 3000, true, -1},
            {Ending::CloseButton, 1500, true, 1000}, {Ending::CloseButton, 5000, false, -1},
            {Ending::CloseButton, 2500, true, 2000}, {Ending::CloseButton, 400, true, 300},
            {Ending::Terminate, 0, true, -1},        {Ending::Terminate, 100, false, -1},
            {Ending::Terminate, 700, true, -1},      {Ending::Terminate, 1500, true, 1000},
            {Ending::Terminate, 3000, true, -1},
        };
        for (qsizetype at = 0; at < runs.size(); ++at)
            QTest::addRow("%s %s at %d ms%s%s", platform == Platform::Offscreen ? "offscreen" : "xcb",
                          runs[at].ending == Ending::CloseButton ? "close" : "SIGTERM", runs[at].atMs,
                          runs[at].stalledUser ? ", a stalled user" : "",
                          runs[at].openLineAtMs >= 0 ? ", its line open" : "")
                << platform << runs[at];
    }

    // One start of the program, ended as the run says.
    void ending()
    {
        QFETCH(Platform, platform);
        QFETCH(Run, run);
        if (platform == Platform::Xcb && !display_) {
            display_ = std::make_unique<VirtualDisplay>();
            QVERIFY2(!display_->name().isEmpty(), "Xvfb did not start");
        }
        QByteArray list = kWatchList;
        if (!run.stalledUser)
            list.replace("<num>999</num>", "<num>102</num>");
        Workspace workspace(list);
        QProcess program;
        program.setWorkingDirectory(workspace.path({}));
        program.setProcessEnvironment(environment(platform));
        QStringList arguments{server_.host()};
        if (run.openLineAtMs >= 0)
            arguments << QStringLiteral("--open-line") << QStringLiteral("1") << QString::number(run.openLineAtMs);
        if (run.ending == Ending::CloseButton && platform == Platform::Offscreen)
            arguments << QStringLiteral("--close") << QString::number(run.atMs);
        program.start(QStringLiteral(TOVREL_PROGRAM_CHILD), arguments);
        QVERIFY(program.waitForStarted());
        QVERIFY2(QTest::qWaitFor([&] { return program.canReadLine() || program.state() != QProcess::Running; }, 60000),
                 "the window never showed");
        QCOMPARE(program.readLine(), QByteArray("shown\n"));

        QElapsedTimer sinceEnding;
        if (platform == Platform::Xcb || run.ending == Ending::Terminate) {
            QTest::qWait(run.atMs);
            if (run.ending == Ending::Terminate)
                program.terminate();
            else
                QVERIFY(QTest::qWaitFor([&] { return display_->closeWindowsOf(program.processId()) > 0; }, 10000));
        }
        sinceEnding.start();
        // A program that lingers never ends; one that ends does so at once
        // (the bound allows for a loaded machine).
        const bool ended = QTest::qWaitFor([&] { return program.state() == QProcess::NotRunning; }, 20000);
        if (!ended)
            program.kill();
        QVERIFY2(ended,
                 qPrintable(QStringLiteral("still running after the window closed: ")
                            + QString::fromLocal8Bit(program.readAllStandardError().right(2000))));
        qInfo("ended %lld ms after %s", sinceEnding.elapsed(),
              platform == Platform::Offscreen && run.ending == Ending::CloseButton ? "it showed" : "it was asked to");
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QVERIFY2(program.exitCode() == 0,
                 qPrintable(QString::fromLocal8Bit(program.readAllStandardError().right(2000))));

        // The next start on the watch list is the first copy: its window
        // opens, rather than the ended one being asked to come forward.
        QProcess next;
        next.setWorkingDirectory(workspace.path({}));
        next.setProcessEnvironment(environment(platform));
        next.start(QStringLiteral(TOVREL_PROGRAM_CHILD),
                   {server_.host(), QStringLiteral("--close"), QStringLiteral("0")});
        QVERIFY(next.waitForStarted());
        QVERIFY(QTest::qWaitFor([&] { return next.canReadLine() || next.state() != QProcess::Running; }, 60000));
        QCOMPARE(next.readLine(), QByteArray("shown\n"));
        QVERIFY(QTest::qWaitFor([&] { return next.state() == QProcess::NotRunning; }, 20000));
        QCOMPARE(next.exitCode(), 0);
    }

    QProcessEnvironment environment(Platform platform) const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_.path());
        environment.insert(QStringLiteral("TOVREL_BROWSER_ENGINE"), QStringLiteral(TOVREL_ENGINE_MODULE_FILE));
        if (platform == Platform::Xcb) {
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
            environment.insert(QStringLiteral("DISPLAY"), display_->name());
        }
        return environment;
    }

    TestServer server_;
    QTemporaryDir runtime_;
    std::unique_ptr<VirtualDisplay> display_;
};

QTEST_GUILESS_MAIN(CloseTest)
#include "close_test.moc"
