#include "bench/WindowChild.h"

#include "app/Unit1.h"
#include "bench/BenchSettings.h"
#include "bench/CommandInput.h"
#include "bench/ProcessMemory.h"
#include "bench/QuietDesktop.h"
#include "bench/WindowShown.h"
#include "feed/FeedAddresses.h"
#include "feed/Listing.h"
#include "feed/PageFile.h"
#include "xml/Error.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QWebEngineView>
#include <cstdio>

namespace {

void answer(const QByteArray &line)
{
    std::printf("%s\n", line.constData());
    std::fflush(stdout);
}

QByteArray milliseconds(const QElapsedTimer &timer)
{
    return QByteArray::number(double(timer.nsecsElapsed()) / 1e6, 'f', 3);
}

class WindowChild {
public:
    WindowChild(const QString &serverHost, int entries)
        : host_(serverHost), entries_(entries), form_(BenchSettings(serverHost), desktop_)
    {
    }

    QByteArray start()
    {
        ShowAndWaitUntilExposed(form_);
        const qint64 peak = PeakResidentKiB();
        if (const QByteArray fault = listingFault(); !fault.isEmpty())
            return "failed start-up: " + fault;
        return "ready " + QByteArray::number(peak);
    }

    QByteArray run(const QByteArray &command)
    {
        try {
            if (command == "list")
                return list();
            if (command.startsWith("show "))
                return show(command.mid(5).toInt());
            return "failed unknown command " + command;
        } catch (const Error &error) {
            return "failed " + error.message().toUtf8();
        }
    }

private:
    // The start-up listing's own steps, run again on the same window.
    QByteArray list()
    {
        QElapsedTimer timer;
        timer.start();
        form_.XMLDocument1.Load(DefaultFeedAddress(host_));
        form_.shared.sourceMode = QStringLiteral("rss");
        ListFeed(form_.XMLDocument1, form_.shared, &form_, form_.ListBox1, ProductBanner(host_));
        const QByteArray elapsed = milliseconds(timer);
        if (const QByteArray fault = listingFault(); !fault.isEmpty())
            return "failed " + fault;
        return "listed " + elapsed;
    }

    // Selecting a line runs the window's own click handler.
    QByteArray show(int line)
    {
        QElapsedTimer timer;
        timer.start();
        form_.ListBox1->setCurrentRow(line);
        const QByteArray elapsed = milliseconds(timer);
        if (form_.Label2->text() != form_.ListBox1->item(line)->text()
            || form_.WebBrowser1->url() != QUrl::fromLocalFile(PageFilePath()) || !desktop_.boxes.isEmpty())
            return "failed line " + QByteArray::number(line) + " was not shown";
        return "shown " + elapsed;
    }

    QByteArray listingFault() const
    {
        if (!desktop_.boxes.isEmpty())
            return desktop_.boxes.join(QStringLiteral("; ")).toUtf8();
        if (form_.ListBox1->count() != entries_)
            return QByteArray::number(form_.ListBox1->count()) + " lines listed instead of "
                + QByteArray::number(entries_);
        return {};
    }

    QString host_;
    int entries_;
    QuietDesktop desktop_;
    TForm1 form_;
};

} // namespace

int RunWindowChild(const QString &serverHost, int entries)
{
    WindowChild child(serverHost, entries);
    const QByteArray started = child.start();
    answer(started);
    if (!started.startsWith("ready"))
        return 1;
    CommandInput input([&child](const QByteArray &command) { answer(child.run(command)); },
                       [] { QCoreApplication::quit(); });
    return QCoreApplication::exec();
}
