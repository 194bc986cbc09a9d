#include "bench/WindowChild.h"
#include "model/ReaderModel.h"

#include "RecordingDesktop.h"
#include "app/ArchiveWindow.h"
#include "app/BrowserView.h"
#include "app/CaptionLabel.h"
#include "app/LineListView.h"
#include "app/ListBox.h"
#include "app/Unit1.h"
#include "bench/BenchSettings.h"
#include "bench/CommandInput.h"
#include "bench/FeedGenerator.h"
#include "bench/LoopLatency.h"
#include "bench/Report.h"
#include "core/Error.h"
#include "feed/PageFile.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QPixmap>
#include <QScopeGuard>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <functional>

namespace Tovrel {

namespace {

// How long the window may take to start, or the entry view to draw a body.
constexpr qint64 kPatienceMs = 60000;
// How long a check may take: one of 10 000 users takes tens of seconds.
constexpr qint64 kCheckPatienceMs = 600000;

double Milliseconds(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

QByteArray Number(double value)
{
    return QByteArray::number(value, 'f', 3);
}

// Lets the event loop run for about a millisecond: the browser engine
// hands its frames over through it.
void Pause()
{
    QEventLoop loop;
    QTimer::singleShot(1, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// The colour on screen near the view's top left corner, inside the body's
// margin, where the page colour shows: read back from the display server,
// so it is what the user sees, not what the view holds to draw next.
QRgb ColourShown(QWidget *view)
{
    QWidget *window = view->window();
    const QPoint at = view->mapTo(window, QPoint(4, 4));
    return window->screen()->grabWindow(window->winId(), at.x(), at.y(), 1, 1).toImage().pixel(0, 0);
}

bool SameColour(QRgb shown, unsigned colour)
{
    const auto near = [](int a, unsigned b) { return std::abs(a - int(b & 0xFF)) <= 3; };
    return near(qRed(shown), colour >> 16) && near(qGreen(shown), colour >> 8) && near(qBlue(shown), colour);
}

QByteArray Hex(unsigned colour)
{
    return '#' + QByteArray::number(colour & 0xFFFFFF, 16).rightJustified(6, '0');
}

class WindowChild {
public:
    WindowChild(const QString &serverHost, int entries, const std::optional<QString> &store)
        : entries_(entries), form_(settingsFor(serverHost, store), desktop_)
    {
        QObject::connect(form_.WebBrowser2, &BrowserView::loadFinished, [this](bool ok) { homeLoaded_ = ok; });
        // The marks of a long listing come a moment after it.
        QObject::connect(&form_.model(), &ReaderModel::listedMarksChanged, [this] {
            if (form_.model().listedMarksKnown() && marksKnownMs_ < 0)
                marksKnownMs_ = Milliseconds(clock_);
        });
        clock_.start();
    }

    // Shown, and with the engine started as the program does it, once the
    // home page has loaded.
    QByteArray start(bool engine)
    {
        form_.show();
        if (!QTest::qWaitForWindowExposed(&form_))
            return "failed start-up: the window was not shown";
        if (engine) {
            form_.startBrowserEngineOnceShown();
            QElapsedTimer waited;
            waited.start();
            while (!homeLoaded_ && desktop_.boxes.isEmpty()) {
                if (waited.elapsed() > kPatienceMs)
                    return "failed start-up: the home page did not load";
                Pause();
            }
            if (!form_.WebBrowser1->engineWidget())
                return "failed start-up: the entry view has no browser engine";
        }
        if (const QByteArray fault = listingFault(); !fault.isEmpty())
            return "failed start-up: " + fault;
        return "ready";
    }

    QByteArray run(const QByteArray &command)
    {
        try {
            if (command == "list")
                return list();
            if (command.startsWith("show "))
                return show(command.mid(5).toInt());
            if (command == "fill")
                return fill();
            if (command.startsWith("open "))
                return open(command.mid(5).toInt());
            if (command == "check")
                return check();
            if (command == "marks")
                return marks();
            if (command == "archive")
                return archive();
            return "failed unknown command " + command;
        } catch (const Error &error) {
            return "failed " + error.message().toUtf8();
        }
    }

private:
    static Settings settingsFor(const QString &serverHost, const std::optional<QString> &store)
    {
        Settings settings = BenchSettings(serverHost);
        settings.entryStorePath = store;
        return settings;
    }

    // The start-up listing's own steps, run again on the same window.
    QByteArray list()
    {
        QElapsedTimer timer;
        timer.start();
        marksKnownMs_ = -1;
        form_.listDefaultFeed();
        const double elapsed = Milliseconds(timer);
        listed();
        // The window draws the new listing before the driver goes on.
        QCoreApplication::processEvents();
        if (const QByteArray fault = listingFault(); !fault.isEmpty())
            return "failed " + fault;
        return "listed " + Number(elapsed);
    }

    // A click on a line runs the window's own click handler; the body is on
    // screen once the entry view's frame shows the body's colour.
    QByteArray show(int line)
    {
        QWidget *view = form_.WebBrowser1->engineWidget();
        if (!view)
            return "failed the window runs without its browser engine";
        const unsigned colour = EntryColour(line);
        if (SameColour(ColourShown(view), colour))
            return "failed the entry view shows line " + QByteArray::number(line) + "'s colour before the click";
        QElapsedTimer timer;
        timer.start();
        ClickLine(form_.ListBox1, line);
        const double handler = Milliseconds(timer);
        if (form_.Label2->text() != form_.ListBox1->lines().value(line)
            || form_.WebBrowser1->url() != QUrl::fromLocalFile(form_.pageFile()) || !desktop_.boxes.isEmpty())
            return "failed line " + QByteArray::number(line) + " was not shown";
        std::vector<double> looks;
        for (;;) {
            QElapsedTimer look;
            look.start();
            const QRgb shown = ColourShown(view);
            looks.push_back(Milliseconds(look));
            if (SameColour(shown, colour))
                break;
            if (timer.elapsed() > kPatienceMs)
                return "failed the entry view never drew line " + QByteArray::number(line) + " (" + Hex(colour)
                    + "); it shows " + Hex(shown);
            Pause();
        }
        return "shown " + Number(handler) + ' ' + Number(Milliseconds(timer)) + ' ' + Number(Median(looks));
    }

    // A click on a watched user's line, as the user lists a blog.
    QByteArray open(int line)
    {
        if (line < 0 || line >= form_.ListBox2->count())
            return "failed no watched user on line " + QByteArray::number(line);
        QElapsedTimer timer;
        timer.start();
        marksKnownMs_ = -1;
        ClickLine(form_.ListBox2, line);
        const double elapsed = Milliseconds(timer);
        listed();
        QCoreApplication::processEvents();
        if (const QByteArray fault = listingFault(); !fault.isEmpty())
            return "failed " + fault;
        return "opened " + Number(elapsed);
    }

    // A listing has been drawn: its marks are known now, or come later.
    void listed()
    {
        listedMs_ = Milliseconds(clock_);
        if (form_.model().listedMarksKnown() && marksKnownMs_ < 0)
            marksKnownMs_ = listedMs_;
    }

    // How long after the last listing its marks were known, once they are.
    QByteArray marks()
    {
        while (marksKnownMs_ < 0) {
            if (Milliseconds(clock_) - listedMs_ > kPatienceMs)
                return "failed the marks of the listing did not come";
            Pause();
        }
        return "marks " + Number(std::max(0.0, marksKnownMs_ - listedMs_));
    }

    // Ctrl+F, as the user opens the archive: from the key to its first
    // lines drawn.
    QByteArray archive()
    {
        // The display has no window manager to make it the active window,
        // whose keys the window's shortcuts take.
        QApplication::setActiveWindow(&form_);
        QElapsedTimer timer;
        timer.start();
        QTest::keyClick(&form_, Qt::Key_F, Qt::ControlModifier);
        auto *window = form_.findChild<ArchiveWindow *>();
        auto *list = window ? window->findChild<LineListView *>(QStringLiteral("archiveList")) : nullptr;
        if (!list)
            return "failed the archive did not open";
        while (list->model()->rowCount() == 0) {
            if (timer.elapsed() > kPatienceMs)
                return "failed the archive listed nothing";
            Pause();
        }
        window->repaint();
        return "archived " + Number(Milliseconds(timer));
    }

    // The check runs in this event loop beside the timer, as it runs beside
    // the user's work. Its end is timed as the model tells it, not at the
    // timer's next firing: a check of a few tens of milliseconds would
    // otherwise be measured up to a tick long.
    QByteArray check()
    {
        const qsizetype notified = desktop_.notifications.size();
        QElapsedTimer timer;
        double elapsed = -1;
        const QMetaObject::Connection ended =
            QObject::connect(&form_.model(), &ReaderModel::checkingChanged, [&](bool running) {
                if (!running && elapsed < 0)
                    elapsed = Milliseconds(timer);
            });
        const auto disconnect = qScopeGuard([&] { QObject::disconnect(ended); });
        timer.start();
        form_.model().checkEveryUser();
        if (!form_.model().checking())
            return "failed the check did not start";
        const std::optional<std::vector<double>> lateness =
            LatenessUntil([this] { return !form_.model().checking(); }, std::chrono::milliseconds(kCheckPatienceMs));
        if (!lateness || elapsed < 0)
            return "failed the check did not end";
        if (!desktop_.boxes.isEmpty())
            return "failed " + desktop_.boxes.front().text.toUtf8();
        int bold = 0;
        int described = 0;
        for (int line = 0; line < form_.ListBox2->count(); ++line) {
            const LineMark mark = form_.ListBox2->mark(line);
            bold += mark.bold ? 1 : 0;
            described += mark.description.isEmpty() ? 0 : 1;
        }
        return "checked " + Number(elapsed) + ' ' + QByteArray::number(lateness->size()) + ' '
            + Number(*std::max_element(lateness->begin(), lateness->end())) + ' ' + Number(Percentile(*lateness, 0.99))
            + ' ' + QByteArray::number(desktop_.notifications.size() - notified) + ' ' + QByteArray::number(bold) + ' '
            + QByteArray::number(described);
    }

    // Lines for the entry list that share nothing with those it holds.
    QStringList freshLines() const
    {
        QStringList lines;
        lines.reserve(entries_);
        for (int i = 0; i < entries_; ++i)
            lines << EntryTitle(i);
        return lines;
    }

    // The entry list's own fill, replace (as a listing over a listing does)
    // and clear, each call timed alone.
    QByteArray fill()
    {
        ListBox *list = form_.ListBox1;
        const QStringList listed = list->lines();
        list->clear();
        const auto timed = [](const std::function<void()> &call) {
            QElapsedTimer timer;
            timer.start();
            call();
            return Number(Milliseconds(timer));
        };
        QStringList lines = freshLines();
        const QByteArray filled = timed([&] { list->setLines(std::move(lines)); });
        lines = freshLines();
        const QByteArray replaced = timed([&] { list->setLines(std::move(lines)); });
        const QByteArray cleared = timed([&] { list->clear(); });
        list->setLines(listed);
        if (list->count() != entries_)
            return "failed the listing was not put back";
        return "filled " + filled + ' ' + replaced + ' ' + cleared;
    }

    QByteArray listingFault() const
    {
        if (!desktop_.boxes.isEmpty())
            return desktop_.boxes.front().text.toUtf8();
        if (form_.ListBox1->count() != entries_)
            return QByteArray::number(form_.ListBox1->count()) + " lines listed instead of "
                + QByteArray::number(entries_);
        return {};
    }

    int entries_;
    RecordingDesktop desktop_;
    TForm1 form_;
    bool homeLoaded_ = false;
    QElapsedTimer clock_;
    double listedMs_ = 0;      // when the last listing was drawn
    double marksKnownMs_ = -1; // when its marks were known; -1: not yet
};

} // namespace

int RunWindowChild(const QString &serverHost, int entries, bool engine, const std::optional<QString> &store)
{
    WindowChild child(serverHost, entries, store);
    const QByteArray started = child.start(engine);
    Answer(started);
    if (started != "ready")
        return 1;
    const CommandInput input([&child](const QByteArray &command) { Answer(child.run(command)); },
                             [] { QCoreApplication::quit(); });
    return QCoreApplication::exec();
}

} // namespace Tovrel
