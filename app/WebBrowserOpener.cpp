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

Error OpenerError(const QString &message, const QString &shownAddress, const QString &detail)
{
    return Error(Error::Kind::Browser, message, shownAddress, detail);
}

Error MissingOpener(const QString &shown)
{
    return OpenerError(OpenerText::tr("No web browser could be started for %1: the program xdg-open, which starts "
                                      "it, is missing (it comes with the package xdg-utils)")
                           .arg(shown),
                       shown, kOpener);
}

// What ended the opener, in the user's words.
Error ExitError(const QString &shown, QProcess::ExitStatus exit, int status)
{
    if (exit == QProcess::CrashExit)
        return OpenerError(
            OpenerText::tr("No web browser could be started for %1: xdg-open stopped unexpectedly").arg(shown), shown,
            QStringLiteral("xdg-open crashed"));
    const QString detail = QStringLiteral("xdg-open exit status %1").arg(status);
    switch (status) {
    case 3:
        return OpenerError(
            OpenerText::tr("No web browser could be started for %1: no web browser is set up on this computer")
                .arg(shown),
            shown, detail);
    case 4: return OpenerError(OpenerText::tr("The web browser could not open %1").arg(shown), shown, detail);
    default:
        return OpenerError(OpenerText::tr("No web browser could be started for %1: xdg-open ended with status %2")
                               .arg(shown, QString::number(status)),
                           shown, detail);
    }
}

Error StartError(const QString &shown, const QString &why)
{
    return OpenerError(
        OpenerText::tr("No web browser could be started for %1: xdg-open could not be run (%2)").arg(shown, why), shown,
        why);
}

} // namespace

void StartWebBrowserOpener(const QUrl &url, const std::function<void(const std::optional<Error> &)> &finished)
{
    const QString shown = ShownAddress(url);
    const QString opener = QStandardPaths::findExecutable(kOpener);
    if (opener.isEmpty()) {
        QTimer::singleShot(0, qApp, [finished, shown] { finished(MissingOpener(shown)); });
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
    QObject::connect(process, &QProcess::finished, process, [=](int status, QProcess::ExitStatus exit) {
        process->deleteLater();
        finished(exit == QProcess::NormalExit && status == 0 ? std::nullopt
                                                             : std::optional(ExitError(shown, exit, status)));
    });
    // A crash comes to finished too; an opener that cannot start, only here.
    QObject::connect(process, &QProcess::errorOccurred, process, [=](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        process->deleteLater();
        finished(StartError(shown, process->errorString()));
    });
    process->start();
}

} // namespace Tovrel
