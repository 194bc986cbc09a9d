// The least a window with two browser views costs to start: a window of the
// main window's size holding two QWebEngineViews with their pages, shown.
// Prints "shown" once it is on screen, then exits.

#include "bench/WindowShown.h"

#include <QApplication>
#include <QWebEngineView>
#include <cstdio>

int main(int argc, char *argv[])
{
    // As the program asks; this baseline links nothing of the program.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);

    QWidget window;
    window.setFixedSize(954, 668);
    auto *entryView = new QWebEngineView(&window);
    entryView->setGeometry(303, 39, 626, 308);
    auto *homeView = new QWebEngineView(&window);
    homeView->setGeometry(24, 400, 905, 231);
    entryView->page();
    homeView->page();
    ShowAndWaitUntilExposed(window);
    std::printf("shown\n");
    std::fflush(stdout);
    return 0;
}
