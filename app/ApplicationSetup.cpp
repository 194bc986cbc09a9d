#include "app/ApplicationSetup.h"

#include "app/ErrorGuard.h"
#include "app/Language.h"
#include "app/Settings.h"
#include "core/SiteAddresses.h"

#include <QApplication>

namespace Tovrel {

void PrepareApplication()
{
    // On Linux the browser engine tells screen readers what a page holds
    // only when asked to by this variable: without it the entry and the home
    // page are empty documents to them. The engine builds that tree only
    // while a screen reader is listening.
    if (!qEnvironmentVariableIsSet("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY"))
        qputenv("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY", "1");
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
