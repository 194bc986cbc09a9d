#include "watchlist/WatchList.h"

#include "core/Error.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace Tovrel {

namespace {

struct WatchListText {
    Q_DECLARE_TR_FUNCTIONS(Tovrel::WatchList)
};

// The root of the watch list; a clear error when none could be read at
// start-up, since nothing can be looked up or added then.
XmlNode watchRoot(const XmlDocument &XMLDocument2)
{
    if (!XMLDocument2.Active())
        throw Error(Error::Kind::Content,
                    WatchListText::tr("The watch list %1 could not be read when the program started, so no user can "
                                      "be added. Put it right and start the program again")
                        .arg(QFileInfo(kWatchListFile).absoluteFilePath()),
                    kWatchListFile);
    return XMLDocument2.DocumentElement();
}

} // namespace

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
        for (state.watchNode = watchRoot(XMLDocument2).FirstChild(); state.watchNode;
             state.watchNode = state.watchNode.NextSibling())
            read.lines.append(WatchLine(state.watchNode));
    } catch (...) {
        read.failure = std::current_exception();
    }
    return read;
}

bool WatchListHas(const XmlDocument &XMLDocument2, SharedState &state, const QString &number)
{
    for (state.watchNode = watchRoot(XMLDocument2).FirstChild(); state.watchNode;
         state.watchNode = state.watchNode.NextSibling()) {
        if (ChildText(state.watchNode, QLatin1String("num")) == number)
            return true;
    }
    return false;
}

void AddWatchEntry(XmlDocument &XMLDocument2, SharedState &state, const QString &name, const QString &number)
{
    state.watchNode = watchRoot(XMLDocument2).AddChild(QStringLiteral("qq"));
    SetChildText(state.watchNode, QStringLiteral("Name"), name);
    SetChildText(state.watchNode, QStringLiteral("num"), number);
    XMLDocument2.Save();
}

} // namespace Tovrel
