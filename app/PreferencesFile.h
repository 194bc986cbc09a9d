#pragma once

#include <QSettings>
#include <QString>

namespace Tovrel {

// The preferences file (Settings::preferencesPath) through QSettings, in
// the INI format. It may hold a proxy's password: before anything is
// written to it, it is made a file that its owner alone may read or write.
class PreferencesFile {
public:
    explicit PreferencesFile(const QString &path);

    QSettings &settings() { return settings_; }
    // Some of it could not be read: a line that is no "key=value", a
    // section not closed. What could be read is in settings().
    bool damaged() const { return damaged_; }
    // From the next save on, the file holds what could be read of it and
    // no more: its damage is gone.
    void dropDamage();
    // Writes what was set and removed since it was read; false when the
    // file could not be written.
    bool save();

private:
    QString path_;
    QSettings settings_;
    bool damaged_;
};

} // namespace Tovrel
