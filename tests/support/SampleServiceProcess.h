#pragma once

// The bundled sample feed service, started by a test as its own process.
// The test target defines TOVREL_SAMPLE_SERVICE as the path of the program.

#include <QProcess>
#include <QString>
#include <QStringList>

class SampleServiceProcess {
public:
    // Starts the service and waits until it has printed the port it listens
    // on. Without arguments it picks a free port itself.
    explicit SampleServiceProcess(const QStringList &arguments = {})
    {
        process_.setProgram(QStringLiteral(TOVREL_SAMPLE_SERVICE));
        process_.setArguments(arguments);
        process_.setProcessChannelMode(QProcess::SeparateChannels);
        process_.start();
        while (!process_.canReadLine() && process_.waitForReadyRead(10000)) {
        }
        bool isNumber = false;
        port_ = process_.readLine().trimmed().toUShort(&isNumber);
        if (!isNumber)
            port_ = 0;
    }
    ~SampleServiceProcess()
    {
        process_.kill();
        process_.waitForFinished();
    }
    SampleServiceProcess(const SampleServiceProcess &) = delete;
    SampleServiceProcess &operator=(const SampleServiceProcess &) = delete;

    // 0 when the service did not start.
    quint16 port() const { return port_; }
    QString host() const { return QStringLiteral("127.0.0.1:%1").arg(port_); }
    QString url(const QString &target) const { return QStringLiteral("http://") + host() + target; }
    QString feedUrl(const QString &uin) const { return url(QStringLiteral("/cgi-bin/cgi_rss_out?uin=") + uin); }
    // What the service has said on its error output, for failure messages.
    QString errors() { return QString::fromLocal8Bit(process_.readAllStandardError()); }
    QProcess &process() { return process_; }

private:
    QProcess process_;
    quint16 port_ = 0;
};
