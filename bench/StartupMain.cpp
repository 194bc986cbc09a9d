// The program's start-up as the benchmark times it: what the program entry
// does, step by step, with settings that point at the benchmark's server
// (its home page, and a default feed that may be slow to answer). Prints
//   "shown <lines>" once the window is on screen with the default feed listed,
//   "home <ok>"     once the home page view has loaded (the browser engine is ready),
// then exits. "failed <reason>" instead when a message box was shown or the
// feed was not listed.
//
// Usage: tovrel_bench_startup HOST:PORT ENTRIES

#include "app/ApplicationSetup.h"
#include "app/BrowserView.h"
#include "app/ErrorGuard.h"
#include "app/ListBox.h"
#include "app/SingleInstance.h"
#include "app/Unit1.h"
#include "bench/BenchSettings.h"
#include "bench/FirstFrame.h"
#include "bench/QuietDesktop.h"

#include <QApplication>
#include <cstdio>
#include <optional>

namespace {

void answer(const QByteArray &line)
{
    std::printf("%s\n", line.constData());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    using namespace Tovrel;
    PrepareApplication();
    QApplication application(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: tovrel_bench_startup HOST:PORT ENTRIES\n");
        return 2;
    }
    const Settings settings = BenchSettings(QString::fromLocal8Bit(argv[1]));
    const int entries = QByteArray(argv[2]).toInt();
    SetUpApplication(application, settings);
    QuietDesktop desktop;

    SingleInstance instance;
    std::optional<bool> first;
    RunGuarded(desktop, [&] { first = instance.Claim(); });
    if (!first || !*first) {
        answer("failed another copy holds the watch list");
        return 1;
    }

    TForm1 Form1(settings, desktop);
    instance.SetWindow(&Form1);
    const FirstFrame shown(Form1, [&] {
        if (!desktop.boxes.isEmpty() || Form1.ListBox1->count() != entries) {
            answer("failed " + QByteArray::number(Form1.ListBox1->count()) + " lines listed; "
                   + desktop.boxes.join(QStringLiteral("; ")).toUtf8());
            QCoreApplication::exit(1);
            return;
        }
        answer("shown " + QByteArray::number(Form1.ListBox1->count()));
    });
    QObject::connect(Form1.WebBrowser2, &BrowserView::loadFinished, &application, [](bool ok) {
        answer(ok ? "home ok" : "home failed");
        QCoreApplication::exit(ok ? 0 : 1);
    });
    Form1.show();
    Form1.StartBrowserEngineOnceShown();
    return application.exec();
}
