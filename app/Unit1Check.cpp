// The check of every watched user as the window shows it: a thin bar under
// the watch view while it runs, F5 and "检查更新" to start it, and one
// desktop notification a check that found new entries. The model runs the
// check; it never takes the window: no box comes of it, and a user whose
// check fails says so on its line.

#include "app/Accessibility.h"
#include "app/ClientArea.h"
#include "app/Desktop.h"
#include "app/ListBox.h"
#include "app/Unit1.h"
#include "model/ReaderModel.h"
#include "notifications/NewEntriesNotice.h"

#include <QPointer>
#include <QProgressBar>
#include <QShortcut>

namespace Tovrel {

void TForm1::connectCheck()
{
    // A thin bar along the watch view's lower edge while a check runs.
    checkBar_ = new QProgressBar(clientArea_);
    checkBar_->setObjectName(QStringLiteral("CheckBar"));
    checkBar_->setRange(0, 0);
    checkBar_->setTextVisible(false);
    checkBar_->setGeometry(ListBox2->x() + 1, ListBox2->y() + ListBox2->height() - 5, ListBox2->width() - 2, 4);
    checkBar_->hide();
    // What a screen reader needs of a running check, the watch list says.
    HideFromAccessibility(checkBar_);
    // The wait mark keeps within a line's height, so that lines do not move.
    const int markSize = ListBox2->fontMetrics().height() - 2;
    ListBox2->setIconSize(QSize(markSize, markSize));

    connect(model_, &ReaderModel::checkingChanged, this, [this](bool running) {
        checkBar_->setVisible(running);
        ListBox2->setAccessibleDescription(running ? QStringLiteral("正在检查更新") : QString());
    });
    connect(model_, &ReaderModel::newEntriesFound, this, &TForm1::tellNewEntries);
    auto *checkNow = new QShortcut(QKeySequence(Qt::Key_F5), this);
    checkNow->setContext(Qt::WindowShortcut);
    connect(checkNow, &QShortcut::activated, this, [this] { guarded(&TForm1::checkEveryUser); });
}

void TForm1::checkEveryUser()
{
    model_->checkEveryUser();
}

void TForm1::tellNewEntries(const Notice &notice)
{
    if (!preferences_.notifyNewEntries)
        return;
    const auto opening = [form = QPointer<TForm1>(this)](const QString &feed) {
        return [form, feed] {
            if (form)
                form->guarded([form, feed] { form->openNotifiedUser(feed); });
        };
    };
    QList<NotificationChoice> choices;
    for (const NoticeUser &user : notice.users)
        choices.append({user.name, opening(user.feed)});
    // The newest user comes first.
    desktop_.notify(notice.summary, notice.body, opening(notice.users.value(0).feed), choices);
}

void TForm1::openNotifiedUser(const QString &feed)
{
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
    // A handler waiting for its document keeps the window: the user is
    // brought to it, and opens the user's line afterwards.
    if (fetchProgress.fetching())
        return;
    const int line = model_->lineOfFeed(feed);
    if (line < 0 || line >= ListBox2->count())
        return;
    ListBox2->selectRow(line);
    ListBox2Click();
}

} // namespace Tovrel
