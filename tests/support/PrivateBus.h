#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A D-Bus message bus of the test's own: a dbus-daemon child process for
// the lifetime of the object, so that no test reaches the user's session
// bus. It starts no service of its own accord: a name has an owner only
// when a test registers one.
class PrivateBus {
public:
    // Starts the daemon and waits until it has printed its address.
    PrivateBus();
    // Closes the connections to the bus, then ends the daemon.
    ~PrivateBus();
    PrivateBus(const PrivateBus &) = delete;
    PrivateBus &operator=(const PrivateBus &) = delete;

    // Empty when the daemon did not start; errors() then says why.
    const QString &address() const { return address_; }
    QString errors();

    // The connection called name to the bus, opened on first use: a program
    // and a service each take their own, as two processes would.
    QDBusConnection connection(const QString &name);

private:
    QTemporaryDir dir_;
    QProcess daemon_;
    QString address_;
    QStringList connectionNames_;
};
