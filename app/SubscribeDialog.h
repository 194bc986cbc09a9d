#pragma once

#include <QDialog>
#include <memory>

class QLineEdit;

namespace Tovrel {

// The dialog of 订阅网址…: the address of a feed or of a page that names
// its feeds, and a remark to watch it under (optional), with the buttons
// 确定 and 取消.
class SubscribeDialog : public QDialog {
public:
    explicit SubscribeDialog(QWidget *parent);

    QString address() const;
    QString remark() const;

private:
    QLineEdit *address_;
    QLineEdit *remark_;
};

// The dialog RealDesktop shows, owned by the active window.
std::unique_ptr<SubscribeDialog> MakeSubscribeDialog();

} // namespace Tovrel
