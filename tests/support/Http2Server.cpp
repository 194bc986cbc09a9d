#include "Http2Server.h"

#include "HttpsRedirector.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTest>

namespace {

void WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("HTTP/2 test server: cannot write %s", qPrintable(path));
}

} // namespace

Http2Server::Http2Server()
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("nghttpd"));
    if (program.isEmpty())
        return;
    QDir(dir_.path()).mkdir(QStringLiteral("htdocs"));
    WriteFile(dir_.filePath(QStringLiteral("key.pem")), HttpsRedirector::kPrivateKey);
    WriteFile(dir_.filePath(QStringLiteral("cert.pem")), HttpsRedirector::kCertificate);
    process_.setProcessChannelMode(QProcess::MergedChannels);
    process_.start(program,
                   {QStringLiteral("--verbose"), QStringLiteral("--address=127.0.0.1"),
                    QStringLiteral("--htdocs=") + dir_.filePath(QStringLiteral("htdocs")),
                    QString::number(port_.number()), dir_.filePath(QStringLiteral("key.pem")),
                    dir_.filePath(QStringLiteral("cert.pem"))});
    if (!process_.waitForStarted())
        return;
    // Ready once it takes connections.
    running_ = QTest::qWaitFor(
        [this] {
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, port_.number());
            return probe.waitForConnected(200);
        },
        10000);
}

Http2Server::~Http2Server()
{
    process_.kill();
    process_.waitForFinished();
}

void Http2Server::serve(const QString &name, const QByteArray &body) const
{
    WriteFile(dir_.filePath(QStringLiteral("htdocs/") + name), body);
}

QString Http2Server::url(const QString &target) const
{
    return QStringLiteral("https://127.0.0.1:%1%2").arg(port_.number()).arg(target);
}

QByteArray Http2Server::log()
{
    log_ += process_.readAll();
    return log_;
}
