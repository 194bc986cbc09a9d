#include "bench/ManyEntries.h"

namespace Tovrel {

QList<SeenEntry> ManyEntries(int feed, int count)
{
    QList<SeenEntry> entries;
    entries.reserve(count);
    for (int n = 0; n < count; ++n)
        entries.append(
            {QStringLiteral("http://user.qzone.qq.com/%1/blog/%2#entry")
                 .arg(1000000000 + feed)
                 .arg(1300000000 + qint64(n) * 7919),
             QStringLiteral("今天的天气真好，我们一起去公园散步吧%1").arg(n % 100, 2, 10, QLatin1Char('0'))});
    return entries;
}

} // namespace Tovrel
