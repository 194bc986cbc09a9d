// Program entry: sets up the application, creates the main window (which
// lists the start-up feed) and runs until the window closes.

#include "app/ApplicationSetup.h"
#include "app/Desktop.h"
#include "app/Settings.h"
#include "app/Unit1.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    using namespace Tovrel;
    PrepareApplication();
    QApplication application(argc, argv);
    // The main window owns its taskbar entry on Linux desktops as it is.
    const Settings settings = Settings::FromBuild();
    SetUpApplication(application, settings);

    RealDesktop desktop;
    TForm1 Form1(settings, desktop);
    Form1.show();
    return application.exec();
}
