#include "app/PreferencesDialog.h"

#include "app/DialogButtons.h"
#include "core/ProxyChoice.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QIntValidator>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace Tovrel {

namespace {

struct PreferencesText {
    Q_DECLARE_TR_FUNCTIONS(Tovrel::Preferences)
};

} // namespace

PreferencesDialog::PreferencesDialog(const Preferences &preferences, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), given_(preferences),
      interval_(new QSpinBox(this)), atStart_(new QCheckBox(PreferencesText::tr("Check at start-up"), this)),
      notify_(new QCheckBox(PreferencesText::tr("Notify of new entries"), this)),
      systemProxy_(new QRadioButton(PreferencesText::tr("Use the system proxy"), this)),
      noProxy_(new QRadioButton(PreferencesText::tr("No proxy"), this)),
      manualProxy_(new QRadioButton(PreferencesText::tr("Manual"), this)),
      host_(new QLineEdit(preferences.proxy.host, this)), port_(new QLineEdit(this)),
      user_(new QLineEdit(preferences.proxy.user, this)), password_(new QLineEdit(preferences.proxy.password, this))
{
    setWindowTitle(PreferencesText::tr("Settings"));

    interval_->setRange(0, kMostCheckMinutes);
    interval_->setSpecialValueText(PreferencesText::tr("Not on a timer"));
    interval_->setValue(int(std::chrono::duration_cast<std::chrono::minutes>(preferences.checkInterval).count()));
    atStart_->setChecked(preferences.checkAtStart);
    notify_->setChecked(preferences.notifyNewEntries);
    auto *checks = new QGroupBox(PreferencesText::tr("Checks"), this);
    auto *checkFields = new QFormLayout(checks);
    // A screen reader names each line by its label.
    checkFields->addRow(PreferencesText::tr("Check every (minutes):"), interval_);
    checkFields->addRow(atStart_);
    checkFields->addRow(notify_);

    auto *modes = new QButtonGroup(this);
    for (QRadioButton *mode : {systemProxy_, noProxy_, manualProxy_})
        modes->addButton(mode);
    switch (preferences.proxy.mode) {
    case ProxySetting::Mode::Environment: systemProxy_->setChecked(true); break;
    case ProxySetting::Mode::None: noProxy_->setChecked(true); break;
    case ProxySetting::Mode::Manual: manualProxy_->setChecked(true); break;
    }
    if (preferences.proxy.port > 0)
        port_->setText(QString::number(preferences.proxy.port));
    port_->setValidator(new QIntValidator(1, 65535, port_));
    host_->setInputMethodHints(Qt::ImhUrlCharactersOnly);
    password_->setEchoMode(QLineEdit::Password);
    auto *proxy = new QGroupBox(PreferencesText::tr("Proxy"), this);
    auto *proxyFields = new QFormLayout(proxy);
    proxyFields->addRow(systemProxy_);
    proxyFields->addRow(noProxy_);
    proxyFields->addRow(manualProxy_);
    proxyFields->addRow(PreferencesText::tr("Host:"), host_);
    proxyFields->addRow(PreferencesText::tr("Port:"), port_);
    proxyFields->addRow(PreferencesText::tr("User name:"), user_);
    proxyFields->addRow(PreferencesText::tr("Password:"), password_);

    QDialogButtonBox *buttons = AcceptOrCancelButtons(this);
    for (QAbstractButton *button : buttons->buttons())
        if (buttons->buttonRole(button) == QDialogButtonBox::AcceptRole)
            accept_ = static_cast<QPushButton *>(button);
    connect(modes, &QButtonGroup::buttonToggled, this, &PreferencesDialog::showProxyFields);
    for (QLineEdit *field : {host_, port_})
        connect(field, &QLineEdit::textChanged, this, &PreferencesDialog::showProxyFields);
    showProxyFields();

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(checks);
    layout->addWidget(proxy);
    layout->addWidget(buttons);
    interval_->setFocus();
    setMinimumWidth(360);
}

void PreferencesDialog::showProxyFields()
{
    const bool manual = manualProxy_->isChecked();
    for (QLineEdit *field : {host_, port_, user_, password_})
        field->setEnabled(manual);
    // A proxy given by hand is a host and a port a proxy can have.
    accept_->setEnabled(!manual || ChooseProxy(preferences().proxy, QUrl()).valid);
}

Preferences PreferencesDialog::preferences() const
{
    Preferences chosen = given_;
    chosen.checkInterval = std::chrono::minutes(interval_->value());
    chosen.checkAtStart = atStart_->isChecked();
    chosen.notifyNewEntries = notify_->isChecked();
    chosen.proxy.mode = manualProxy_->isChecked() ? ProxySetting::Mode::Manual
        : noProxy_->isChecked()                   ? ProxySetting::Mode::None
                                                  : ProxySetting::Mode::Environment;
    chosen.proxy.host = host_->text().trimmed();
    chosen.proxy.port = port_->text().toInt();
    chosen.proxy.user = user_->text();
    chosen.proxy.password = password_->text();
    return chosen;
}

std::unique_ptr<PreferencesDialog> MakePreferencesDialog(const Preferences &preferences)
{
    return std::make_unique<PreferencesDialog>(preferences, QApplication::activeWindow());
}

} // namespace Tovrel
