#pragma once

#include "store/EntryTypes.h"

#include <optional>

class QSqlDatabase;

namespace Tovrel {

class BodyPacker;

// The archive as the caller reads it: pages of lines, newest first, and an
// entry whole. These throw SqlFailure.

// The lines of the archive that match the query, newest first, from the
// entry before the number given (0: from the newest), at most limit.
// Bodies are unpacked with packer.
ArchivePage ReadArchive(const QSqlDatabase &database, BodyPacker &packer, const ArchiveQuery &query, EntryId before,
                        int limit);
std::optional<ArchivedEntry> ReadEntry(const QSqlDatabase &database, BodyPacker &packer, EntryId id);

} // namespace Tovrel
