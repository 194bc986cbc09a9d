/*
 * Gives an SQLite connection a full-text tokenizer that splits text by the rules of SearchText.
 * Registration gets SQLite's handle from the Qt connection, asks FTS5 for its interface by a
 * query, and hands over three callbacks. FTS5 then calls Tokenize with UTF-8, which is decoded,
 * folded, cut into tokens and passed back as UTF-8 one token at a time. Registration is per
 * connection, so it comes before any statement there that uses the index.
 */
#include "store/SearchTokenizer.h"

#include "store/SearchText.h"
#include "store/SqlStatement.h"

#include <QCoreApplication>
#include <sqlite3.h>
#include <string>

namespace Tovrel {

namespace {

struct TokenizerText {
    Q_DECLARE_TR_FUNCTIONS(Tovrel::Store)
};

using TokenCallback = int (*)(void *, int, const char *, int, int, int);

// The tokenizer keeps no state: every table shares this one.
Fts5Tokenizer *TheTokenizer()
{
    // Only the address matters: it is a handle that is not null, and no callback here reads
    // through it.
    static int instance = 0;
    return reinterpret_cast<Fts5Tokenizer *>(&instance);
}

int Create(void *, const char **, int, Fts5Tokenizer **tokenizer)
{
    *tokenizer = TheTokenizer();
    return SQLITE_OK;
}

// Nothing to free: the handle is the address of a static shared by every table.
void Delete(Fts5Tokenizer *)
{
}

// UTF-16 to UTF-8 into a buffer used again for every token: the index
// takes a hundred tokens an entry, and an allocation for each would cost
// more than the rest of the tokenizing.
void EncodeUtf8(QStringView text, std::string &bytes)
{
    bytes.clear();
    for (qsizetype at = 0; at < text.size(); ++at) {
        char32_t character = text[at].unicode();
        if (text[at].isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate()) {
            character = QChar::surrogateToUcs4(text[at], text[at + 1]);
            ++at;
        } else if (text[at].isSurrogate()) {
            // Half a surrogate pair has no UTF-8 form, so the replacement character stands in for
            // it.
            character = 0xFFFD;
        }
        if (character < 0x80) {
            bytes += char(character);
        } else if (character < 0x800) {
            bytes += char(0xC0 | (character >> 6));
            bytes += char(0x80 | (character & 0x3F));
        } else if (character < 0x10000) {
            // U+4E2D, for example, becomes the three bytes E4 B8 AD.
            bytes += char(0xE0 | (character >> 12));
            bytes += char(0x80 | ((character >> 6) & 0x3F));
            bytes += char(0x80 | (character & 0x3F));
        } else {
            bytes += char(0xF0 | (character >> 18));
            bytes += char(0x80 | ((character >> 12) & 0x3F));
            bytes += char(0x80 | ((character >> 6) & 0x3F));
            bytes += char(0x80 | (character & 0x3F));
        }
    }
}

int Tokenize(Fts5Tokenizer *, void *context, int flags, const char *text, int size, TokenCallback token)
{
    const QString folded = Folded(QString::fromUtf8(text, size));
    std::string bytes;
    int result = SQLITE_OK;
    const auto give = [&](QStringView piece) {
        // ForEachToken cannot be stopped midway, so after a failure the remaining tokens are
        // passed over and the first error code is what FTS5 gets back.
        if (result != SQLITE_OK)
            return;
        EncodeUtf8(piece, bytes);
        // Every token is reported as spanning the whole text, so these offsets cannot tell where a
        // word stands.
        result = token(context, 0, bytes.data(), int(bytes.size()), 0, size);
    };
    // A query's quoted strings are tokens SearchTerms made whole.
    if (flags & FTS5_TOKENIZE_QUERY)
        give(folded);
    else
        ForEachToken(folded, give);
    return result;
}

fts5_api *Fts5Of(sqlite3 *connection)
{
    fts5_api *api = nullptr;
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(connection, "SELECT fts5(?1)", -1, &statement, nullptr) != SQLITE_OK)
        return nullptr;
    // FTS5 writes its interface's address through this pointer, and only if the type name matches
    // exactly. Where the step fails, api stays null, which the caller turns into a SqlFailure.
    sqlite3_bind_pointer(statement, 1, static_cast<void *>(&api), "fts5_api_ptr", nullptr);
    sqlite3_step(statement);
    sqlite3_finalize(statement);
    return api;
}

} // namespace

void RegisterSearchTokenizer(const QSqlDatabase &database)
{
    sqlite3 *connection = SqliteHandle(database);
    fts5_api *api = connection ? Fts5Of(connection) : nullptr;
    if (!api)
        throw SqlFailure{SQLITE_ERROR, TokenizerText::tr("the SQLite library has no full-text search (FTS5)")};
    static fts5_tokenizer tokenizer{Create, Delete, Tokenize};
    const int result = api->xCreateTokenizer(api, kSearchTokenizer, nullptr, &tokenizer, nullptr);
    if (result != SQLITE_OK)
        throw SqlFailure{result, QString::fromUtf8(sqlite3_errstr(result))};
}

} // namespace Tovrel
