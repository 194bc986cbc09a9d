#include "bench/WatchFolder.h"

#include <QFile>
#include <stdexcept>

namespace Tovrel {

QString UserNumber(int index)
{
    return QString::number(20000000 + index);
}

WatchFolder::WatchFolder(int users)
{
    QByteArray list = "<list>\n";
    for (int user = 0; user < users; ++user)
        list += "  <qq><Name>用户" + QByteArray::number(user) + "</Name><num>" + UserNumber(user).toLatin1()
            + "</num></qq>\n";
    list += "</list>\n";
    QFile file(dir_.filePath(QStringLiteral("list.xml")));
    if (!dir_.isValid() || !file.open(QIODevice::WriteOnly) || file.write(list) != list.size())
        throw std::runtime_error("cannot write a watch list in a folder of its own");
}

void WatchFolder::copyStore(const QString &source) const
{
    // A store left by the window before may still have its log beside it.
    for (const char *suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(storePath() + QLatin1String(suffix));
    if (!QFile::copy(source, storePath()))
        throw std::runtime_error("cannot copy the store " + source.toStdString());
}

} // namespace Tovrel
