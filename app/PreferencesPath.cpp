#include "app/PreferencesPath.h"

#include <QDir>

namespace Tovrel {

namespace {

QString ConfigHome()
{
    const QString configured = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (QDir::isAbsolutePath(configured))
        return QDir::cleanPath(configured);
    // Qt's home folder is the root when HOME is not set.
    const QString home = QDir::homePath();
    return home == QDir::rootPath() ? QString() : home + QStringLiteral("/.config");
}

} // namespace

QString PreferencesPath()
{
    const QString home = ConfigHome();
    if (home.isEmpty() || home == QDir::rootPath())
        return {};
    return home + QStringLiteral("/quenlar-tovrel/settings.ini");
}

} // namespace Tovrel
