#include "app/Desktop.h"

#include "app/PreferencesDialog.h"
#include "app/RemarkDialog.h"
#include "app/SubscribeDialog.h"
#include "app/WebBrowserOpener.h"
#include "notifications/DesktopNotifier.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QPushButton>
#include <unistd.h>

namespace Tovrel {

namespace {

// A file dialog answers an empty path when cancelled.
std::optional<QString> Chosen(const QString &path)
{
    return path.isEmpty() ? std::nullopt : std::optional<QString>(path);
}

} // namespace

std::unique_ptr<QMessageBox> MakeMessageBox(QMessageBox::Icon icon, const QString &text, const QString &title)
{
    auto box = std::make_unique<QMessageBox>(icon, title, QString(), QMessageBox::Ok, QApplication::activeWindow());
    box->setTextFormat(Qt::PlainText);
    box->setText(text);
    return box;
}

std::unique_ptr<QMessageBox> MakeQuestionBox(const QString &text, const QString &title)
{
    auto box = MakeMessageBox(QMessageBox::Question, text, title);
    // 确定 and 取消 in place of OK: dropping the standard buttons deletes OK,
    // where removeButton would leave it alive with no parent.
    box->setStandardButtons(QMessageBox::NoButton);
    box->addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
    QPushButton *cancel = box->addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    return box;
}

void RealDesktop::showNotice(const QString &text, const QString &title)
{
    MakeMessageBox(QMessageBox::Information, text, title)->exec();
}

void RealDesktop::showError(const QString &text, const QString &title, const Error &)
{
    MakeMessageBox(QMessageBox::Critical, text, title)->exec();
}

void RealDesktop::openUrl(const QUrl &url, const std::function<void(const Error &)> &failed)
{
    StartWebBrowserOpener(url, [failed](const std::optional<Error> &failure) {
        if (failure)
            failed(*failure);
    });
}

bool RealDesktop::askQuestion(const QString &text, const QString &title)
{
    const auto box = MakeQuestionBox(text, title);
    box->exec();
    return box->buttonRole(box->clickedButton()) == QMessageBox::AcceptRole;
}

std::optional<QString> RealDesktop::askRemark(const QString &remark)
{
    const auto dialog = MakeRemarkDialog(remark);
    if (dialog->exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog->remark();
}

std::optional<Subscription> RealDesktop::askSubscription()
{
    const auto dialog = MakeSubscribeDialog();
    if (dialog->exec() != QDialog::Accepted)
        return std::nullopt;
    return Subscription{dialog->address(), dialog->remark()};
}

std::optional<Preferences> RealDesktop::askPreferences(const Preferences &preferences)
{
    const auto dialog = MakePreferencesDialog(preferences);
    if (dialog->exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog->preferences();
}

std::optional<qsizetype> RealDesktop::askChoice(const QString &title, const QString &text, const QStringList &choices)
{
    // A list the user cannot edit, each choice plain text. The one chosen
    // is found by its place: two may read alike.
    QInputDialog dialog(QApplication::activeWindow());
    dialog.setWindowTitle(title);
    dialog.setLabelText(text);
    dialog.setComboBoxItems(choices);
    dialog.setComboBoxEditable(false);
    dialog.setOption(QInputDialog::UseListViewForComboBoxItems);
    dialog.setOkButtonText(QStringLiteral("确定"));
    dialog.setCancelButtonText(QStringLiteral("取消"));
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const auto *list = dialog.findChild<QAbstractItemView *>();
    if (!list || !list->currentIndex().isValid())
        return std::nullopt;
    return qsizetype(list->currentIndex().row());
}

std::optional<QString> RealDesktop::askSaveFileName(const QString &title, const QString &suggestedPath,
                                                    const QString &filter)
{
    return Chosen(QFileDialog::getSaveFileName(QApplication::activeWindow(), title, suggestedPath, filter));
}

std::optional<QString> RealDesktop::askOpenFileName(const QString &title, const QString &folder, const QString &filter)
{
    return Chosen(QFileDialog::getOpenFileName(QApplication::activeWindow(), title, folder, filter));
}

RealDesktop::RealDesktop() = default;

RealDesktop::~RealDesktop() = default;

void RealDesktop::notify(const QString &summary, const QString &body, std::function<void()> onActivated,
                         QList<NotificationChoice> choices)
{
    if (!notifier_)
        notifier_ = std::make_unique<DesktopNotifier>(QDBusConnection::sessionBus());
    notifier_->notify(summary, body, std::move(onActivated), std::move(choices));
}

bool RealDesktop::runsAsAdministrator()
{
    return ::geteuid() == 0;
}

} // namespace Tovrel
