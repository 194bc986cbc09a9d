#pragma once

#include <QByteArray>
#include <QProcess>
#include <QStringList>

// A process the driver starts and talks to a line at a time: commands on
// its standard input, answers on its standard output. Its standard error
// goes to the driver's. Closing its input asks it to end.
class ChildProcess {
public:
    ChildProcess(const QString &program, const QStringList &arguments, const QString &workingDirectory = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;

    // The next line of its output, waiting at most timeoutMs; throws when
    // none comes.
    QByteArray readLine(int timeoutMs = 300000);
    QByteArray ask(const QByteArray &command);
    // Closes its input and waits for it to exit.
    void finish();
    qint64 processId() const { return process_.processId(); }

private:
    QProcess process_;
    QString name_;
};

// The bench programs live next to each other.
QString BenchProgram(const QString &name);
