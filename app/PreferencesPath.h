#pragma once

#include <QString>

namespace Tovrel {

// Where the program keeps the user's preferences (设置) and what the user
// chose of its windows (the archive window's size): "${XDG_CONFIG_HOME:-$HOME/.config}/quenlar-tovrel/
// settings.ini". A relative XDG_CONFIG_HOME is ignored, as the XDG base
// directory rules say. Empty when there is no such folder: HOME is not set,
// or the folder would be the file system root, where the program writes
// nothing.
QString PreferencesPath();

} // namespace Tovrel
