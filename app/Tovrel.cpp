// Program entry: sets up the application and runs the program until its
// window closes.

#include "app/ApplicationSetup.h"
#include "app/Desktop.h"
#include "app/Program.h"
#include "app/Settings.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    using namespace Tovrel;
    PrepareApplication();
    QApplication application(argc, argv);
    // The main window owns its taskbar entry on Linux desktops as it is.
    const Settings settings = Settings::fromBuild();
    SetUpApplication(application, settings);
    RealDesktop desktop;
    return RunProgram(settings, desktop);
}
