// The program's start-up as the benchmark times it: what the program entry
// does, with settings that point at the benchmark's server (its home page,
// and a default feed that may be slow to answer). Prints
//   "shown <lines>" once the window is on screen with the default feed listed,
//   "home ok"       once the home page view has loaded (the engine is ready),
// then waits for its input to end, and exits; "failed <reason>" instead when
// a message box was shown or the feed was not listed. With no-engine the
// browser engine is never loaded, and "shown" is the last line. With STORE
// it keeps its read state there; without, it keeps none. Each line goes out
// once the display server has done all the window asked of it before
// (FirstFrame.h).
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
#include "bench/FirstFrame.h"

#include <QApplication>
#include <optional>

namespace Tovrel {

namespace {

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
