#pragma once

#include <QString>

namespace Tovrel {

// Where the program keeps which entries the user has read:
// "${XDG_STATE_HOME:-$HOME/.local/state}/quenlar-tovrel/entries.sqlite". A
// relative XDG_STATE_HOME is ignored, as the XDG base directory rules say.
// Empty when there is no such folder: HOME is not set, or the folder would
// be the file system root, where the program writes nothing.
QString EntryStorePath();

} // namespace Tovrel
