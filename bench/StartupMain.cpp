// The program's start-up as the benchmark times it: the real main window,
// with settings that point at the benchmark's feed server, created and
// shown as the program entry does. Prints "shown <lines>" once the window
// is on screen with the default feed listed, then exits.
//
// Usage: tovrel_bench_startup HOST:PORT

#include "app/ApplicationSetup.h"
#include "app/ErrorGuard.h"
#include "app/ListBox.h"
#include "app/Unit1.h"
#include "bench/BenchSettings.h"
#include "bench/QuietDesktop.h"
#include "bench/WindowShown.h"

#include <QApplication>
#include <cstdio>

int main(int argc, char *argv[])
{
    using namespace Tovrel;
    PrepareApplication();
    QApplication application(argc, argv);
    QCoreApplication::setApplicationName(kApplicationTitle);
    if (argc != 2) {
        std::fprintf(stderr, "usage: tovrel_bench_startup HOST:PORT\n");
        return 2;
    }

    QuietDesktop desktop;
    TForm1 Form1(BenchSettings(QString::fromLocal8Bit(argv[1])), desktop);
    ShowAndWaitUntilExposed(Form1);
    if (!desktop.boxes.isEmpty())
        return 1;
    std::printf("shown %d\n", int(Form1.ListBox1->count()));
    std::fflush(stdout);
    return 0;
}
