// Program entry: sets up the application, creates the main window (which
// lists the start-up feed) and runs until the window closes.

#include "app/Desktop.h"
#include "app/ErrorGuard.h"
#include "app/Settings.h"
#include "app/Unit1.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts); // the browser views need it
    QApplication application(argc, argv);
    // The main window owns its taskbar entry on Linux desktops as it is.
    const Settings settings = Settings::FromBuild();
    application.setProperty("helpFile", QStringLiteral("http://") + settings.SiteAddress);
    // Not the display name: that would be appended to every window caption.
    QCoreApplication::setApplicationName(kApplicationTitle);

    RealDesktop desktop;
    TForm1 Form1(settings, desktop);
    Form1.show();
    return application.exec();
}
