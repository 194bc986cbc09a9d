#include "watchlist/WatchList.h"

namespace Tovrel {

QString WatchLine(const XmlNode &entry)
{
    return ChildText(entry, QLatin1String("Name")) + QLatin1Char('(') + ChildText(entry, QLatin1String("num"))
        + QLatin1Char(')');
}

LinesRead OpenWatchList(XmlDocument &XMLDocument2, SharedState &state)
{
    XMLDocument2.Open(kWatchListFile);
    return WatchViewLines(XMLDocument2, state);
}

LinesRead WatchViewLines(const XmlDocument &XMLDocument2, SharedState &state)
{
    LinesRead read;
    try {
        for (state.watchNode = XMLDocument2.DocumentElement().FirstChild(); state.watchNode;
             state.watchNode = state.watchNode.NextSibling())
            read.lines.append(WatchLine(state.watchNode));
    } catch (...) {
        read.failure = std::current_exception();
    }
    return read;
}

bool WatchListHas(const XmlDocument &XMLDocument2, SharedState &state, const QString &number)
{
    for (state.watchNode = XMLDocument2.DocumentElement().FirstChild(); state.watchNode;
         state.watchNode = state.watchNode.NextSibling()) {
        if (ChildText(state.watchNode, QLatin1String("num")) == number)
            return true;
    }
    return false;
}

void AddWatchEntry(XmlDocument &XMLDocument2, SharedState &state, const QString &name, const QString &number)
{
    state.watchNode = XMLDocument2.DocumentElement().AddChild(QStringLiteral("qq"));
    SetChildText(state.watchNode, QStringLiteral("Name"), name);
    SetChildText(state.watchNode, QStringLiteral("num"), number);
    XMLDocument2.Save();
}

} // namespace Tovrel
