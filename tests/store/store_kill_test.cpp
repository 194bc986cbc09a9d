// A process killed while it records entries must leave the store whole:
// it opens, SQLite finds nothing wrong in it, every batch the process
// reported recorded is there, the batch under way is there entirely or not
// at all, and each feed's count of unread entries matches its entries.

#include "StoreLoop.h"
#include "store/EntryStore.h"

#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

using namespace Tovrel;

namespace {

constexpr int kRounds = 24;

// The first column of each row a statement gives, read from the file as
// another program would.
QVariantList ColumnOf(const QString &path, const QString &statement)
{
    const QString name = QStringLiteral("store-kill-test");
    QVariantList values;
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        database.setDatabaseName(path);
        QSqlQuery query(database);
        if (!database.open() || !query.exec(statement))
            qFatal("%s: %s", qPrintable(statement), qPrintable(query.lastError().text()));
        while (query.next())
            values << query.value(0);
    }
    QSqlDatabase::removeDatabase(name);
    return values;
}

// The batches of a round found in the store, by number, with the entries
// found of each.
QMap<int, int> BatchesFound(const QString &path, const QString &round)
{
    QMap<int, int> found;
    const QVariantList keys = ColumnOf(path,
                                       QStringLiteral("SELECT key FROM entries WHERE feed IN "
                                                      "(SELECT id FROM feeds WHERE address LIKE '%1/%')")
                                           .arg(round));
    for (const QVariant &key : keys)
        ++found[key.toString().section(QLatin1Char('/'), 1, 1).toInt()];
    return found;
}

} // namespace

class StoreKillTest : public QObject {
    Q_OBJECT

private slots:
    void killedWhileRecordingKeepsEveryCommit()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("entries.sqlite"));
        int killedMidRecord = 0;
        qint64 entries = 0;
        for (int round = 0; round < kRounds; ++round) {
            const QString name = QStringLiteral("r%1").arg(round);
            QProcess helper;
            helper.start(QStringLiteral(TOVREL_STORE_LOOP), {path, name});
            QVERIFY(helper.waitForStarted());
            // The moment of the kill varies from round to round, the same on
            // every run: after 0 to 4 batches, in even rounds as soon as the
            // next batch has begun, in odd ones once it has been recorded.
            const QByteArray awaited = (round % 2 ? "recorded " : "recording ") + QByteArray::number(round % 5) + '\n';
            QByteArray output;
            while (!output.contains(awaited)) {
                QVERIFY2(helper.waitForReadyRead(10000), qPrintable(helper.readAllStandardError()));
                output += helper.readAllStandardOutput();
            }
            helper.kill(); // SIGKILL
            QVERIFY(helper.waitForFinished());
            output += helper.readAllStandardOutput();

            const QList<QByteArray> steps = output.trimmed().split('\n');
            const int recorded = int(steps.count() / 2);
            const bool midRecord = steps.last().startsWith("recording");
            killedMidRecord += midRecord;

            QCOMPARE(ColumnOf(path, QStringLiteral("PRAGMA integrity_check")), QVariantList{QStringLiteral("ok")});
            const QMap<int, int> found = BatchesFound(path, name);
            for (int batch = 0; batch < recorded; ++batch)
                QCOMPARE(found.value(batch), BatchSize(batch));
            // The batch under way may have been committed before its
            // "recorded" was printed; then it is there whole.
            const int underWay = found.value(recorded);
            QVERIFY2(underWay == 0 || (midRecord && underWay == BatchSize(recorded)),
                     qPrintable(QStringLiteral("round %1: %2 of batch %3").arg(round).arg(underWay).arg(recorded)));
            QCOMPARE(found.size(), recorded + (underWay ? 1 : 0));
            QCOMPARE(ColumnOf(path,
                              QStringLiteral("SELECT count(*) FROM feeds WHERE unread != (SELECT count(*) "
                                             "FROM entries WHERE feed = feeds.id AND read_at IS NULL)")),
                     QVariantList{0});
            for (const int count : found)
                entries += count;
        }
        qInfo("%d of %d kills landed while a batch was being recorded", killedMidRecord, kRounds);
        QVERIFY(killedMidRecord >= kRounds / 4);

        EntryStore store(path);
        QVERIFY(store.available());
        QVERIFY(!store.takeProblem());
        qint64 unread = 0;
        for (const int count : store.unreadCounts())
            unread += count;
        QCOMPARE(unread, entries);
    }
};

QTEST_GUILESS_MAIN(StoreKillTest)
#include "store_kill_test.moc"
