#include "store/EntryStorePath.h"

#include <QDir>

namespace Tovrel {

namespace {

QString StateHome()
{
    const QString configured = qEnvironmentVariable("XDG_STATE_HOME");
    if (QDir::isAbsolutePath(configured))
        return QDir::cleanPath(configured);
    // Qt's home folder is the root when HOME is not set.
    const QString home = QDir::homePath();
    return home == QDir::rootPath() ? QString() : home + QStringLiteral("/.local/state");
}

} // namespace

QString EntryStorePath()
{
    const QString home = StateHome();
    if (home.isEmpty() || home == QDir::rootPath())
        return {};
    return home + QStringLiteral("/quenlar-tovrel/entries.sqlite");
}

} // namespace Tovrel
