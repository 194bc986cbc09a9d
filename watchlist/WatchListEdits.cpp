#include "watchlist/WatchListEdits.h"

#include "watchlist/WatchList.h"

namespace Tovrel {

namespace {

const QString kName = QStringLiteral("Name");

} // namespace

QString WatchEntryName(const XmlDocument &XMLDocument2, int row)
{
    return ChildText(WatchRoot(XMLDocument2).ChildAt(row), kName);
}

void RemoveWatchEntry(XmlDocument &XMLDocument2, SharedState &state, int row)
{
    const XmlNode entry = WatchRoot(XMLDocument2).ChildAt(row);
    DetachedNode removed(entry);
    try {
        XMLDocument2.Save();
    } catch (...) {
        removed.restore();
        throw;
    }
    if (state.watchNode == entry)
        state.watchNode = XmlNode();
}

bool RenameWatchEntry(XmlDocument &XMLDocument2, int row, const QString &name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return false;
    XmlNode entry = WatchRoot(XMLDocument2).ChildAt(row);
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
