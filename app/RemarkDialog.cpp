#include "app/RemarkDialog.h"

#include "app/DialogButtons.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace Tovrel {

RemarkDialog::RemarkDialog(const QString &remark, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), edit_(new QLineEdit(remark, this))
{
    setWindowTitle(QStringLiteral("修改备注"));
    auto *label = new QLabel(QStringLiteral("新的备注："), this);
    // A screen reader names the line by its label.
    label->setBuddy(edit_);
    edit_->selectAll();
    edit_->setFocus();
    QDialogButtonBox *buttons = AcceptOrCancelButtons(this);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(edit_);
    layout->addWidget(buttons);
    setMinimumWidth(280);
}

QString RemarkDialog::remark() const
{
    return edit_->text();
}

std::unique_ptr<RemarkDialog> MakeRemarkDialog(const QString &remark)
{
    return std::make_unique<RemarkDialog>(remark, QApplication::activeWindow());
}

} // namespace Tovrel
