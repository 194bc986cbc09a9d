/*
 * Opens, reads, searches and extends the watch list, reaching its root through WatchRoot, which
 * throws while the document is not active. Reading collects the entries first and then builds the
 * view's lines, moving state.watchNode along, so the shared cursor marks the entry at which an
 * error stopped it. The Append functions change only the document in memory, and the Add functions
 * save it afterwards.
 */
#include "watchlist/WatchList.h"

#include "core/Error.h"
#include "watchlist/FeedAddress.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace Tovrel {

namespace {

// Gives tr() a translation context, since free functions have no class to supply one.
struct WatchListText {
    Q_DECLARE_TR_FUNCTIONS(Tovrel::WatchList)
};

} // namespace

XmlNode WatchRoot(const XmlDocument &XMLDocument2)
{
    if (!XMLDocument2.Active())
        throw Error(Error::Kind::Content,
                    WatchListText::tr("The watch list %1 could not be read when the program started, so no user can "
                                      "be added. Put it right and start the program again")
                        .arg(QFileInfo(kWatchListFile).absoluteFilePath()),
                    kWatchListFile);
    return XMLDocument2.DocumentElement();
}

WatchListRead OpenWatchList(XmlDocument &XMLDocument2, SharedState &state)
{
    // The program never makes the watch list itself; on a first start the
    // user learns where it belongs and how to begin one.
    const QFileInfo file(kWatchListFile);
    // A link whose target is missing fails exists() but passes isSymLink(), so it goes on to Open
    // instead of being reported as absent.
    if (!file.exists() && !file.isSymLink())
        throw Error(Error::Kind::File,
                    WatchListText::tr("The watch list %1 does not exist. To begin one, save a file of that name "
                                      "holding the single line <list/>")
                        .arg(file.absoluteFilePath()),
                    kWatchListFile, WatchListText::tr("no such file"));
    XMLDocument2.Open(kWatchListFile);
    // Errors up to here are thrown; those of the reading come back in view.failure.
    return ReadWatchList(XMLDocument2, state);
}

WatchListRead ReadWatchList(const XmlDocument &XMLDocument2, SharedState &state)
{
    WatchListRead read;
    try {
        read.entries = WatchEntries(WatchRoot(XMLDocument2));
        // Reached only once the entries are in hand, so an error from WatchRoot leaves the cursor
        // where it was.
        state.watchNode = XmlNode();
        for (const WatchEntry &entry : read.entries) {
            // Set before line() can throw. If the second of three entries has an unreadable name,
            // entries holds three, the view holds one line and the cursor rests on the second.
            state.watchNode = entry.node;
            read.view.lines.append(entry.line());
        }
        state.watchNode = XmlNode();
    } catch (...) {
        read.view.failure = std::current_exception();
    }
    return read;
}

LinesRead WatchViewLines(const XmlDocument &XMLDocument2, SharedState &state)
{
    return ReadWatchList(XMLDocument2, state).view;
}

// A match leaves watchNode on the matching entry, and no match clears it. An unreadable number met
// before a match throws, with the cursor on that entry.
bool WatchListHas(const XmlDocument &XMLDocument2, SharedState &state, const QString &number)
{
    for (const WatchEntry &entry : WatchEntries(WatchRoot(XMLDocument2))) {
        state.watchNode = entry.node;
        if (entry.number.value() == number)
            return true;
    }
    state.watchNode = XmlNode();
    return false;
}

void AddWatchEntry(XmlDocument &XMLDocument2, SharedState &state, const QString &name, const QString &number)
{
    // An entry that cannot be saved stays in the list in memory: the error
    // box says so, and the next save of the list writes it.
    state.watchNode = AppendWatchEntry(XMLDocument2, name, number);
    XMLDocument2.Save();
}

bool WatchListHasFeed(const XmlDocument &XMLDocument2, const QString &address)
{
    const QString wanted = NormalizedFeedAddress(address);
    // A feed whose address cannot be read is passed over here, not raised as an error.
    for (const WatchEntry &entry : WatchEntries(WatchRoot(XMLDocument2)))
        if (entry.isFeed() && entry.url.readable() && NormalizedFeedAddress(entry.url.text) == wanted)
            return true;
    return false;
}

void AddFeedEntry(XmlDocument &XMLDocument2, const QString &name, const QString &address)
{
    const XmlNode line = AppendFeedEntry(XMLDocument2, name, address);
    try {
        XMLDocument2.Save();
    } catch (...) {
        // Goes out of scope as the error is passed on, so the caller finds the list in memory
        // without the unsaved line.
        const DetachedNode unsaved(line); // and freed
        throw;
    }
}

// Stores the address as given; normalising it is up to the caller. The returned node lets a caller
// take the line out again when a later save fails.
XmlNode AppendFeedEntry(XmlDocument &XMLDocument2, const QString &name, const QString &address)
{
    XmlNode entry = WatchRoot(XMLDocument2).AddChild(QStringLiteral("feed"));
    SetChildText(entry, QStringLiteral("Name"), name);
    SetChildText(entry, QStringLiteral("url"), address);
    return entry;
}

XmlNode AppendWatchEntry(XmlDocument &XMLDocument2, const QString &name, const QString &number)
{
    XmlNode entry = WatchRoot(XMLDocument2).AddChild(QStringLiteral("qq"));
    SetChildText(entry, QStringLiteral("Name"), name);
    SetChildText(entry, QStringLiteral("num"), number);
    return entry;
}

} // namespace Tovrel
