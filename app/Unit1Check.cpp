// The check of every watched user: in the background, once the window is on
// screen and the engine has started, every few minutes after, and when the
// user asks (F5, "检查更新"). It never takes the window: no box comes of it,
// a user whose check fails says so on its line, and new entries are told in
// one desktop notification a check.

#include "app/Accessibility.h"
#include "app/ClientArea.h"
#include "app/Desktop.h"
#include "app/ErrorGuard.h"
#include "app/ListBox.h"
#include "app/Unit1.h"
#include "check/WatchCheck.h"
#include "notifications/NewEntriesNotice.h"
#include "store/EntryStore.h"

#include <QProgressBar>
#include <QShortcut>

namespace Tovrel {

void TForm1::createCheck()
{
    FetchPolicy policy{settings_.fetchTimeout, nullptr, settings_.trustedCertificates};
    check_ = std::make_unique<WatchCheck>(settings_.FeedServiceHost, policy, *store_);
    check_->onUserStarted = [this](const WatchedUser &user) { userCheckStarted(user); };
    check_->onUserChecked = [this](const UserCheck &check) { userChecked(check); };
    check_->onFinished = [this](const QList<UserCheck> &checks) { checkFinished(checks); };

    // A thin bar along the watch view's lower edge while a check runs.
    checkBar_ = new QProgressBar(clientArea_);
    checkBar_->setRange(0, 0);
    checkBar_->setTextVisible(false);
    checkBar_->setGeometry(ListBox2->x() + 1, ListBox2->y() + ListBox2->height() - 5, ListBox2->width() - 2, 4);
    checkBar_->hide();
    // What a screen reader needs of a running check, the watch list says.
    HideFromAccessibility(checkBar_);
    // The wait mark keeps within a line's height, so that lines do not move.
    const int markSize = ListBox2->fontMetrics().height() - 2;
    ListBox2->setIconSize(QSize(markSize, markSize));

    checkTimer_.setInterval(settings_.checkInterval);
    connect(&checkTimer_, &QTimer::timeout, this, [this] { checkEveryUser(); });
    auto *checkNow = new QShortcut(QKeySequence(Qt::Key_F5), this);
    checkNow->setContext(Qt::WindowShortcut);
    connect(checkNow, &QShortcut::activated, this, [this] { checkEveryUser(); });
}

bool TForm1::checking() const
{
    return check_->running();
}

void TForm1::beginChecking()
{
    if (checkingBegun_ || settings_.checkInterval <= std::chrono::milliseconds::zero())
        return;
    checkingBegun_ = true;
    checkEveryUser();
    checkTimer_.start();
}

void TForm1::checkEveryUser()
{
    if (check_->running())
        return;
    check_->start(watchedUsers());
    checkBar_->show();
    ListBox2->setAccessibleDescription(QStringLiteral("正在检查更新"));
}

QList<WatchedUser> TForm1::watchedUsers() const
{
    QList<WatchedUser> users;
    if (!XMLDocument2.Active())
        return users;
    for (XmlNode entry = XMLDocument2.DocumentElement().FirstChild(); entry; entry = entry.NextSibling()) {
        try {
            const QString number = ChildText(entry, QLatin1String("num"));
            if (!number.isEmpty())
                users.append({ChildText(entry, QLatin1String("Name")), number});
        } catch (const Error &) {
            // A line that is no user's, or whose text is not plain: not checked.
        }
    }
    return users;
}

void TForm1::userCheckStarted(const WatchedUser &user)
{
    beingChecked_.insert(user.number);
    refreshWatchMarks();
}

void TForm1::userChecked(const UserCheck &check)
{
    beingChecked_.remove(check.user.number);
    if (check.failure)
        checkFailures_.insert(check.user.number, check.failure->message());
    else
        checkFailures_.remove(check.user.number);
    refreshWatchMarks();
}

void TForm1::checkFinished(const QList<UserCheck> &checks)
{
    checkBar_->hide();
    ListBox2->setAccessibleDescription(QString());
    beingChecked_.clear();
    refreshWatchMarks();
    // A user's first check ever only sets the marks: everything would be new.
    QList<NewEntries> posted;
    QString first;
    for (const UserCheck &check : checks) {
        if (check.failure || check.firstTime || check.newTitles.isEmpty())
            continue;
        posted.append({check.user.name, check.newTitles});
        if (first.isEmpty())
            first = check.user.number;
    }
    if (posted.isEmpty())
        return;
    const Notice notice = NewEntriesNotice(posted);
    desktop_.notify(notice.summary, notice.body,
                    [this, first] { RunGuarded(desktop_, [this, first] { openNotifiedUser(first); }); });
}

void TForm1::openNotifiedUser(const QString &number)
{
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
    // A handler waiting for its document keeps the window: the user is
    // brought to it, and opens the user's line afterwards.
    if (fetchProgress.fetching())
        return;
    const int line = int(watchLineNumbers().indexOf(number));
    if (line < 0 || line >= ListBox2->count())
        return;
    ListBox2->selectRow(line);
    ListBox2Click();
}

} // namespace Tovrel
