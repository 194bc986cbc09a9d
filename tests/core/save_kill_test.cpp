// A process killed while it saves "list.xml" must leave the watch list as it
// was before that save or as it is after it: the file always opens and holds
// the old entries, or the old ones and the new one, never anything else.

#include "core/Error.h"
#include "watchlist/WatchList.h"
#include "xml/XmlDocument.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

using namespace Tovrel;

namespace {

constexpr int kRounds = 100;
// Enough entries that a save takes a while, so kills land inside one.
constexpr int kStartingEntries = 20000;

QByteArray StartingList()
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<list>\n";
    for (int i = 0; i < kStartingEntries; ++i)
        xml += "  <qq><Name>用户" + QByteArray::number(i) + "</Name><num>" + QByteArray::number(100000 + i)
            + "</num></qq>\n";
    return xml + "</list>\n";
}

// The watch view's lines of the file; the error's message when it does not open.
QStringList LinesOf(const QString &path, QString &error)
{
    QStringList lines;
    try {
        XmlDocument document;
        document.Open(path);
        for (XmlNode entry = document.DocumentElement().FirstChild(); entry; entry = entry.NextSibling())
            lines << ReadWatchEntry(entry).line();
    } catch (const Error &e) {
        error = e.message();
    }
    return lines;
}

QStringList AddedLines(const QString &prefix, int count)
{
    QStringList lines;
    for (int n = 0; n < count; ++n)
        lines << prefix + QString::number(n) + QLatin1Char('(') + QString::number(n) + QLatin1Char(')');
    return lines;
}

// Whether the process has a file open in the folder: once it has read the
// watch list, only a save opens one there, for the new file. Linux shows a
// process's open files under /proc, the new file too while it has no name.
bool HasFileOpenIn(qint64 pid, const QString &folder)
{
    const QDir descriptors(QStringLiteral("/proc/%1/fd").arg(pid));
    const QStringList entries = descriptors.entryList(QDir::Files | QDir::System);
    for (const QString &entry : entries)
        if (QFile::symLinkTarget(descriptors.filePath(entry)).startsWith(folder + QLatin1Char('/')))
            return true;
    return false;
}

} // namespace

class SaveKillTest : public QObject {
    Q_OBJECT

private slots:
    void killedWhileSavingKeepsTheOldOrTheNewList()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("list.xml"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(StartingList());
        file.close();
        QString error;
        QStringList expected = LinesOf(path, error);
        QCOMPARE(expected.size(), kStartingEntries);

        // The same moments on every run.
        QRandomGenerator random(20261214);
        int killedMidSave = 0;
        int killedWhileWriting = 0;
        for (int round = 0; round < kRounds; ++round) {
            const QString prefix = QStringLiteral("r%1-").arg(round);
            QProcess helper;
            helper.start(QStringLiteral(TOVREL_SAVE_LOOP), {path, prefix});
            QVERIFY(helper.waitForStarted());
            QByteArray output;
            while (!output.contains("saving 0")) {
                QVERIFY2(helper.waitForReadyRead(10000), qPrintable(helper.readAllStandardError()));
                output += helper.readAllStandardOutput();
            }
            // Even rounds kill anywhere in the saves; odd ones as soon as the
            // save has begun to write, the moments that a save which is not
            // atomic would not survive.
            const bool whileWriting = round % 2 == 1;
            if (whileWriting) {
                QElapsedTimer waited;
                waited.start();
                while (!HasFileOpenIn(helper.processId(), dir.path()))
                    QVERIFY(waited.elapsed() < 10000);
            } else {
                QThread::usleep(random.bounded(100000u));
            }
            helper.kill(); // SIGKILL
            QVERIFY(helper.waitForFinished());
            output += helper.readAllStandardOutput();

            const QList<QByteArray> steps = output.trimmed().split('\n');
            const int saved = int(steps.count() / 2);
            const bool midSave = steps.last().startsWith("saving");
            killedMidSave += midSave;
            killedWhileWriting += midSave && whileWriting;

            const QStringList lines = LinesOf(path, error);
            QVERIFY2(error.isEmpty(), qPrintable(QStringLiteral("round %1: %2").arg(round).arg(error)));
            // The save under way may have been complete before its "saved" was printed.
            const QStringList before = expected + AddedLines(prefix, saved);
            const QStringList after = expected + AddedLines(prefix, saved + 1);
            QVERIFY2(
                lines == before || (midSave && lines == after),
                qPrintable(
                    QStringLiteral("round %1: %2 entries after %3 saves").arg(round).arg(lines.size()).arg(saved)));
            expected = lines;
        }
        qInfo("%d of %d kills landed during a save, %d of them once the new file was open", killedMidSave, kRounds,
              killedWhileWriting);
        QVERIFY(killedMidSave >= kRounds / 2);
        QVERIFY(killedWhileWriting >= kRounds / 4);
    }
};

QTEST_GUILESS_MAIN(SaveKillTest)
#include "save_kill_test.moc"
