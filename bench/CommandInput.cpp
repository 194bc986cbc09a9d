#include "bench/CommandInput.h"

#include <QCoreApplication>
#include <cstdio>
#include <unistd.h>

namespace Tovrel {

CommandInput::CommandInput(std::function<void(const QByteArray &)> onLine, std::function<void()> onEnd)
    : notifier_(STDIN_FILENO, QSocketNotifier::Read), onLine_(std::move(onLine)), onEnd_(std::move(onEnd))
{
    connect(&notifier_, &QSocketNotifier::activated, this, [this] { readAvailable(); });
}

void CommandInput::readAvailable()
{
    char buffer[4096];
    const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (count <= 0) {
        notifier_.setEnabled(false);
        onEnd_();
        return;
    }
    pending_.append(buffer, count);
    // A command may run an event loop of its own (a document fetch does):
    // the next command, or the end of the input, waits until it is done.
    notifier_.setEnabled(false);
    qsizetype end;
    while ((end = pending_.indexOf('\n')) >= 0) {
        const QByteArray line = pending_.left(end).trimmed();
        pending_.remove(0, end + 1);
        onLine_(line);
    }
    notifier_.setEnabled(true);
}

void Answer(const QByteArray &line)
{
    std::printf("%s\n", line.constData());
    std::fflush(stdout);
}

} // namespace Tovrel
