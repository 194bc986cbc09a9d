#include "watchlist/WatchListImport.h"

#include "watchlist/WatchList.h"

#include <QFileInfo>
#include <QSet>
#include <QUrl>
#include <QUrlQuery>
#include <algorithm>
#include <vector>

namespace Tovrel {

namespace {

struct Candidate {
    QString name;
    QString number;
};

struct Candidates {
    std::vector<Candidate> users;
    int foreign = 0;
};

bool IsBlank(const QString &text)
{
    return text.trimmed().isEmpty();
}

// The first of the names that is not blank; the number when none is.
QString NameOf(std::initializer_list<QString> names, const QString &number)
{
    for (const QString &name : names)
        if (!IsBlank(name))
            return name;
    return number;
}

// The QQ number a feed address on FeedServiceHost names (the address
// FeedAddressFor makes, over http or https); empty for any other address.
QString NumberIn(const QString &address, const QString &FeedServiceHost)
{
    const QUrl url(address);
    const QUrl service(QStringLiteral("http://") + FeedServiceHost);
    const QString scheme = url.scheme().toLower();
    const int defaultPort = scheme == QLatin1String("https") ? 443 : 80;
    const bool onService = (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        && url.host() == service.host() && url.port(defaultPort) == service.port(defaultPort)
        && url.path() == QLatin1String("/cgi-bin/cgi_rss_out");
    return onService ? QUrlQuery(url).queryItemValue(QStringLiteral("uin"), QUrl::FullyDecoded) : QString();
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
            const QString number = NumberIn(address, FeedServiceHost);
            if (!number.isEmpty())
                found.users.push_back(
                    {NameOf({node.Attribute(QStringLiteral("text")), node.Attribute(QStringLiteral("title"))}, number),
                     number});
            else if (!address.isEmpty())
                ++found.foreign;
        }
        const std::size_t siblingsEnd = pending.size();
        for (XmlNode child = node.FirstChild(); child; child = child.NextSibling())
            if (child.IsElement())
                pending.push_back(child);
        std::reverse(pending.begin() + std::ptrdiff_t(siblingsEnd), pending.end());
    }
    return found;
}

// The <qq> children of a watch list's root.
Candidates FromWatchList(const XmlNode &root)
{
    Candidates found;
    for (const WatchEntry &entry : WatchEntries(root)) {
        if (!entry.node.IsElement() || entry.node.LocalName() != QLatin1String("qq"))
            continue;
        const QString &number = entry.number.value();
        if (!number.isEmpty())
            found.users.push_back({NameOf({entry.name.value()}, number), number});
    }
    return found;
}

QSet<QString> WatchedNumbers(const XmlNode &root)
{
    QSet<QString> numbers;
    for (const WatchEntry &entry : WatchEntries(root))
        numbers.insert(entry.number.value());
    return numbers;
}

} // namespace

ImportCounts ImportWatchList(XmlDocument &XMLDocument2, const QString &fileName, const QString &FeedServiceHost)
{
    QSet<QString> watched = WatchedNumbers(WatchRoot(XMLDocument2));
    XmlDocument file;
    // An absolute path, so that no file name is ever taken for an address.
    file.Load(QFileInfo(fileName).absoluteFilePath());
    const XmlNode root = file.DocumentElement();
    const Candidates candidates =
        root.LocalName() == QLatin1String("opml") ? FromOpml(root, FeedServiceHost) : FromWatchList(root);

    ImportCounts counts;
    counts.foreign = candidates.foreign;
    std::vector<XmlNode> appended;
    try {
        for (const Candidate &user : candidates.users) {
            if (watched.contains(user.number)) {
                ++counts.alreadyWatched;
                continue;
            }
            watched.insert(user.number);
            appended.push_back(AppendWatchEntry(XMLDocument2, user.name, user.number));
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
