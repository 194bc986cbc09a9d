#pragma once

#include <QDialog>
#include <memory>

class QLineEdit;

namespace Tovrel {

// The dialog of 修改备注…: one line holding the current remark, selected so
// that typing replaces it, and the buttons 确定 and 取消.
class RemarkDialog : public QDialog {
public:
    RemarkDialog(const QString &remark, QWidget *parent);

    QString remark() const;

private:
    QLineEdit *edit_;
};

// The dialog RealDesktop shows, owned by the active window.
std::unique_ptr<RemarkDialog> MakeRemarkDialog(const QString &remark);

} // namespace Tovrel
