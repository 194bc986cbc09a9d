/*
 * Works out how many minutes a feed asks its readers to keep a copy. FeedTimeToLive finds the
 * element holding the feed's own settings through Channel, then walks its children up to the first
 * entry, gathering a ttl and the syndication period and frequency. The two sources are only
 * weighed after the walk, so their order in the feed does not matter.
 */
#include "check/FeedTimeToLive.h"

#include <algorithm>

namespace Tovrel {

namespace {

const QString kSyndication = QStringLiteral("http://purl.org/rss/1.0/modules/syndication/");

using std::chrono::minutes;

bool IsEntry(const XmlNode &node)
{
    return node.LocalName() == QLatin1String("item") || node.LocalName() == QLatin1String("entry");
}

// The element that holds the feed's own elements: an RSS channel (in RSS
// 1.0 the root's child beside the items), else the root itself (Atom).
XmlNode Channel(const XmlNode &root)
{
    for (XmlNode child = root.FirstChild(); child && !IsEntry(child); child = child.NextSibling())
        if (child.IsElement() && child.LocalName() == QLatin1String("channel"))
            return child;
    return root;
}

// A positive whole number; nothing for any other text.
std::optional<qint64> Count(const XmlNode &element)
{
    bool ok = false;
    const qint64 count = element.AllText().trimmed().toLongLong(&ok);
    return ok && count > 0 ? std::optional(count) : std::nullopt;
}

// Matching is case-sensitive once outer spaces are trimmed; a month counts as 30 days and a year
// as 365.
std::optional<minutes> Period(const QString &name)
{
    static const std::pair<QLatin1String, minutes> kPeriods[] = {
        {QLatin1String("hourly"), std::chrono::hours(1)},  {QLatin1String("daily"), std::chrono::days(1)},
        {QLatin1String("weekly"), std::chrono::weeks(1)},  {QLatin1String("monthly"), std::chrono::days(30)},
        {QLatin1String("yearly"), std::chrono::days(365)},
    };
    for (const auto &[period, length] : kPeriods)
        if (name.trimmed() == period)
            return length;
    return std::nullopt;
}

} // namespace

std::optional<minutes> FeedTimeToLive(const XmlNode &root)
{
    std::optional<minutes> ttl;
    bool syndicated = false;
    // The syndication module's defaults: once a day.
    std::optional<minutes> period = std::chrono::days(1);
    qint64 frequency = 1;
    const XmlNode channel = Channel(root);
    for (XmlNode child = channel.FirstChild(); child && !IsEntry(child); child = child.NextSibling()) {
        if (!child.IsElement())
            continue;
        const QString name = child.LocalName();
        const QString space = child.NamespaceURI();
        // A ttl element in a namespace is some other vocabulary's and is passed over.
        if (name == QLatin1String("ttl") && space.isEmpty()) {
            if (const std::optional<qint64> count = Count(child))
                ttl = minutes(*count);
        } else if (space == kSyndication && name == QLatin1String("updatePeriod")) {
            syndicated = true;
            // An unknown period replaces the daily default with nothing, which drops the
            // syndication answer below.
            period = Period(child.AllText());
        } else if (space == kSyndication && name == QLatin1String("updateFrequency")) {
            syndicated = true;
            // Zero marks an unreadable frequency; the test after the loop catches it before the
            // division.
            frequency = Count(child).value_or(0);
        }
    }
    // Without the syndicated flag, the defaults would give every silent feed a day.
    if (!syndicated || !period || frequency <= 0)
        return ttl;
    // Whole minutes, rounded down: daily with frequency 5 gives 1440 / 5 = 288, which wins over a
    // ttl of 60. Hourly with frequency 100 gives 0, so the ttl alone counts.
    const minutes each(period->count() / frequency);
    return each >= minutes(1) ? std::max(ttl.value_or(minutes(0)), each) : ttl;
}

} // namespace Tovrel
