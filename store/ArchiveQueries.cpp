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

constexpr QLatin1StringView kLineColumns("e.id, f.address, f.title, e.title, e.first_seen, e.read_at IS NOT NULL, "
                                         "e.starred, e.indexed");

ArchiveLine LineOf(const QSqlQuery &row)
{
    ArchiveLine line;
    line.id = row.value(0).toLongLong();
    line.feed = row.value(1).toString();
    line.feedTitle = row.value(2).toString();
    line.title = row.value(3).toString();
    line.firstSeen = QDateTime::fromMSecsSinceEpoch(row.value(4).toLongLong());
    line.marks = {row.value(5).toBool(), row.value(6).toBool()};
    return line;
}

// The conditions of the query other than its text, with their values.
QString Conditions(const ArchiveQuery &query, EntryId before, QVariantList &values)
{
    QStringList conditions;
    if (before > 0) {
        conditions << QStringLiteral("e.id < ?");
        values << before;
    }
    if (query.scope == FeedScope::One) {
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
    Checker(const QSqlDatabase &database, BodyPacker &packer, const SearchTerms &terms)
        : database_(database), packer_(packer), terms_(terms),
          body_(Prepare(database, QStringLiteral("SELECT body FROM bodies WHERE id = ?")))
    {
    }

    bool holds(const ArchiveLine &line, IndexedState indexed)
    {
        if (terms_.matches(Folded(line.title)))
            return true;
        if (indexed != IndexedState::TitleAndBody)
            return false;
        body_.bindValue(0, line.id);
        Run(body_);
        if (!NextRow(body_))
            return false;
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
