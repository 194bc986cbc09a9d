#pragma once

class QSqlDatabase;

namespace Tovrel {

// The version of the store's tables this program writes, kept in the
// database's user_version.
constexpr int kSchemaVersion = 3;

// Brings the tables of a store made by this or an earlier version of the
// program (or of a new, empty file) up to kSchemaVersion, in one
// transaction; the connection must have the search tokenizer
// (RegisterSearchTokenizer). Returns false, and leaves the store as it is, when a newer
// version of the program made it. Throws SqlFailure.
bool UpgradeSchema(const QSqlDatabase &database);

} // namespace Tovrel
