#include "app/PreferencesFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace Tovrel {

namespace {

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// The file exists, and only its owner may read or write it. QSettings
// writes through QSaveFile, which gives the new file the permissions of the
// one it replaces: a file made private before stays so.
bool MakePrivate(const QString &path)
{
    QFile file(path);
    if (file.exists())
        return file.setPermissions(kOwnerOnly);
    return QDir().mkpath(QFileInfo(path).path()) && file.open(QIODevice::WriteOnly | QIODevice::NewOnly, kOwnerOnly);
}

} // namespace

PreferencesFile::PreferencesFile(const QString &path)
    : path_(path), settings_(path, QSettings::IniFormat), damaged_(settings_.status() == QSettings::FormatError)
{
}

void PreferencesFile::dropDamage()
{
    // QSettings writes the whole file from what it holds, once anything in
    // it has changed: every value is set again.
    QVariantHash kept;
    for (const QString &key : settings_.allKeys())
        kept.insert(key, settings_.value(key));
    if (kept.isEmpty()) {
        // Nothing of it could be read, and nothing would be written.
        QFile::remove(path_);
        return;
    }
    settings_.clear();
    for (auto value = kept.cbegin(); value != kept.cend(); ++value)
        settings_.setValue(value.key(), value.value());
}

bool PreferencesFile::save()
{
    if (!MakePrivate(path_))
        return false;
    settings_.sync();
    return settings_.status() != QSettings::AccessError;
}

} // namespace Tovrel
