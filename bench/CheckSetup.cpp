#include "bench/CheckSetup.h"

#include "core/SiteAddresses.h"
#include "core/WebAddress.h"
#include "feed/FeedEntries.h"
#include "store/EntryStore.h"
#include "xml/XmlParse.h"

#include <QElapsedTimer>
#include <QFile>
#include <stdexcept>

namespace Tovrel {

namespace {

// A feed's entries, as the check reads them from its document and hands
// them to the store.
QList<SeenEntry> EntriesOf(const XmlNode &root, const CheckedBefore &before)
{
    const FeedEntries read = ReadFeedEntries(root);
    if (read.root != FeedEntries::Root::Rss || read.failure || read.entries.size() != before.entries)
        throw std::runtime_error("the benchmark's feed did not read as the check reads it");
    QList<SeenEntry> seen;
    seen.reserve(read.entries.size());
    for (const FeedEntry &entry : read.entries)
        seen.append({entry.key, entry.title, [entry] {
                         return EntryTexts{entry.link(), entry.pubDate(), entry.description()};
                     }});
    return seen;
}

void CopyFile(const QString &source, const QString &target)
{
    for (const char *suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(target + QLatin1String(suffix));
    if (!QFile::copy(source, target))
        throw std::runtime_error("cannot copy " + source.toStdString());
}

} // namespace

QString UserFeed(const QString &host, int user)
{
    return FeedAddressFor(host, UserNumber(user));
}

void MakeStoreCheckedBefore(const QString &path, const QString &host, const QByteArray &feed,
                            const CheckedBefore &before)
{
    const XmlNode root = ParseXml(feed, QStringLiteral("feed"));
    const QList<SeenEntry> entries = EntriesOf(root, before);
    const QString title = ReadFeedEntries(root).title;
    EntryStore store(path);
    for (int user = 0; user < before.users; ++user) {
        const QString address = UserFeed(host, user);
        const bool news = user < before.usersWithNews;
        store.record(address, news ? entries.mid(before.newEntries) : entries);
        store.setFeedTitle(address, title);
        store.markAllRead(address);
        if (!before.etag.isEmpty())
            store.setFetchValidators(address, {QString::fromLatin1(news ? "\"older\"" : before.etag), {}});
    }
    if (!store.available() || !store.finishArchiving())
        throw std::runtime_error("the store checked before could not be made");
}

double ParseAndRecord(const QString &checkedBefore, const QString &storePath, const QString &host,
                      const QByteArray &feed, const CheckedBefore &before)
{
    CopyFile(checkedBefore, storePath);
    EntryStore store(storePath);
    QElapsedTimer timer;
    timer.start();
    for (int user = 0; user < before.users; ++user) {
        const QString address = UserFeed(host, user);
        const RecordedFeed recorded =
            store.record(address, EntriesOf(ParseXml(feed, ShownAddress(address), "utf-8"), before));
        if (recorded.newKeys.size() != (user < before.usersWithNews ? before.newEntries : 0))
            throw std::runtime_error("the parses found other new entries than the check does");
    }
    return MillisecondsSince(timer);
}

WindowProcess StartCheckWindow(const FeedServer &server, const WatchFolder &folder, const QString &checkedBefore,
                               int entries, WindowProcess::Engine engine)
{
    folder.copyStore(checkedBefore);
    return WindowProcess(server.host(), entries, engine, folder.path(), folder.storePath());
}

CheckRun RunCheck(WindowProcess &window, const CheckedBefore &before)
{
    const std::vector<double> checked = NumbersIn(window.ask("check"), "checked", 7);
    if (checked[4] != 1)
        throw std::runtime_error("the check sent " + std::to_string(int(checked[4])) + " notifications, not one");
    if (checked[5] != before.usersWithNews || checked[6] != before.usersWithNews)
        throw std::runtime_error("the check marked other users than those with new entries, or some failed");
    return {checked[0], checked[1], checked[2], checked[3]};
}

} // namespace Tovrel
