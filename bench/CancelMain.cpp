// How quickly the window lets go of a fetch the user gives up on. The feed
// of a watched user stalls on a loopback server; once the progress window
// shows, the program presses its cancel button, presses Esc, or closes the
// main window as the window manager does. Measured, each over ROUNDS runs:
//   cancel, Esc: from the press to the handler's end, and to the event loop
//                taking the next event (the window answers again);
//   close:       from the close to the end of the process, measured by the
//                parent process on the same monotonic clock.
//
//   tovrel_bench_cancel [ROUNDS]            prints min/median/max in ms
//   tovrel_bench_cancel --child cancel|esc|close

#include "TestServer.h"
#include "app/ApplicationSetup.h"
#include "app/ListBox.h"
#include "app/Unit1.h"
#include "bench/BenchSettings.h"
#include "bench/Median.h"
#include "bench/QuietDesktop.h"
#include "bench/WindowShown.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <ctime>

using namespace Tovrel;

namespace {

double monotonicMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

void click(QWidget *widget, QPoint at)
{
    QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
    QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton, {}, {});
    QCoreApplication::sendEvent(widget, &press);
    QCoreApplication::sendEvent(widget, &release);
}

void key(QWidget *widget, Qt::Key which)
{
    QKeyEvent press(QEvent::KeyPress, which, {});
    QKeyEvent release(QEvent::KeyRelease, which, {});
    QCoreApplication::sendEvent(widget, &press);
    QCoreApplication::sendEvent(widget, &release);
}

int runChild(const QString &mode)
{
    TestServer server;
    server.route(QStringLiteral("/feed"),
                 "<rss><channel><title>t</title><item><title>a</title></item></channel></rss>");
    TestServer::Reply stall;
    stall.silent = true; // takes the request and never answers
    server.route(QStringLiteral("/cgi-bin/cgi_rss_out?uin=1"), stall);
    QTemporaryDir folder;
    QDir::setCurrent(folder.path());
    QFile list(QStringLiteral("list.xml"));
    if (!list.open(QIODevice::WriteOnly) || list.write("<list><qq><Name>s</Name><num>1</num></qq></list>") < 0)
        return 2;
    list.close();

    QuietDesktop desktop;
    TForm1 form(BenchSettings(server.host()), desktop);
    ShowAndWaitUntilExposed(form);

    double pressed = 0;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget *progress = form.fetchProgress.progressWindow();
        if (!progress)
            return;
        poll.stop();
        pressed = monotonicMs();
        if (mode == QLatin1String("close")) {
            std::printf("closing %.3f\n", pressed);
            std::fflush(stdout);
            form.windowHandle()->close();
        } else if (mode == QLatin1String("esc")) {
            key(progress, Qt::Key_Escape);
        } else {
            auto *cancel = progress->findChild<QPushButton *>(QStringLiteral("Cancel"));
            click(cancel, cancel->rect().center());
        }
    });
    QTimer::singleShot(0, [&] {
        poll.start(10);
        const QModelIndex line = form.ListBox2->model()->index(0, 0);
        click(form.ListBox2->viewport(), form.ListBox2->visualRect(line).center());
        if (mode == QLatin1String("close"))
            return;
        const double handlerEnded = monotonicMs();
        QTimer::singleShot(0, [&, handlerEnded] {
            std::printf("ended %.3f answered %.3f\n", handlerEnded - pressed, monotonicMs() - pressed);
            std::fflush(stdout);
            QCoreApplication::quit();
        });
    });
    return QApplication::exec();
}

struct Figures {
    std::vector<double> first, second;
};

QString spread(const std::vector<double> &values)
{
    return QStringLiteral("%1 / %2 / %3 ms")
        .arg(*std::min_element(values.begin(), values.end()), 0, 'f', 1)
        .arg(Median(values), 0, 'f', 1)
        .arg(*std::max_element(values.begin(), values.end()), 0, 'f', 1);
}

int runDriver(int rounds)
{
    std::printf("Progress window delay: %lld ms\n", qlonglong(FetchProgress::kProgressDelay.count()));
    for (const QString &mode : {QStringLiteral("cancel"), QStringLiteral("esc"), QStringLiteral("close")}) {
        Figures figures;
        for (int round = 0; round < rounds; ++round) {
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), mode});
            if (!child.waitForStarted() || !child.waitForReadyRead(120000))
                return 1;
            const QByteArray line = child.readLine().trimmed();
            if (mode == QLatin1String("close")) {
                const double closing = line.split(' ').value(1).toDouble();
                child.waitForFinished(120000);
                figures.first.push_back(monotonicMs() - closing);
            } else {
                const QList<QByteArray> words = line.split(' ');
                figures.first.push_back(words.value(1).toDouble());
                figures.second.push_back(words.value(3).toDouble());
                child.waitForFinished(120000);
            }
            if (child.exitStatus() != QProcess::NormalExit)
                return 1;
        }
        if (mode == QLatin1String("close"))
            std::printf("close -> process ended:      %s\n", qPrintable(spread(figures.first)));
        else
            std::printf("%-6s -> handler ended:      %s\n%-6s -> window answering:  %s\n", qPrintable(mode),
                        qPrintable(spread(figures.first)), qPrintable(mode), qPrintable(spread(figures.second)));
        std::fflush(stdout);
    }
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    Tovrel::PrepareApplication();
    QApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tovrel-bench"));
    if (argc == 3 && QByteArray(argv[1]) == "--child")
        return runChild(QString::fromLatin1(argv[2]));
    return runDriver(argc == 2 ? QByteArray(argv[1]).toInt() : 9);
}
