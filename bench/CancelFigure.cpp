// How quickly the window lets go of a fetch the user gives up on. The feed
// of a watched user stalls on a loopback server; once the progress window
// shows, the user presses its cancel button, presses Esc, or closes the
// main window as the window manager does.

#include "RecordingDesktop.h"
#include "TestServer.h"
#include "Workspace.h"
#include "app/FetchProgress.h"
#include "app/ListBox.h"
#include "app/Unit1.h"
#include "bench/BenchSettings.h"
#include "bench/CancelChild.h"
#include "bench/CommandInput.h"
#include "bench/Figures.h"
#include "bench/Report.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <ctime>
#include <stdexcept>

namespace Tovrel {

namespace {

// The monotonic clock, which the benchmark and its children share.
double monotonicMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

const QString kModes[] = {QStringLiteral("cancel"), QStringLiteral("esc"), QStringLiteral("close")};

} // namespace

int RunCancelChild(const QString &mode)
{
    TestServer server;
    server.route(QStringLiteral("/feed"),
                 "<rss><channel><title>t</title><item><title>a</title></item></channel></rss>");
    TestServer::Reply stall;
    stall.silent = true; // takes the request and never answers
    server.route(QStringLiteral("/cgi-bin/cgi_rss_out?uin=1"), stall);
    const Workspace workspace("<list><qq><Name>s</Name><num>1</num></qq></list>");
    RecordingDesktop desktop;
    TForm1 form(BenchSettings(server.host()), desktop);
    form.show();
    if (!QTest::qWaitForWindowExposed(&form))
        return 1;

    double pressed = 0;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget *progress = form.fetchProgress.progressWindow();
        if (!progress)
            return;
        poll.stop();
        pressed = monotonicMs();
        if (mode == QLatin1String("close")) {
            Answer("closing " + QByteArray::number(pressed, 'f', 3));
            form.windowHandle()->close();
        } else if (mode == QLatin1String("esc")) {
            QTest::keyClick(progress, Qt::Key_Escape);
        } else {
            QTest::mouseClick(progress->findChild<QPushButton *>(QStringLiteral("Cancel")), Qt::LeftButton);
        }
    });
    QTimer::singleShot(0, [&] {
        poll.start(10);
        ClickLine(form.ListBox2, 0); // returns once the fetch has ended
        if (mode == QLatin1String("close"))
            return;
        const double handlerEnded = monotonicMs();
        QTimer::singleShot(0, [&, handlerEnded] {
            Answer("ended " + QByteArray::number(handlerEnded - pressed, 'f', 3) + ' '
                   + QByteArray::number(monotonicMs() - pressed, 'f', 3));
            QCoreApplication::quit();
        });
    });
    return QApplication::exec();
}

void MeasureCancel(Bench &bench)
{
    std::vector<double> figures[std::size(kModes)][2];
    for (int round = 0; round < bench.options().rounds; ++round) {
        for (size_t which = 0; which < std::size(kModes); ++which) {
            ChildProcess child(BenchProgram(QStringLiteral("tovrel_bench")),
                               {QStringLiteral("--cancel"), kModes[which]});
            const QByteArray line = child.readLine(120000);
            if (kModes[which] == QLatin1String("close")) {
                const double closing = NumbersIn(line, "closing").front();
                child.finish();
                figures[which][0].push_back(monotonicMs() - closing);
            } else {
                const std::vector<double> ended = NumbersIn(line, "ended", 2);
                child.finish();
                figures[which][0].push_back(ended[0]);
                figures[which][1].push_back(ended[1]);
            }
        }
    }
    Report::Table table("Giving up a stalled fetch, ms",
                        {"the user", "to the handler's end", "to the window answering", "to the process's end"});
    table.row({"presses the progress window's cancel button", Report::Spread(figures[0][0], 1),
               Report::Spread(figures[0][1], 1)});
    table.row({"presses Esc", Report::Spread(figures[1][0], 1), Report::Spread(figures[1][1], 1)});
    table.row({"closes the main window", "", "", Report::Spread(figures[2][0], 1)});
    table.print({
        "A watched user's feed stalls on a loopback server; the user clicks the user's line, and once the",
        "progress window shows (after " + std::to_string(FetchProgress::kProgressDelay.count())
            + " ms) gives up. Each a fresh window process, " + std::to_string(bench.options().rounds) + " of each.",
        "to the handler's end: from the press to the end of ListBox2Click; to the window answering: to the",
        "  event loop taking the next event. to the process's end: from the close to the end of the",
        "  process, seen by the benchmark on the same monotonic clock.",
    });
}

} // namespace Tovrel
