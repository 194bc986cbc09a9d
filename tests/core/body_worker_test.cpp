// The work on a body in a thread of its own: how much of the raw body may
// wait for it, how it ends, that stopping it leaves the sink alone, and
// which threads the bodies are worked on.

#include "HostileReplies.h"
#include "core/BodyThreads.h"
#include "core/BodyWorker.h"

#include <QtTest>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <unistd.h>

using namespace Tovrel;

namespace {

// A sink whose first step lasts until the test lets it go, or until it is
// interrupted; it keeps what it takes.
class GatedSink : public BodySink {
public:
    QByteArray taken;
    std::atomic<int> calls = 0;
    std::atomic<bool> ended = false;
    std::atomic<bool> interrupted = false;
    std::atomic<pid_t> thread = 0; // the one it was begun on
    // A step that throws this, once let go.
    std::optional<Error> failure;

    void begin(const QByteArray &) override
    {
        thread = gettid();
        ++calls;
    }
    void take(QByteArrayView bytes) override
    {
        ++calls;
        std::unique_lock lock(mutex_);
        gate_.wait(lock, [this] { return open_ || interrupted; });
        if (interrupted)
            throw Error(Error::Kind::Cancelled, QStringLiteral("interrupted"));
        if (failure)
            throw *failure;
        taken.append(bytes);
    }
    void end() override
    {
        ++calls;
        ended = true;
    }
    void interrupt() override
    {
        const std::lock_guard lock(mutex_);
        interrupted = true;
        gate_.notify_all();
    }
    void open()
    {
        const std::lock_guard lock(mutex_);
        open_ = true;
        gate_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable gate_;
    bool open_ = false;
};

// A worker on a body in coding, and the news it has sent.
struct Worked {
    std::atomic<int> news = 0;
    BodyWorker worker;

    Worked(GatedSink &sink, const QByteArray &coding)
        : worker(sink, "utf-8", std::move(ContentDecoder::forCoding(coding, 64 * 1024 * 1024).decoder),
                 [this] { ++news; })
    {
    }
};

bool ThreadRuns(pid_t thread)
{
    return QFileInfo::exists(QStringLiteral("/proc/self/task/%1").arg(thread));
}

QByteArray Pattern(qsizetype bytes)
{
    QByteArray pattern;
    for (int i = 0; pattern.size() < bytes; ++i)
        pattern += QByteArray::number(i) + ' ';
    return pattern.left(bytes);
}

} // namespace

class BodyWorkerTest : public QObject {
    Q_OBJECT

private slots:
    // While the sink holds the work up, the raw body waits up to the mark
    // and no further; once the worker has worked through half of it, it
    // says so, and the rest is taken. Nothing is lost or reordered.
    void theQueueIsBounded()
    {
        GatedSink sink;
        Worked worked(sink, "identity");
        const QByteArray body = Pattern(BodyWorker::kQueueBytes + 8 * 1024 * 1024);
        constexpr qsizetype kPiece = 1024 * 1024;
        qsizetype at = 0;
        while (at < body.size() && worked.worker.queue(QByteArrayView(body).sliced(at, kPiece)))
            at += kPiece;
        QCOMPARE(at, BodyWorker::kQueueBytes);
        QVERIFY(!worked.worker.drained());
        QCOMPARE(worked.news.load(), 0);
        sink.open();
        QTRY_COMPARE_WITH_TIMEOUT(worked.news.load(), 1, 60000);
        QVERIFY(worked.worker.drained());
        // The rest, waiting for the worker whenever it says no.
        while (at < body.size()) {
            const int news = worked.news;
            if (worked.worker.queue(QByteArrayView(body).sliced(at, kPiece)))
                at += kPiece;
            else
                QTRY_VERIFY_WITH_TIMEOUT(worked.news > news && worked.worker.drained(), 60000);
        }
        worked.worker.close();
        QTRY_COMPARE_WITH_TIMEOUT(worked.worker.outcome(), BodyWorker::Outcome::Whole, 60000);
        QCOMPARE(sink.taken, body);
        QVERIFY(sink.ended);
    }

    // Stopping interrupts a step under way and waits for it: the sink is
    // never called again.
    void stoppingInterruptsTheSink()
    {
        GatedSink sink;
        Worked worked(sink, "gzip");
        QVERIFY(worked.worker.queue(Deflated(Pattern(1024 * 1024), 31)));
        QTRY_COMPARE_WITH_TIMEOUT(sink.calls.load(), 2, 60000);
        worked.worker.stop();
        QVERIFY(sink.interrupted);
        const int calls = sink.calls;
        worked.worker.close();
        QCOMPARE(sink.calls.load(), calls);
        QCOMPARE(worked.worker.outcome(), BodyWorker::Outcome::Working);
        QVERIFY(!sink.ended);
    }

