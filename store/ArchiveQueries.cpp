/*
 * Reads the archive with SQL put together from the query's filters. Without search terms a page
 * comes straight from the entries; with them it comes from the full-text index, and where the
 * terms ask for it each hit is checked again against the entry's own title and unpacked body.
 * Pages are linked by entry number: the number a page leaves in next is what the caller passes as
 * before to go on. The page and the single entry share one column list, read by position.
 */
#include "store/ArchiveQueries.h"

#include "store/BodyCodec.h"
#include "store/IndexedState.h"
#include "store/SearchText.h"
#include "store/SqlStatement.h"

#include <QDateTime>
#include <QStringList>
#include <QVariant>
#include <optional>

namespace Tovrel {

namespace {

// The entries a page of a search checks at most, one by one, against the
// text: enough to fill a page in all but the rarest searches, few enough
// that the page comes at once.
constexpr int kMaxChecked = 2000;

// LineOf reads these by position, all but 7 (e.indexed), which ReadArchive reads for the check.
// ReadEntry's own columns follow from 9 on, so a column added here moves them.
constexpr QLatin1StringView kLineColumns("e.id, f.address, f.title, e.title, e.first_seen, e.read_at IS NOT NULL, "
                                         "e.starred, e.indexed, e.published");

ArchiveLine LineOf(const QSqlQuery &row)
{
    ArchiveLine line;
    line.id = row.value(0).toLongLong();
    line.feed = row.value(1).toString();
    line.feedTitle = row.value(2).toString();
    line.title = row.value(3).toString();
    line.firstSeen = QDateTime::fromMSecsSinceEpoch(row.value(4).toLongLong());
    line.marks = {row.value(5).toBool(), row.value(6).toBool()};
    line.published = row.value(8).toString();
    return line;
}

// The conditions of the query other than its text, with their values.
QString Conditions(const ArchiveQuery &query, EntryId before, QVariantList &values)
{
    // Values are bound by position: each condition with a "?" must add its value in the same step.
    // The result starts with " AND ", so the statement needs a condition before it.
    QStringList conditions;
    if (before > 0) {
        conditions << QStringLiteral("e.id < ?");
        values << before;
    }
    if (query.scope == FeedScope::One) {
        // An address the store does not know makes the subquery NULL, which equals nothing: the
        // page is then empty.
        conditions << QStringLiteral("e.feed = (SELECT id FROM feeds WHERE address = ?)");
        values << TextValue(query.feed);
    } else if (query.scope == FeedScope::Unwatched) {
        conditions << QStringLiteral("f.unwatched_since IS NOT NULL");
    }
    if (query.unreadOnly)
        conditions << QStringLiteral("e.read_at IS NULL");
    if (query.starredOnly)
        conditions << QStringLiteral("e.starred = 1");
    return conditions.isEmpty() ? QString() : QStringLiteral(" AND ") + conditions.join(QStringLiteral(" AND "));
}

// Checks the entries the index found against the terms, in the text the
// index was given.
class Checker {
public:
    // Keeps references only, so the database, packer and terms must outlive it. The body statement
    // is prepared once and run again for each line.
    Checker(const QSqlDatabase &database, BodyPacker &packer, const SearchTerms &terms)
        : database_(database), packer_(packer), terms_(terms),
          body_(Prepare(database, QStringLiteral("SELECT body FROM bodies WHERE id = ?")))
    {
    }

