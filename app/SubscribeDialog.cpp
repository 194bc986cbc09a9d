#include "app/SubscribeDialog.h"

#include "app/DialogButtons.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace Tovrel {

SubscribeDialog::SubscribeDialog(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), address_(new QLineEdit(this)),
      remark_(new QLineEdit(this))
{
    setWindowTitle(QStringLiteral("订阅网址"));
    address_->setInputMethodHints(Qt::ImhUrlCharactersOnly);
    address_->setFocus();
    auto *fields = new QFormLayout;
    // A screen reader names each line by its label.
    fields->addRow(QStringLiteral("网址："), address_);
    fields->addRow(QStringLiteral("备注："), remark_);
    QDialogButtonBox *buttons = AcceptOrCancelButtons(this);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(buttons);
    setMinimumWidth(420);
}

QString SubscribeDialog::address() const
{
    return address_->text().trimmed();
}

QString SubscribeDialog::remark() const
{
    return remark_->text();
}

std::unique_ptr<SubscribeDialog> MakeSubscribeDialog()
{
    return std::make_unique<SubscribeDialog>(QApplication::activeWindow());
}

} // namespace Tovrel
