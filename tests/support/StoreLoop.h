#pragma once

#include <QString>

// The batches store_loop records, as store_kill_test finds them again:
// sizes that vary, so that kills land at different points of a commit.
inline int BatchSize(int batch)
{
    return 1000 + (batch % 4) * 700;
}

inline QString BatchFeed(const QString &round, int batch)
{
    return round + QStringLiteral("/feed-%1").arg(batch % 3);
}

inline QString BatchKey(const QString &round, int batch, int entry)
{
    return round + QStringLiteral("/%1/%2").arg(batch).arg(entry);
}
