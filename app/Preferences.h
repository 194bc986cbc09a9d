#pragma once

#include "core/HttpFetch.h"

#include <QString>
#include <chrono>

namespace Tovrel {

struct Settings;

// The longest interval between checks the user may set, in minutes: in
// milliseconds it still fits the timer's int, as the build's option
// (TOVREL_CHECK_INTERVAL_MIN) does.
inline constexpr int kMostCheckMinutes = 35791;

// What the user sets in 设置 (Ctrl+,), kept in the preferences file; what
// the file does not say, the build's settings do.
struct Preferences {
    // Between the checks of every watched user; zero: only when asked.
    std::chrono::milliseconds checkInterval{0};
    // Whether the first check comes once the window is on screen.
    bool checkAtStart = false;
    // Whether a check that finds new entries tells of them in a desktop
    // notification.
    bool notifyNewEntries = true;
    // Where the window's and the check's requests go.
    ProxySetting proxy{};

    bool operator==(const Preferences &) const = default;

    // The build's: a check every checkInterval of the settings, the first
    // once the window is on screen (none at all with zero), notifications,
    // and the proxy the environment names.
    static Preferences defaultsOf(const Settings &settings);
};

// What was read of the preferences file.
struct PreferencesRead {
    Preferences preferences;
    // What the user is to be told, in the user's words: the file was
    // damaged, or which preferences it held values for that could not be
    // used. Empty when it was sound.
    QString problem;
};

// Reads the preferences file at path over the defaults; an empty path is
// no file. A value that cannot be used (a number of minutes out of range,
// a yes or no that is neither, a manual proxy without a host or port)
// falls back to its default and is taken out of the file, and a damaged
// file is written again with what could be read of it, so that the user is
// told of it once.
PreferencesRead ReadPreferences(const QString &path, const Preferences &defaults);

// Keeps in the file the preferences that differ from the defaults, and
// takes out the others: what the user never changed follows the build.
// Nothing is kept with an empty path. Throws an Error (File) when the file
// cannot be written.
void WritePreferences(const QString &path, const Preferences &preferences, const Preferences &defaults);

} // namespace Tovrel
