#include "bench/WindowChild.h"

#include "app/BrowserView.h"
#include "app/CaptionLabel.h"
#include "app/ListBox.h"
#include "app/Unit1.h"
#include "bench/BenchSettings.h"
#include "bench/CommandInput.h"
#include "bench/ProcessMemory.h"
#include "bench/QuietDesktop.h"
#include "bench/WindowShown.h"
#include "core/Error.h"
#include "feed/PageFile.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMouseEvent>
#include <cstdio>

using namespace Tovrel;

namespace {

void answer(const QByteArray &line)
{
    std::printf("%s\n", line.constData());
    std::fflush(stdout);
}

// Selects a line as the user does: a click on it.
void ClickLine(ListBox *list, int row)
{
    const QModelIndex index = list->model()->index(row, 0);
    list->scrollTo(index);
    const QPoint at = list->visualRect(index).center();
    QMouseEvent press(QEvent::MouseButtonPress, at, list->viewport()->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      {});
    QMouseEvent release(QEvent::MouseButtonRelease, at, list->viewport()->mapToGlobal(at), Qt::LeftButton, {}, {});
    QCoreApplication::sendEvent(list->viewport(), &press);
    QCoreApplication::sendEvent(list->viewport(), &release);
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
        form_.ListDefaultFeed();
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
        ClickLine(form_.ListBox1, line);
        const QByteArray elapsed = milliseconds(timer);
        if (form_.Label2->text() != form_.ListBox1->lines().value(line)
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
