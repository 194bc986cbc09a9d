// The least a window with two browser views costs to start: a window of the
// main window's size holding two QWebEngineViews, the lower one loading the
// home page it is given, shown. The upper one stays empty, as the program's
// entry view does until an entry is shown. Prints "shown" once the window is
// on screen, "home <ok>" once the home page has loaded, then exits.
//
// Usage: tovrel_bench_minimal HOME_PAGE_URL

#include "bench/FirstFrame.h"

#include <QApplication>
#include <QWebEngineView>
#include <cstdio>

namespace {

void answer(const char *line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    // As the program asks; this baseline links nothing of the program.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: tovrel_bench_minimal HOME_PAGE_URL\n");
        return 2;
    }

    QWidget window;
    window.move(229, 50);
    window.setFixedSize(954, 668);
    auto *entryView = new QWebEngineView(&window);
    entryView->setGeometry(303, 39, 626, 308);
    auto *homeView = new QWebEngineView(&window);
    homeView->setGeometry(24, 400, 905, 231);
    QObject::connect(homeView, &QWebEngineView::loadFinished, &application, [](bool ok) {
        answer(ok ? "home ok" : "home failed");
        QCoreApplication::exit(ok ? 0 : 1);
    });
    entryView->page();
    homeView->setUrl(QUrl(QString::fromLocal8Bit(argv[1])));
    const FirstFrame shown(window, [] { answer("shown"); });
    window.show();
    return application.exec();
}
