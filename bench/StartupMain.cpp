// The program's start-up as the benchmark times it: what the program entry
// does, with settings that point at the benchmark's server (its home page,
// and a default feed that may be slow to answer). Prints
//   "shown <lines>" once the window is on screen with the default feed listed,
//   "home ok"       once the home page view has loaded (the engine is ready),
// then exits; "failed <reason>" instead when a message box was shown or the
// feed was not listed. With no-engine the browser engine is never loaded,
// and it exits once the window is shown.
//
// Usage: tovrel_bench_startup HOST:PORT ENTRIES engine|no-engine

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
#include <functional>
#include <optional>

namespace Tovrel {

namespace {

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

int startUp(QApplication &application, const QString &serverHost, int entries, bool engine)
{
    const Settings settings = BenchSettings(serverHost);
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
            Answer("failed " + QByteArray::number(Form1.ListBox1->count()) + " lines listed; "
                   + desktop.errors().join(QStringLiteral("; ")).toUtf8());
            QCoreApplication::exit(1);
            return;
        }
        Answer("shown " + QByteArray::number(Form1.ListBox1->count()));
        if (!engine)
            QCoreApplication::quit();
    });
    QObject::connect(Form1.WebBrowser2, &BrowserView::loadFinished, &application, [](bool ok) {
        Answer(ok ? "home ok" : "home failed");
        QCoreApplication::exit(ok ? 0 : 1);
    });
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
    if (argc != 4) {
        Tovrel::Answer("failed usage: tovrel_bench_startup HOST:PORT ENTRIES engine|no-engine");
        return 2;
    }
    return Tovrel::startUp(application, QString::fromLocal8Bit(argv[1]), QByteArray(argv[2]).toInt(),
                           QByteArray(argv[3]) == "engine");
}
