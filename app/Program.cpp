#include "app/Program.h"

#include "app/ErrorGuard.h"
#include "app/SingleInstance.h"
#include "app/TerminationSignals.h"
#include "app/Unit1.h"

#include <QApplication>
#include <cstdlib>
#include <optional>

namespace Tovrel {

int RunProgram(const Settings &settings, Desktop &desktop)
{
    // A later copy on the same watch list brings the first one's window to
    // the front and ends before it fetches or shows anything.
    SingleInstance instance;
    std::optional<bool> first;
    RunGuarded(desktop, [&] { first = instance.claim(); });
    if (!first)
        return EXIT_FAILURE;
    if (!*first)
        return EXIT_SUCCESS;

    // The program ends when its main window closes, not when Qt finds no
    // window left on screen: a box, a progress window or one of the
    // engine's own windows would keep it running unseen, holding the watch
    // list's lock and checking in the background.
    QApplication::setQuitOnLastWindowClosed(false);
    TerminationSignals termination;
    // A signal that comes while the window is being made ends every wait
    // of its start-up at once; the window is then never shown.
    const auto endStartUp = QObject::connect(&termination, &TerminationSignals::terminationRequested,
                                             [] { QCoreApplication::exit(EXIT_SUCCESS); });
    TForm1 Form1(settings, desktop);
    instance.setWindow(&Form1);
    if (termination.received())
        return EXIT_SUCCESS;
    QObject::disconnect(endStartUp);
    QObject::connect(&termination, &TerminationSignals::terminationRequested, &Form1, &QWidget::close);
    // Closing ends every event loop, a box's or a fetch's among them.
    QObject::connect(&Form1, &TForm1::closed, [] { QCoreApplication::exit(EXIT_SUCCESS); });
    Form1.show();
    Form1.startBrowserEngineOnceShown();
    return QApplication::exec();
}

} // namespace Tovrel
