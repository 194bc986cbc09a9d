#pragma once

#include "store/EntryStore.h"

class QSqlDatabase;

namespace Tovrel {

// What the store reads and writes, each change in one transaction, on a
// store with the tables of kSchemaVersion. Times are in milliseconds since
// 1970 UTC. These throw SqlFailure.

RecordedFeed RecordEntries(const QSqlDatabase &database, const QString &feed, const QList<SeenEntry> &entries,
                           qint64 now);
void MarkEntryRead(const QSqlDatabase &database, const QString &feed, const QString &key, qint64 now);
void MarkFeedRead(const QSqlDatabase &database, const QString &feed, qint64 now);
int UnreadCountOf(const QSqlDatabase &database, const QString &feed);
QHash<QString, int> UnreadCountsOf(const QSqlDatabase &database);

} // namespace Tovrel
