#include "app/WebBrowserOpener.h"

#include "core/WebAddress.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

namespace Tovrel {

namespace {

struct OpenerText {
    Q_DECLARE_TR_FUNCTIONS(Tovrel::WebBrowserOpener)
};

const QString kOpener = QStringLiteral("xdg-open");

Error openerError(const QString &message, const QString &shownAddress, const QString &detail)
{
    return Error(Error::Kind::Browser, message, shownAddress, detail);
}

Error missingOpener(const QString &shown)
{
    return openerError(OpenerText::tr("No web browser could be started for %1: the program xdg-open, which starts "
                                      "it, is missing (it comes with the package xdg-utils)")
                           .arg(shown),
                       shown, kOpener);
}

// What the opener's exit status means, in the user's words.
Error exitError(const QString &shown, int status)
{
    const QString detail = QStringLiteral("xdg-open exit status %1").arg(status);
    switch (status) {
    case 3:
        return openerError(
            OpenerText::tr("No web browser could be started for %1: no web browser is set up on this computer")
                .arg(shown),
            shown, detail);
    case 4: return openerError(OpenerText::tr("The web browser could not open %1").arg(shown), shown, detail);
    default:
        return openerError(OpenerText::tr("No web browser could be started for %1: xdg-open ended with status %2")
                               .arg(shown, QString::number(status)),
                           shown, detail);
    }
}

} // namespace

void StartWebBrowserOpener(const QUrl &url, const std::function<void(const std::optional<Error> &)> &finished)
{
    const QString shown = ShownAddress(url);
    const QString opener = QStandardPaths::findExecutable(kOpener);
    if (opener.isEmpty()) {
        QTimer::singleShot(0, qApp, [finished, shown] { finished(missingOpener(shown)); });
        return;
    }
    // Not owned: a process destroyed while it runs would be killed.
    auto *process = new QProcess;
    process->setProgram(opener);
    process->setArguments({QString::fromLatin1(url.toEncoded())});
    process->setStandardInputFile(QProcess::nullDevice());
    // What the opener says goes where the program's own messages go, and is
    // never gathered up here.
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    QObject::connect(process, &QProcess::finished, process,
                     [process, shown, finished](int status, QProcess::ExitStatus exit) {
                         process->deleteLater();
                         if (exit == QProcess::CrashExit)
                             finished(openerError(OpenerText::tr("No web browser could be started for %1: "
                                                                 "xdg-open stopped unexpectedly")
                                                      .arg(shown),
                                                  shown, process->errorString()));
                         else if (status != 0)
                             finished(exitError(shown, status));
                         else
                             finished(std::nullopt);
                     });
    QObject::connect(process, &QProcess::errorOccurred, process, [process, shown, finished](QProcess::ProcessError error) {
        // A crash is reported when the process has finished.
        if (error != QProcess::FailedToStart)
            return;
        process->deleteLater();
        finished(openerError(OpenerText::tr("No web browser could be started for %1: xdg-open could not be run (%2)")
                                 .arg(shown, process->errorString()),
                             shown, process->errorString()));
    });
    process->start();
}

} // namespace Tovrel
