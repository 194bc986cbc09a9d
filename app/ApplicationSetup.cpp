#include "app/ApplicationSetup.h"

#include "app/ErrorGuard.h"
#include "app/Language.h"
#include "app/Settings.h"
#include "core/SiteAddresses.h"

#include <QApplication>

namespace Tovrel {

void PrepareApplication()
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

void SetUpApplication(QApplication &application, const Settings &settings)
{
    // Kept as the help-file property; nothing opens it.
    application.setProperty("helpFile", HelpFileAddress(settings.SiteAddress));
    // The title is the application name, not the display name: Qt would
    // append a display name to every window caption.
    QCoreApplication::setApplicationName(kApplicationTitle);
    InstallTranslations(application, LanguageOf(QProcessEnvironment::systemEnvironment()));
    // Desktops find the window's menu entry, and its icon, by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.tovrel.QuenlarTovrel"));
}

} // namespace Tovrel
