#include "watchlist/WatchList.h"

#include "core/Error.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace Tovrel {

namespace {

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

QString WatchLine(const XmlNode &entry)
{
    return ChildText(entry, QLatin1String("Name")) + QLatin1Char('(') + ChildText(entry, QLatin1String("num"))
        + QLatin1Char(')');
}

LinesRead OpenWatchList(XmlDocument &XMLDocument2, SharedState &state)
{
    // The program never makes the watch list itself; on a first start the
    // user learns where it belongs and how to begin one.
    const QFileInfo file(kWatchListFile);
    if (!file.exists() && !file.isSymLink())
        throw Error(Error::Kind::File,
                    WatchListText::tr("The watch list %1 does not exist. To begin one, save a file of that name "
                                      "holding the single line <list/>")
                        .arg(file.absoluteFilePath()),
                    kWatchListFile, WatchListText::tr("no such file"));
    XMLDocument2.Open(kWatchListFile);
    return WatchViewLines(XMLDocument2, state);
}

LinesRead WatchViewLines(const XmlDocument &XMLDocument2, SharedState &state)
{
    LinesRead read;
    try {
        for (state.watchNode = WatchRoot(XMLDocument2).FirstChild(); state.watchNode;
             state.watchNode = state.watchNode.NextSibling())
            read.lines.append(WatchLine(state.watchNode));
    } catch (...) {
        read.failure = std::current_exception();
    }
    return read;
}

bool WatchListHas(const XmlDocument &XMLDocument2, SharedState &state, const QString &number)
{
    for (state.watchNode = WatchRoot(XMLDocument2).FirstChild(); state.watchNode;
         state.watchNode = state.watchNode.NextSibling()) {
        if (ChildText(state.watchNode, QLatin1String("num")) == number)
            return true;
    }
    return false;
}

void AddWatchEntry(XmlDocument &XMLDocument2, SharedState &state, const QString &name, const QString &number)
{
    // An entry that cannot be saved stays in the list in memory: the error
    // box says so, and the next save of the list writes it.
    state.watchNode = AppendWatchEntry(XMLDocument2, name, number);
    XMLDocument2.Save();
}

XmlNode AppendWatchEntry(XmlDocument &XMLDocument2, const QString &name, const QString &number)
{
    XmlNode entry = WatchRoot(XMLDocument2).AddChild(QStringLiteral("qq"));
    SetChildText(entry, QStringLiteral("Name"), name);
    SetChildText(entry, QStringLiteral("num"), number);
    return entry;
}

} // namespace Tovrel
