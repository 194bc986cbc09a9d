#pragma once

#include <QByteArray>
#include <QSocketNotifier>
#include <functional>

namespace Tovrel {

// Reads the commands a benchmark child gets from the driver on its standard
// input, one a line, from the child's event loop: between commands the
// window goes on with its own work, as it would between a user's clicks.
class CommandInput : public QObject {
public:
    CommandInput(std::function<void(const QByteArray &line)> onLine, std::function<void()> onEnd);

private:
    void readAvailable();

    QSocketNotifier notifier_;
    QByteArray pending_;
    std::function<void(const QByteArray &)> onLine_;
    std::function<void()> onEnd_;
};

// Writes a line of the child's answer to the driver.
void Answer(const QByteArray &line);

} // namespace Tovrel
