// Program entry: sets up the application, makes sure it is the only copy on
// the working folder's watch list, creates the main window (which lists the
// start-up feed) and runs until the window closes.

#include "app/ApplicationSetup.h"
#include "app/Desktop.h"
#include "app/ErrorGuard.h"
#include "app/Settings.h"
#include "app/SingleInstance.h"
#include "app/Unit1.h"

#include <QApplication>
#include <cstdlib>
#include <optional>

int main(int argc, char *argv[])
{
    using namespace Tovrel;
    PrepareApplication();
    QApplication application(argc, argv);
    // The main window owns its taskbar entry on Linux desktops as it is.
    const Settings settings = Settings::fromBuild();
    SetUpApplication(application, settings);
    RealDesktop desktop;

    // A later copy on the same watch list brings the first one's window to
    // the front and ends before it fetches or shows anything.
    SingleInstance instance;
    std::optional<bool> first;
    RunGuarded(desktop, [&] { first = instance.claim(); });
    if (!first)
        return EXIT_FAILURE;
    if (!*first)
        return EXIT_SUCCESS;

    TForm1 Form1(settings, desktop);
    instance.setWindow(&Form1);
    Form1.show();
    Form1.startBrowserEngineOnceShown();
    return application.exec();
}
