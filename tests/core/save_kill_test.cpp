// A process killed while it saves "list.xml" must leave the watch list as it
// was before that save or as it is after it: the file always opens and holds
// the old entries, or the old ones and the new one, never anything else.
// The helper process kills itself at the step of the save the test names.

#include "core/Error.h"
#include "watchlist/WatchList.h"
#include "xml/XmlDocument.h"

#include "core/AtomicFile.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace Tovrel;

namespace {

constexpr int kStartingEntries = 2000;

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

} // namespace

class SaveKillTest : public QObject {
    Q_OBJECT

private slots:
    void killedWhileSavingKeepsTheOldOrTheNewList_data()
    {
        QTest::addColumn<SaveStep>("step");
        QTest::addColumn<int>("save");
        QTest::addColumn<int>("kept"); // the entries added that the file holds after the kill
        for (const int save : {0, 2}) {
            QTest::addRow("save %d, the new file open", save) << SaveStep::Opened << save << save;
            QTest::addRow("save %d, half written", save) << SaveStep::HalfWritten << save << save;
            QTest::addRow("save %d, written", save) << SaveStep::Written << save << save;
            QTest::addRow("save %d, in place", save) << SaveStep::Committed << save << save + 1;
        }
    }
    void killedWhileSavingKeepsTheOldOrTheNewList()
    {
        QFETCH(SaveStep, step);
        QFETCH(int, save);
        QFETCH(int, kept);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("list.xml"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(StartingList());
        file.close();
        QString error;
        const QStringList before = LinesOf(path, error);
        QCOMPARE(before.size(), kStartingEntries);

        QProcess helper;
        helper.start(QStringLiteral(TOVREL_SAVE_LOOP),
                     {path, QStringLiteral("n"), QString::number(int(step)), QString::number(save)});
        QVERIFY(helper.waitForFinished(60000));
        QVERIFY2(helper.exitStatus() == QProcess::CrashExit, qPrintable(helper.readAllStandardError()));

        QCOMPARE(LinesOf(path, error), before + AddedLines(QStringLiteral("n"), kept));
        QCOMPARE(error, QString());
    }
};

QTEST_GUILESS_MAIN(SaveKillTest)
#include "save_kill_test.moc"