    bool holds(const ArchiveLine &line, IndexedState indexed)
    {
        // The title is tried first, as it costs no read or unpacking.
        if (terms_.matches(Folded(line.title)))
            return true;
        // Only the title was indexed, and it has just failed.
        if (indexed != IndexedState::TitleAndBody)
            return false;
        body_.bindValue(0, line.id);
        Run(body_);
        if (!NextRow(body_))
            return false;
        const std::optional<QString> body = packer_.unpack(database_, body_.value(0).toByteArray());
        body_.finish();
        // Title and body are matched together, joined as they were for the index. A body that
        // cannot be unpacked counts as no match.
        return body && terms_.matches(Folded(IndexedText(line.title, *body)));
    }

private:
    const QSqlDatabase &database_;
    BodyPacker &packer_;
    const SearchTerms &terms_;
    QSqlQuery body_;
};

} // namespace

ArchivePage ReadArchive(const QSqlDatabase &database, BodyPacker &packer, const ArchiveQuery &query, EntryId before,
                        int limit)
{
    ArchivePage page;
    page.terms = SearchTerms(query.text);
    // At least 1, because a full page takes its last line's number: with a limit of 0 the first
    // row would find the page full and have no last line.
    limit = std::max(limit, 1);
    QVariantList values;
    QString statement;
    if (page.terms.isEmpty()) {
        statement = QStringLiteral("SELECT %1 FROM entries e JOIN feeds f ON f.id = e.feed WHERE 1%2 "
                                   "ORDER BY e.id DESC")
                        .arg(kLineColumns, Conditions(query, before, values));
    } else {
        // The "?" of MATCH stands before those of the conditions, so its value must go in before
        // Conditions adds theirs.
        values << page.terms.matchExpression();
        // The join makes s.rowid and e.id equal. With the bound and the order on s.rowid, the
        // index itself can start at the bound and deliver its hits newest first.
        statement =
            QStringLiteral("SELECT %1 FROM search s JOIN entries e ON e.id = s.rowid "
                           "JOIN feeds f ON f.id = e.feed WHERE search MATCH ?%2 ORDER BY s.rowid DESC")
                .arg(kLineColumns,
                     Conditions(query, before, values).replace(QStringLiteral("e.id <"), QStringLiteral("s.rowid <")));
    }
    // With a check, the number of hits that will be turned down is not known beforehand, so the
    // statement gets no LIMIT and the loop below stops by itself.
    const bool checked = !page.terms.isEmpty() && page.terms.needsCheck();
    // One row past the page tells whether another follows.
    if (!checked) {
        statement += QStringLiteral(" LIMIT ?");
        values << limit + 1;
    }
    std::optional<Checker> checker;
    if (checked)
        checker.emplace(database, packer, page.terms);
    QSqlQuery select = Prepare(database, statement);
    for (const QVariant &value : values)
        select.addBindValue(value);
    Run(select);
    int seen = 0;
    while (NextRow(select)) {
        ArchiveLine line = LineOf(select);
        // With a limit of 2 and rows 9, 7, 4, the page holds 9 and 7, and row 4 sets next to 7;
        // the following page asks for numbers below 7 and starts at 4. In a checked search the row
        // that sets next has not been checked, so the following page may turn out empty.
        if (page.lines.size() == limit) {
            page.next = page.lines.back().id;
            break;
        }
        // This line has not been checked, so the next page must begin with it: if it is 350, next
        // is 351 and "below 351" includes it. The page may then hold fewer lines than the limit,
        // or none, and still have a next one.
        if (checked && ++seen > kMaxChecked) {
            page.next = line.id + 1;
            break;
        }
        if (!checked || checker->holds(line, IndexedState(select.value(7).toInt())))
            page.lines.append(std::move(line));
    }
    return page;
}

std::optional<ArchivedEntry> ReadEntry(const QSqlDatabase &database, BodyPacker &packer, EntryId id)
{
    // The LEFT JOIN keeps an entry without a body row, and an entry without a link gives its key
    // instead.
    QSqlQuery select = Prepare(database,
                               QStringLiteral("SELECT %1, coalesce(e.link, e.key), e.body_state, b.body "
                                              "FROM entries e "
                                              "JOIN feeds f ON f.id = e.feed "
                                              "LEFT JOIN bodies b ON b.id = e.id WHERE e.id = ?")
                                   .arg(kLineColumns));
    select.addBindValue(id);
    Run(select);
    if (!NextRow(select))
        return std::nullopt;
    ArchivedEntry entry;
    entry.line = LineOf(select);
    entry.link = select.value(9).toString();
    entry.bodyState = BodyState(select.value(10).toInt());
    if (entry.bodyState == BodyState::Kept || entry.bodyState == BodyState::Cut) {
        // A missing row gives an empty text and leaves the state as it is; only a failed unpacking
        // changes it, and only in the entry returned, not in the store.
        const QVariant packed = select.value(11);
        // An empty body is kept as no row.
        const std::optional<QString> body = packed.isNull() ? QString() : packer.unpack(database, packed.toByteArray());
        // A body that cannot be unpacked any more is as good as dropped: the
        // rest of the store is not the worse for it.
        if (body)
            entry.body = *body;
        else
            entry.bodyState = BodyState::NoLongerKept;
    }
    return entry;
}

} // namespace Tovrel
