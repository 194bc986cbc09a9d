// The program's start-up as the benchmark times it: what the program entry
// does, with settings that point at the benchmark's server (its home page,
// and a default feed that may be slow to answer). Prints
//   "shown <lines>" once the window is on screen with the default feed listed,
//   "home ok"       once the home page view has loaded (the engine is ready),
// then waits for its input to end, and exits; "failed <reason>" instead when
// a message box was shown or the feed was not listed. With no-engine the
// browser engine is never loaded, and "shown" is the last line. With STORE it keeps its read state
// there; without, it keeps none. Each line goes out once the display server
// has done all the window asked of it before (MapWatcher.h).
//
// Usage: tovrel_bench_startup HOST:PORT ENTRIES engine|no-engine [STORE]

#include "RecordingDesktop.h"
#include "app/ApplicationSetup.h"
#include "app/BrowserView.h"
#include "app/ErrorGuard.h"
#include "app/ListBox.h"
#include "app/SingleInstance.h"
#include "app/Unit1.h"
#include "bench/BenchSettings.h"
#include "bench/CommandInput.h"

#include <QApplication>
#include <QWindow>
#include <cstdlib>
#include <functional>
#include <optional>
#include <xcb/xcb.h>

namespace Tovrel {

namespace {

// A round trip to the display server first: every request the window sent
// before has been done once the benchmark reads the line.
void AnswerOnDisplay(const QByteArray &line)
{
    if (const auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) {
        xcb_connection_t *connection = x11->connection();
        std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    }
    Answer(line);
}

// Calls shown once, when a window is on screen: exposed, and its first
// frame drawn and sent. The window's first paint event is seen before the
// window handles it; Qt paints every widget of that frame and sends it in
// one go, so a call queued from there runs after the frame went out and
// before anything the paint itself queued (the window queues the browser
// engine's start from its first paint).
class FirstFrame : public QObject {
public:
    FirstFrame(QWidget &window, std::function<void()> shown) : window_(window), shown_(std::move(shown))
    {
        window_.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == &window_ && event->type() == QEvent::Paint && window_.windowHandle()
            && window_.windowHandle()->isExposed()) {
            window_.removeEventFilter(this);
            QMetaObject::invokeMethod(this, shown_, Qt::QueuedConnection);
        }
        return false;
    }

private:
    QWidget &window_;
    std::function<void()> shown_;
};

int StartUp(QApplication &application, const QString &serverHost, int entries, bool engine,
            const std::optional<QString> &store)
{
    Settings settings = BenchSettings(serverHost);
    settings.entryStorePath = store;
    SetUpApplication(application, settings);
    RecordingDesktop desktop;
    SingleInstance instance;
    std::optional<bool> first;
    RunGuarded(desktop, [&] { first = instance.claim(); });
    if (!first || !*first) {
        Answer("failed another copy holds the watch list");
        return 1;
    }

    TForm1 Form1(settings, desktop);
    instance.setWindow(&Form1);
    const FirstFrame shown(Form1, [&] {
        if (!desktop.boxes.isEmpty() || Form1.ListBox1->count() != entries) {
            AnswerOnDisplay("failed " + QByteArray::number(Form1.ListBox1->count()) + " lines listed; "
                            + desktop.errors().join(QStringLiteral("; ")).toUtf8());
            QCoreApplication::exit(1);
            return;
        }
        AnswerOnDisplay("shown " + QByteArray::number(Form1.ListBox1->count()));
    });
    QObject::connect(Form1.WebBrowser2, &BrowserView::loadFinished, &application,
                     [](bool ok) { AnswerOnDisplay(ok ? "home ok" : "home failed"); });
    // The window stays until the benchmark has counted its maps: a window
    // closed at exit is unmapped, and that is not a flash.
    const CommandInput input([](const QByteArray &) {}, [] { QCoreApplication::quit(); });
    Form1.show();
    if (engine)
        Form1.startBrowserEngineOnceShown();
    return QApplication::exec();
}

} // namespace

} // namespace Tovrel

int main(int argc, char *argv[])
{
    Tovrel::PrepareApplication();
    QApplication application(argc, argv);
    if (argc != 4 && argc != 5) {
        Tovrel::Answer("failed usage: tovrel_bench_startup HOST:PORT ENTRIES engine|no-engine [STORE]");
        return 2;
    }
    const std::optional<QString> store = argc == 5 ? std::optional(QString::fromLocal8Bit(argv[4])) : std::nullopt;
    return Tovrel::StartUp(application, QString::fromLocal8Bit(argv[1]), QByteArray(argv[2]).toInt(),
                           QByteArray(argv[3]) == "engine", store);
}
