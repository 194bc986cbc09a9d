#include "bench/ChildProcess.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <stdexcept>

namespace Tovrel {

ChildProcess::ChildProcess(const QString &program, const QStringList &arguments, const QString &workingFolder,
                           const QStringList &environment)
    : name_(program.section(QLatin1Char('/'), -1))
{
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    if (!workingFolder.isEmpty())
        process_.setWorkingDirectory(workingFolder);
    if (!environment.isEmpty())
        process_.setEnvironment(QProcess::systemEnvironment() + environment);
    process_.start(program, arguments);
    if (!process_.waitForStarted())
        throw std::runtime_error("cannot start " + program.toStdString() + ": " + process_.errorString().toStdString());
}

ChildProcess::~ChildProcess()
{
    if (process_.state() == QProcess::NotRunning)
        return;
    process_.closeWriteChannel();
    if (!process_.waitForFinished(30000))
        kill();
}

QByteArray ChildProcess::readLine(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!process_.canReadLine()) {
        if (process_.state() == QProcess::NotRunning || deadline.hasExpired()
            || !process_.waitForReadyRead(int(deadline.remainingTime()))) {
            if (process_.canReadLine())
                break;
            throw std::runtime_error(name_.toStdString() + " gave no answer (it "
                                     + (process_.state() == QProcess::NotRunning ? "exited" : "timed out") + ")");
        }
    }
    return process_.readLine().trimmed();
}

QByteArray ChildProcess::ask(const QByteArray &command)
{
    process_.write(command + '\n');
    process_.waitForBytesWritten();
    return readLine();
}

void ChildProcess::finish()
{
    process_.closeWriteChannel();
    if (!process_.waitForFinished(60000))
        throw std::runtime_error(name_.toStdString() + " did not exit");
}

void ChildProcess::kill()
{
    process_.kill();
    process_.waitForFinished();
}

QString BenchProgram(const QString &name)
{
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + name;
}

} // namespace Tovrel
