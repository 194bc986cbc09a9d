#include "watchlist/WatchListEdits.h"

#include "core/Error.h"
#include "watchlist/WatchList.h"

#include <QCoreApplication>

namespace Tovrel {

namespace {

struct WatchListEditsText {
    Q_DECLARE_TR_FUNCTIONS(Tovrel::WatchListEdits)
};

const QString kName = QStringLiteral("Name");

// The entry of line row, which must be an element: a comment or text among
// the entries shows as a line, but names no user.
XmlNode NamedEntry(const XmlDocument &XMLDocument2, int row)
{
    XmlNode entry = WatchRoot(XMLDocument2).ChildAt(row);
    if (!entry.IsElement())
        throw Error(
            Error::Kind::Content,
            WatchListEditsText::tr("Line %1 of the watch list is no watched user and has no remark").arg(row + 1),
            kWatchListFile);
    return entry;
}

} // namespace

QString WatchEntryName(const XmlDocument &XMLDocument2, int row)
{
    return ChildText(NamedEntry(XMLDocument2, row), kName);
}

void RemoveWatchEntry(XmlDocument &XMLDocument2, SharedState &state, int row)
{
    const XmlNode entry = WatchRoot(XMLDocument2).ChildAt(row);
    const XmlNode following = entry.NextSibling();
    DetachedNode removed(entry);
    try {
        XMLDocument2.Save();
    } catch (...) {
        removed.restore();
        throw;
    }
    // Texts on either side become one, as the saved file reads back.
    const bool joined = removed.discard();
    if (state.watchNode == entry || (joined && state.watchNode == following))
        state.watchNode = XmlNode();
}

bool RenameWatchEntry(XmlDocument &XMLDocument2, int row, const QString &name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return false;
    XmlNode entry = NamedEntry(XMLDocument2, row);
    XmlNode nameElement = FindChild(entry, kName);
    const QString before = nameElement ? nameElement.Text() : QString();
    SetChildText(entry, kName, trimmed);
    try {
        XMLDocument2.Save();
    } catch (...) {
        if (nameElement) {
            nameElement.SetText(before);
        } else {
            const DetachedNode added(FindChild(entry, kName)); // and freed
        }
        throw;
    }
    return true;
}

} // namespace Tovrel
