#pragma once

class QSqlDatabase;

namespace Tovrel {

// The name of the full-text index's tokenizer, as its table names it.
inline constexpr char kSearchTokenizer[] = "tovrel";

// Gives the connection the tokenizer of the archive's full-text index:
// the tokens of SearchText's ForEachToken for the text of an entry; for a
// query, each quoted string of SearchTerms::matchExpression() as the one
// token it is. A connection that writes or searches the index needs it.
// Throws SqlFailure.
void RegisterSearchTokenizer(const QSqlDatabase &database);

} // namespace Tovrel
