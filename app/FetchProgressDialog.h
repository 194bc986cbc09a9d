#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

namespace Tovrel {

// The small window shown while a document is slow to arrive: what is
// loading, how much of it has come, and a button to cancel. Esc and the
// window's own close button cancel as well (rejected).
class FetchProgressDialog : public QDialog {
    Q_OBJECT

public:
    FetchProgressDialog(const QString &address, QWidget *parent);

    // total is -1 while the server has not said how much is coming.
    void showReceived(qint64 received, qint64 total);

    QPushButton *cancelButton() const { return cancelButton_; }

private:
    QLabel *received_;
    QProgressBar *bar_;
    QPushButton *cancelButton_;
};

} // namespace Tovrel
