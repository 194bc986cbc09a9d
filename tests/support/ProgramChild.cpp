// The program as the user starts it, settings aside: the real window, its
// real desktop, its start-up, event loop and end (RunProgram), with the
// feeds of a test's server. The close test starts it again and again and
// ends it as a user would.
//
//   program_child SERVER_HOST [--open-line N AT_MS] [--close AT_MS]
//
// Prints "shown" once its window is on screen; --open-line clicks line N of
// the watch view AT_MS after that, --close closes the window as the window
// manager's close button does (a close event to its platform window) AT_MS
// after it. The exit status is the program's.

#include "app/ApplicationSetup.h"
#include "app/Desktop.h"
#include "app/ListBox.h"
#include "app/Program.h"
#include "app/Settings.h"
#include "app/Unit1.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <cstdio>

namespace {

Tovrel::TForm1 *Window()
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *form = qobject_cast<Tovrel::TForm1 *>(widget))
            return form;
    return nullptr;
}

// Runs action once the window is on screen, after the delay.
void OnceShown(int delayMs, const std::function<void(Tovrel::TForm1 &)> &action)
{
    auto *poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, delayMs, action] {
        Tovrel::TForm1 *form = Window();
        if (!form || !form->isVisible())
            return;
        poll->deleteLater();
        QTimer::singleShot(delayMs, form, [form, action] { action(*form); });
    });
    poll->start(5);
}

} // namespace

int main(int argc, char *argv[])
{
    using namespace Tovrel;
    PrepareApplication();
    QApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const QString host = arguments.value(1);
    Settings settings{host, host, QStringLiteral("Initial caption"), QStringLiteral("A notice"),
                      std::chrono::seconds(30)};
    settings.checkInterval = std::chrono::minutes(30);
    settings.entryStorePath = QDir::current().filePath(QStringLiteral("entries.sqlite"));
    SetUpApplication(application, settings);
    RealDesktop desktop;

    OnceShown(0, [](TForm1 &) {
        std::puts("shown");
        std::fflush(stdout);
    });
    for (qsizetype at = 2; at + 1 < arguments.size(); ++at) {
        if (arguments[at] == QLatin1String("--open-line") && at + 2 < arguments.size()) {
            const int line = arguments[at + 1].toInt();
            OnceShown(arguments[at + 2].toInt(), [line](TForm1 &form) {
                ListBox *list = form.ListBox2;
                const QRect rect = list->visualRect(list->model()->index(line, 0));
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
            });
        } else if (arguments[at] == QLatin1String("--close")) {
            OnceShown(arguments[at + 1].toInt(),
                      [](TForm1 &form) { QCoreApplication::postEvent(form.windowHandle(), new QCloseEvent); });
        }
    }
    return RunProgram(settings, desktop);
}
