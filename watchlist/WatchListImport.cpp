#include "watchlist/WatchListImport.h"

#include "watchlist/FeedAddress.h"
#include "watchlist/QqNumber.h"
#include "watchlist/WatchList.h"

#include <QFileInfo>
#include <QSet>
#include <QUrl>
#include <QUrlQuery>
#include <algorithm>
#include <vector>

namespace Tovrel {

namespace {

// A line to add: a user by number, or a feed by its address.
struct Candidate {
    QString name;
    QString number;  // a user's
    QString address; // a feed's, normalised
};

struct Candidates {
    std::vector<Candidate> lines;
    int unrecognised = 0;
};

bool IsBlank(const QString &text)
{
    return text.trimmed().isEmpty();
}

// The first of the names that is not blank; fallback when none is.
QString NameOf(std::initializer_list<QString> names, const QString &fallback)
{
    for (const QString &name : names)
        if (!IsBlank(name))
            return name;
    return fallback;
}

// Whether an address is a user's feed on FeedServiceHost (the address
// FeedAddressFor makes, over http or https); its uin then, as written.
std::optional<QString> UinIn(const QUrl &url, const QString &FeedServiceHost)
{
    const QUrl service(QStringLiteral("http://") + FeedServiceHost);
    const QString scheme = url.scheme().toLower();
    const int defaultPort = scheme == QLatin1String("https") ? 443 : 80;
    const bool onService = (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        && url.host() == service.host() && url.port(defaultPort) == service.port(defaultPort)
        && url.path() == QLatin1String("/cgi-bin/cgi_rss_out") && QUrlQuery(url).hasQueryItem(QStringLiteral("uin"));
    if (!onService)
        return std::nullopt;
    return QUrlQuery(url).queryItemValue(QStringLiteral("uin"), QUrl::FullyDecoded);
}

// What an outline's address adds: a user, a feed, or nothing recognised.
std::optional<Candidate> FromAddress(const QString &address, const QString &name, const QString &FeedServiceHost)
{
    const QUrl url(address.trimmed());
    if (const std::optional<QString> uin = UinIn(url, FeedServiceHost)) {
        const std::optional<QString> number = QqNumber(*uin);
        if (!number)
            return std::nullopt;
        return Candidate{NameOf({name}, *number), *number, {}};
    }
    const QString feed = NormalizedFeedAddress(address);
    if (feed.isEmpty())
        return std::nullopt;
    return Candidate{NameOf({name}, feed), {}, feed};
}

// Every outline below root, nested ones included, in document order.
Candidates FromOpml(const XmlNode &root, const QString &FeedServiceHost)
{
    Candidates found;
    // Depth first without recursion: nesting is bounded only by the parser.
    std::vector<XmlNode> pending{root};
    while (!pending.empty()) {
        const XmlNode node = pending.back();
        pending.pop_back();
        if (node.LocalName() == QLatin1String("outline")) {
            const QString address = node.Attribute(QStringLiteral("xmlUrl"));
            const QString text = node.Attribute(QStringLiteral("text"));
            const QString name = IsBlank(text) ? node.Attribute(QStringLiteral("title")) : text;
            if (const std::optional<Candidate> line = FromAddress(address, name, FeedServiceHost))
                found.lines.push_back(*line);
            else if (!address.isEmpty())
                ++found.unrecognised;
        }
        const std::size_t siblingsEnd = pending.size();
        for (XmlNode child = node.FirstChild(); child; child = child.NextSibling())
            if (child.IsElement())
                pending.push_back(child);
        std::reverse(pending.begin() + std::ptrdiff_t(siblingsEnd), pending.end());
    }
    return found;
}

// The <qq> and <feed> children of a watch list's root.
Candidates FromWatchList(const XmlNode &root)
{
    Candidates found;
    for (const WatchEntry &entry : WatchEntries(root)) {
        if (!entry.node.IsElement())
            continue;
        if (entry.isFeed()) {
            const QString address = NormalizedFeedAddress(entry.url.value());
            if (!address.isEmpty())
                found.lines.push_back({NameOf({entry.name.value()}, address), {}, address});
            continue;
        }
        if (entry.node.LocalName() != QLatin1String("qq"))
            continue;
        const QString &number = entry.number.value();
        if (!number.isEmpty())
            found.lines.push_back({NameOf({entry.name.value()}, number), number, {}});
    }
    return found;
}

// What the watch list holds already: its users' numbers and its feeds'
// addresses.
QSet<QString> Watched(const XmlNode &root)
{
    QSet<QString> watched;
    for (const WatchEntry &entry : WatchEntries(root))
        watched.insert(entry.isFeed() ? NormalizedFeedAddress(entry.url.value()) : entry.number.value());
    return watched;
}

} // namespace

ImportCounts ImportWatchList(XmlDocument &XMLDocument2, const QString &fileName, const QString &FeedServiceHost)
{
    QSet<QString> watched = Watched(WatchRoot(XMLDocument2));
    XmlDocument file;
    // An absolute path, so that no file name is ever taken for an address.
    file.Load(QFileInfo(fileName).absoluteFilePath());
    const XmlNode root = file.DocumentElement();
    const Candidates candidates =
        root.LocalName() == QLatin1String("opml") ? FromOpml(root, FeedServiceHost) : FromWatchList(root);

    ImportCounts counts;
    counts.unrecognised = candidates.unrecognised;
    std::vector<XmlNode> appended;
    try {
        for (const Candidate &line : candidates.lines) {
            const QString &identity = line.address.isEmpty() ? line.number : line.address;
            if (watched.contains(identity)) {
                ++counts.alreadyWatched;
                continue;
            }
            watched.insert(identity);
            appended.push_back(line.address.isEmpty() ? AppendWatchEntry(XMLDocument2, line.name, line.number)
                                                      : AppendFeedEntry(XMLDocument2, line.name, line.address));
        }
        if (!appended.empty())
            XMLDocument2.Save();
    } catch (...) {
        for (const XmlNode &entry : appended) {
            const DetachedNode unsaved(entry); // and freed
        }
        throw;
    }
    counts.added = int(appended.size());
    return counts;
}

} // namespace Tovrel
