#include "app/Desktop.h"

#include <QApplication>
#include <QDesktopServices>

namespace Tovrel {

std::unique_ptr<QMessageBox> MakeMessageBox(QMessageBox::Icon icon, const QString &text, const QString &title)
{
    auto box = std::make_unique<QMessageBox>(icon, title, QString(), QMessageBox::Ok, QApplication::activeWindow());
    box->setTextFormat(Qt::PlainText);
    box->setText(text);
    return box;
}

void RealDesktop::ShowNotice(const QString &text, const QString &title)
{
    MakeMessageBox(QMessageBox::Information, text, title)->exec();
}

void RealDesktop::ShowError(const QString &text, const QString &title, const Error &)
{
    MakeMessageBox(QMessageBox::Critical, text, title)->exec();
}

bool RealDesktop::OpenUrl(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

} // namespace Tovrel
