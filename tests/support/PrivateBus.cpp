#include "PrivateBus.h"

#include <QFile>

namespace {

// The session bus's rules without its service folders: nothing is started
// when a test asks for a name no one owns.
constexpr char kConfig[] = R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=%1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

constexpr int kStartMs = 30000;

} // namespace

PrivateBus::PrivateBus()
{
    const QString configPath = dir_.filePath(QStringLiteral("bus.conf"));
    QFile config(configPath);
    const QByteArray configText = QString::fromUtf8(kConfig).arg(dir_.path()).toUtf8();
    if (!config.open(QIODevice::WriteOnly) || config.write(configText) != configText.size())
        qFatal("cannot write the private bus's configuration");
    config.close();
    daemon_.start(QStringLiteral("dbus-daemon"),
                  {QStringLiteral("--config-file=") + configPath, QStringLiteral("--nofork"),
                   QStringLiteral("--print-address=1")});
    while (!daemon_.canReadLine() && daemon_.waitForReadyRead(kStartMs)) {
    }
    address_ = QString::fromUtf8(daemon_.readLine().trimmed());
}

PrivateBus::~PrivateBus()
{
    for (const QString &name : std::as_const(connectionNames_))
        QDBusConnection::disconnectFromBus(name);
    daemon_.kill();
    daemon_.waitForFinished();
}

QString PrivateBus::errors()
{
    return daemon_.errorString() + QLatin1Char('\n') + QString::fromLocal8Bit(daemon_.readAllStandardError());
}

QDBusConnection PrivateBus::connection(const QString &name)
{
    // Connection names are the process's: a bus of its own gives its own.
    const QString uniqueName = QStringLiteral("private-bus-%1-%2").arg(daemon_.processId()).arg(name);
    if (!connectionNames_.contains(uniqueName))
        connectionNames_ << uniqueName;
    return QDBusConnection::connectToBus(address_, uniqueName);
}
