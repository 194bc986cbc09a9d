// When each feed is checked again: after failures, doubling to a ceiling;
// when its server asks for a time; within its own time to live; and who
// asked for the check.

#include "core/Error.h"
#include "model/CheckSchedule.h"

#include <QtTest>

using namespace Tovrel;
using std::chrono::minutes;

namespace {

const QString kFeed = QStringLiteral("http://blog.example/feed");
const QDateTime kStart(QDate(2027, 1, 4), QTime(8, 0), Qt::UTC);

Error Failure(Error::Kind kind, const QDateTime &retryAfter = {})
{
    Error::Details details;
    details.retryAfter = retryAfter;
    return Error(kind, QStringLiteral("failed"), details);
}

// Minutes after kStart.
QDateTime At(double minutesAfter)
{
    return kStart.addMSecs(qint64(minutesAfter * 60000));
}

} // namespace

class CheckScheduleTest : public QObject {
    Q_OBJECT

private slots:
    // Each failure in a row, the check after it coming once the feed's wait
    // is over: how long it waits each time, from the check that failed.
    void failuresInARow_data()
    {
        QTest::addColumn<int>("intervalMinutes");
        QTest::addColumn<Error::Kind>("kind");
        QTest::addColumn<QString>("retryAfter"); // minutes after the check; empty: none
        QTest::addColumn<QList<int>>("waits");   // minutes, after each failure
        QTest::newRow("one interval, doubling, to six hours")
            << 30 << Error::Kind::Network << QString() << QList<int>{30, 60, 120, 240, 360, 360};
        QTest::newRow("checks only when asked: five minutes first")
            << 0 << Error::Kind::Timeout << QString() << QList<int>{5, 10, 20, 40, 80, 160, 320, 360, 360};
        QTest::newRow("an interval longer than the ceiling")
            << 600 << Error::Kind::HttpStatus << QString() << QList<int>{360, 360};
        QTest::newRow("the server's time")
            << 30 << Error::Kind::HttpStatus << QStringLiteral("45") << QList<int>{45, 45, 45};
        QTest::newRow("the server's time, at most six hours")
            << 30 << Error::Kind::HttpStatus << QStringLiteral("1440") << QList<int>{360, 360};
        QTest::newRow("the server's time gone")
            << 30 << Error::Kind::HttpStatus << QStringLiteral("-1") << QList<int>{0, 0};
        QTest::newRow("a document that came whole waits for nothing")
            << 30 << Error::Kind::Parse << QString() << QList<int>{0, 0, 0};
        QTest::newRow("nor does a blog that is not open")
            << 30 << Error::Kind::Content << QString() << QList<int>{0, 0};
    }
    void failuresInARow()
    {
        QFETCH(int, intervalMinutes);
        QFETCH(Error::Kind, kind);
        QFETCH(QString, retryAfter);
        QFETCH(QList<int>, waits);
        CheckSchedule schedule{minutes(intervalMinutes)};
        double now = 0;
        for (const int wait : waits) {
            const QDateTime serverTime = retryAfter.isEmpty() ? QDateTime() : At(now + retryAfter.toDouble());
            schedule.failed(kFeed, At(now), Failure(kind, serverTime));
            QCOMPARE(schedule.waitsUntil(kFeed).isValid(), wait > 0);
            if (wait > 0) {
                QCOMPARE(schedule.waitsUntil(kFeed), At(now + wait));
                QVERIFY(!schedule.due(kFeed, At(now + wait - 1), CheckSchedule::Asker::User));
                QVERIFY(!schedule.due(kFeed, At(now + wait / 2.0), CheckSchedule::Asker::Timer));
            }
            QVERIFY(schedule.due(kFeed, At(now + wait), CheckSchedule::Asker::User));
            now += wait;
        }
        // A check that reads the feed ends the wait, and the next failure
        // waits as the first did.
        schedule.read(kFeed, At(now), std::nullopt);
        QVERIFY(!schedule.waitsUntil(kFeed).isValid());
        QVERIFY(schedule.due(kFeed, At(now), CheckSchedule::Asker::User));
        schedule.failed(kFeed, At(now),
                        Failure(kind, retryAfter.isEmpty() ? QDateTime() : At(now + retryAfter.toDouble())));
        QCOMPARE(schedule.waitsUntil(kFeed), waits.first() > 0 ? At(now + waits.first()) : QDateTime());
    }

    // Waiting ends with a check that finds the feed unchanged, and when the
    // user lists the feed.
    void theWaitEnds()
    {
        CheckSchedule schedule{minutes(30)};
        schedule.failed(kFeed, At(0), Failure(Error::Kind::Network));
        schedule.unchanged(kFeed, At(1));
        QVERIFY(schedule.due(kFeed, At(1), CheckSchedule::Asker::User));
        schedule.failed(kFeed, At(2), Failure(Error::Kind::Network));
        QVERIFY(!schedule.due(kFeed, At(3), CheckSchedule::Asker::User));
        schedule.listed(kFeed);
        QVERIFY(schedule.due(kFeed, At(3), CheckSchedule::Asker::User));
        QVERIFY(!schedule.waitsUntil(kFeed).isValid());
        QVERIFY(schedule.due(QStringLiteral("http://other.example/"), At(0), CheckSchedule::Asker::Timer));
    }

    // A feed's own time to live keeps the interval's checks from it until
    // it is over; the user asking for every feed is not held by it.
    void timeToLive_data()
    {
        QTest::addColumn<int>("timeToLive");    // minutes
        QTest::addColumn<QList<int>>("checks"); // minutes after the check that read it, on the timer
        QTest::addColumn<QList<bool>>("due");
        QTest::newRow("two intervals: every other check")
            << 60 << QList<int>{30, 60, 90} << QList<bool>{false, true, true};
        QTest::newRow("the timer a little early") << 60 << QList<int>{29, 59} << QList<bool>{false, true};
        QTest::newRow("within the interval: every check") << 20 << QList<int>{30, 60} << QList<bool>{true, true};
        QTest::newRow("at most a day") << 7 * 24 * 60 << QList<int>{1410, 1440} << QList<bool>{false, true};
    }
    void timeToLive()
    {
        QFETCH(int, timeToLive);
        QFETCH(QList<int>, checks);
        QFETCH(QList<bool>, due);
        CheckSchedule schedule{minutes(30)};
        schedule.read(kFeed, At(0), minutes(timeToLive));
        for (qsizetype at = 0; at < checks.size(); ++at) {
            QCOMPARE(schedule.due(kFeed, At(checks[at]), CheckSchedule::Asker::Timer), due[at]);
            QVERIFY(schedule.due(kFeed, At(checks[at]), CheckSchedule::Asker::User));
        }
        // Unchanged since, the feed says what it said: counted from the
        // check that found it so.
        schedule.unchanged(kFeed, At(100));
        QVERIFY(!schedule.due(kFeed, At(100 + std::min(timeToLive, 1440) - 5), CheckSchedule::Asker::Timer));
        QVERIFY(schedule.due(kFeed, At(100 + std::min(timeToLive, 1440)), CheckSchedule::Asker::Timer));
        // Read again without one, it is checked at every interval.
        schedule.read(kFeed, At(200), std::nullopt);
        QVERIFY(schedule.due(kFeed, At(201), CheckSchedule::Asker::Timer));
    }
};

QTEST_GUILESS_MAIN(CheckScheduleTest)
#include "check_schedule_test.moc"
