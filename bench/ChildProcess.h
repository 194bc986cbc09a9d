#pragma once

#include <QByteArray>
#include <QProcess>
#include <QStringList>

namespace Tovrel {

// A process the driver starts and talks to a line at a time: commands on
// its standard input, answers on its standard output. Its standard error
// goes to the driver's. Closing its input asks it to end.
class ChildProcess {
public:
    // In workingFolder when one is given, else in the driver's; with the
    // driver's environment and the variables of environment ("NAME=value").
    ChildProcess(const QString &program, const QStringList &arguments, const QString &workingFolder = {},
                 const QStringList &environment = {});
    // Ends it as finish() does, killing it when it does not end in time.
    ~ChildProcess();
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;

    // The next line of its output, waiting at most timeoutMs; throws when
    // none comes.
    QByteArray readLine(int timeoutMs = 300000);
    QByteArray ask(const QByteArray &command);
    // Closes its input and waits for it to exit.
    void finish();
    // Ends it at once: for one that no longer answers.
    void kill();
    qint64 processId() const { return process_.processId(); }

private:
    QProcess process_;
    QString name_;
};

// The benchmark's programs, which live next to each other.
QString BenchProgram(const QString &name);

} // namespace Tovrel
