#include "watchlist/WatchList.h"

#include <QListWidget>
#include <QSignalBlocker>

namespace {

void appendWatchLines(const XmlDocument &XMLDocument2, SharedState &state, QListWidget *ListBox2)
{
    QStringList lines;
    for (state.watchNode = XMLDocument2.DocumentElement().FirstChild(); state.watchNode;
         state.watchNode = state.watchNode.NextSibling()) {
        lines.append(ChildText(state.watchNode, QStringLiteral("Name")) + QLatin1Char('(')
                     + ChildText(state.watchNode, QStringLiteral("num")) + QLatin1Char(')'));
    }
    const QSignalBlocker quiet(ListBox2);
    ListBox2->addItems(lines);
}

} // namespace

void OpenWatchList(XmlDocument &XMLDocument2, SharedState &state, QListWidget *ListBox2)
{
    XMLDocument2.Open(kWatchListFile);
    appendWatchLines(XMLDocument2, state, ListBox2);
}

void FillWatchView(const XmlDocument &XMLDocument2, SharedState &state, QListWidget *ListBox2)
{
    {
        const QSignalBlocker quiet(ListBox2);
        ListBox2->clear();
    }
    appendWatchLines(XMLDocument2, state, ListBox2);
}

bool WatchListHas(const XmlDocument &XMLDocument2, SharedState &state, const QString &number)
{
    for (state.watchNode = XMLDocument2.DocumentElement().FirstChild(); state.watchNode;
         state.watchNode = state.watchNode.NextSibling()) {
        if (ChildText(state.watchNode, QStringLiteral("num")) == number)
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
