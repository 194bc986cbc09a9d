#include "app/Desktop.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>

namespace Tovrel {

namespace {

void showBox(QMessageBox::Icon icon, const QString &text, const QString &title)
{
    QMessageBox box(icon, title, text, QMessageBox::Ok, QApplication::activeWindow());
    // The text may come from a feed, a server or a file: never markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

} // namespace

void RealDesktop::ShowNotice(const QString &text, const QString &title)
{
    showBox(QMessageBox::Information, text, title);
}

void RealDesktop::ShowError(const QString &text, const QString &title, const Error &)
{
    showBox(QMessageBox::Critical, text, title);
}

bool RealDesktop::OpenUrl(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

} // namespace Tovrel