    // How the work ends, and that the owner hears of it.
    void outcomes_data()
    {
        QTest::addColumn<QByteArray>("coding");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("sinkFails");
        QTest::addColumn<BodyWorker::Outcome>("outcome");
        const QByteArray text = Pattern(300 * 1024);
        QTest::newRow("whole") << QByteArray("gzip") << Deflated(text, 31) << false << BodyWorker::Outcome::Whole;
        QTest::newRow("empty") << QByteArray() << QByteArray() << false << BodyWorker::Outcome::Whole;
        QTest::newRow("cut short") << QByteArray("gzip") << Deflated(text, 31).chopped(9) << false
                                   << BodyWorker::Outcome::Damaged;
        QTest::newRow("unpacks to too much")
            << QByteArray("gzip") << Gzipped({}, "x", 65 * 1024 * 1024) << false << BodyWorker::Outcome::TooLarge;
        QTest::newRow("the sink fails") << QByteArray("gzip") << Deflated(text, 31) << true
                                        << BodyWorker::Outcome::SinkFailed;
    }
    void outcomes()
    {
        QFETCH(QByteArray, coding);
        QFETCH(QByteArray, body);
        QFETCH(bool, sinkFails);
        QFETCH(BodyWorker::Outcome, outcome);
        GatedSink sink;
        if (sinkFails)
            sink.failure = Error(Error::Kind::Parse, QStringLiteral("not a document"));
        sink.open();
        Worked worked(sink, coding);
        QVERIFY(worked.worker.queue(body));
        worked.worker.close();
        QTRY_COMPARE_WITH_TIMEOUT(worked.worker.outcome(), outcome, 60000);
        QCOMPARE(worked.news.load(), 1);
        QCOMPARE(bool(worked.worker.sinkError()), sinkFails);
        if (sinkFails)
            QCOMPARE(worked.worker.sinkError()->kind(), Error::Kind::Parse);
        QCOMPARE(bool(sink.ended), outcome == BodyWorker::Outcome::Whole);
    }

    // Bodies worked on at once each have a thread of their own, never the
    // caller's. Once they have ended, kSpareBodyThreads of those threads
    // wait for the next bodies, which take them rather than new ones, and
    // the others end.
    void threadsAreKeptForTheNextBodies()
    {
        constexpr int kAtOnce = kSpareBodyThreads + 3;
        std::vector<std::unique_ptr<GatedSink>> sinks;
        std::vector<std::unique_ptr<Worked>> workers;
        QSet<pid_t> threads;
        for (int body = 0; body < kAtOnce; ++body) {
            sinks.push_back(std::make_unique<GatedSink>());
            workers.push_back(std::make_unique<Worked>(*sinks.back(), "identity"));
            QVERIFY(workers.back()->worker.queue("x"));
            // Held in its first step: the next body cannot have its thread.
            QTRY_COMPARE_WITH_TIMEOUT(sinks.back()->calls.load(), 2, 60000);
            threads.insert(sinks.back()->thread);
        }
        QCOMPARE(threads.size(), kAtOnce);
        QVERIFY(!threads.contains(gettid()));
        for (int body = 0; body < kAtOnce; ++body) {
            sinks[body]->open();
            workers[body]->worker.close();
            QTRY_COMPARE_WITH_TIMEOUT(workers[body]->worker.outcome(), BodyWorker::Outcome::Whole, 60000);
        }
        workers.clear();
        const auto running = [&] { return std::count_if(threads.begin(), threads.end(), ThreadRuns); };
        QTRY_COMPARE_WITH_TIMEOUT(running(), kSpareBodyThreads, 60000);

        GatedSink next;
        next.open();
        Worked worked(next, "identity");
        QVERIFY(worked.worker.queue("x"));
        worked.worker.close();
        QTRY_COMPARE_WITH_TIMEOUT(worked.worker.outcome(), BodyWorker::Outcome::Whole, 60000);
        QVERIFY(threads.contains(next.thread));
        QVERIFY(ThreadRuns(next.thread));
    }
};

QTEST_GUILESS_MAIN(BodyWorkerTest)
#include "body_worker_test.moc"
