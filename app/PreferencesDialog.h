#pragma once

#include "app/Preferences.h"

#include <QDialog>
#include <memory>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace Tovrel {

// The dialog 设置: the check's interval in minutes (0: none on a timer,
// only when asked),
// whether it checks at start-up, whether new entries are notified, and the
// proxy (the system's, none, or one given by hand: host, port, user name
// and password, which is never shown), with the buttons 确定 and 取消.
// 确定 waits for a host and a port while the proxy is given by hand.
class PreferencesDialog : public QDialog {
public:
    PreferencesDialog(const Preferences &preferences, QWidget *parent);

    // What the dialog holds, over the preferences it was given.
    Preferences preferences() const;

private:
    void showProxyFields();

    Preferences given_;
    QSpinBox *interval_;
    QCheckBox *atStart_;
    QCheckBox *notify_;
    QRadioButton *systemProxy_;
    QRadioButton *noProxy_;
    QRadioButton *manualProxy_;
    QLineEdit *host_;
    QLineEdit *port_;
    QLineEdit *user_;
    QLineEdit *password_;
    QPushButton *accept_ = nullptr;
};

// The dialog RealDesktop shows, owned by the active window.
std::unique_ptr<PreferencesDialog> MakePreferencesDialog(const Preferences &preferences);

} // namespace Tovrel
