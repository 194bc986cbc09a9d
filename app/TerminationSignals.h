#pragma once

#include <QObject>

class QSocketNotifier;

namespace Tovrel {

// SIGTERM (a user logging out, `kill`) and SIGINT (Ctrl+C in a terminal),
// taken out of the signal handler into the event loop: the handler only
// writes a byte to a pipe, and a notifier on the other end says so here.
// While one lives, those signals end nothing by themselves; the program
// ends as it does when its window closes.
class TerminationSignals : public QObject {
    Q_OBJECT

public:
    explicit TerminationSignals(QObject *parent = nullptr);
    // The signals' own handling comes back.
    ~TerminationSignals() override;

    // Whether a signal has come.
    bool received() const { return received_; }

signals:
    void terminationRequested();

private:
    void readPipe();

    QSocketNotifier *notifier_ = nullptr;
    bool received_ = false;
};

} // namespace Tovrel
