#include "app/Desktop.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>

namespace {

void showBox(QMessageBox::Icon icon, const QString &text, const QString &title)
{
    QMessageBox box(icon, title, text, QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
}

} // namespace

void RealDesktop::ShowNotice(const QString &text, const QString &title)
{
    showBox(QMessageBox::Information, text, title);
}

void RealDesktop::ShowError(const QString &message, const QString &title)
{
    showBox(QMessageBox::Critical, message, title);
}

bool RealDesktop::OpenUrl(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}
