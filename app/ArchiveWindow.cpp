#include "app/ArchiveWindow.h"

#include "app/ArchiveLines.h"
#include "app/BrowserView.h"
#include "app/CaptionLabel.h"
#include "app/EntryCommands.h"
#include "app/EntryLineDelegate.h"
#include "app/LineListView.h"
#include "app/PreferencesFile.h"
#include "app/StatusLine.h"
#include "feed/EntryDisplay.h"
#include "feed/PageFile.h"
#include "model/ReaderModel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QVBoxLayout>

namespace Tovrel {

namespace {

struct ArchiveText {
    Q_DECLARE_TR_FUNCTIONS(Tovrel::Archive)
};

constexpr QSize kFirstSize{760, 680};
const QString kSizeKey = QStringLiteral("archive/size");
// The user filter's items: a scope, and the feed of FeedScope::One.
constexpr int kScopeRole = Qt::UserRole;
constexpr int kFeedRole = Qt::UserRole + 1;

QString BodyNote(BodyState state)
{
    switch (state) {
    case BodyState::Kept: return {};
    case BodyState::Cut: return ArchiveText::tr("This entry's body is longer than 1 MiB: it is shown cut.");
    case BodyState::NoLongerKept:
        return ArchiveText::tr("The archive no longer keeps this entry's body, to stay within its size.");
    case BodyState::NotYetFetched: break;
    }
    return ArchiveText::tr("The archive has no body of this entry.");
}

} // namespace

ArchiveWindow::ArchiveWindow(ReaderModel &model, ArchiveWindowOptions options, QWidget *owner)
    : QWidget(owner, Qt::Window), model_(model), options_(std::move(options))
{
    setObjectName(QStringLiteral("archiveWindow"));
    setWindowTitle(QStringLiteral("日志存档"));
    createControls();
    bindCommands();
    resize(kFirstSize);
    if (!options_.preferencesPath.isEmpty()) {
        const QSize kept = PreferencesFile(options_.preferencesPath).settings().value(kSizeKey).toSize();
        if (kept.isValid())
            resize(kept);
    }
}

ArchiveWindow::~ArchiveWindow()
{
    keepSize();
}

void ArchiveWindow::createControls()
{
    search_ = new QLineEdit(this);
    search_->setAccessibleName(QStringLiteral("搜索"));
    search_->setPlaceholderText(QStringLiteral("搜索"));
    search_->setClearButtonEnabled(true);
    users_ = new QComboBox(this);
    users_->setAccessibleName(ArchiveText::tr("Whose entries"));
    users_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    unreadOnly_ = new QCheckBox(QStringLiteral("只看未读"), this);
    starredOnly_ = new QCheckBox(QStringLiteral("只看收藏"), this);
    auto *filters = new QHBoxLayout;
    filters->addWidget(search_, 1);
    filters->addWidget(users_);
    filters->addWidget(unreadOnly_);
    filters->addWidget(starredOnly_);

    list_ = new LineListView(this);
    lines_ = new ArchiveLines(model_, list_);
    list_->setModel(lines_);
    list_->setItemDelegate(new EntryLineDelegate(list_));
    list_->setAccessibleName(QStringLiteral("存档日志列表"));
    list_->setObjectName(QStringLiteral("archiveList"));
    status_ = new StatusLine(this);
    status_->setObjectName(QStringLiteral("archiveStatus"));

    // The entry chosen: its captions are outside text, shown as it stands.
    auto *entry = new QWidget(this);
    title_ = new CaptionLabel(QString(), entry);
    title_->setObjectName(QStringLiteral("archiveTitle"));
    QFont titleFont = title_->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.4);
    title_->setFont(titleFont);
    address_ = new CaptionLabel(QString(), entry);
    address_->makeSelectable();
    time_ = new CaptionLabel(QString(), entry);
    for (QLabel *caption :
         {static_cast<QLabel *>(title_), static_cast<QLabel *>(address_), static_cast<QLabel *>(time_)})
        caption->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    openFull_ = new QPushButton(QStringLiteral("查看完整版"), entry);
    openFull_->setEnabled(false);
    note_ = new QLabel(entry);
    note_->setTextFormat(Qt::PlainText);
    note_->setWordWrap(true);
    note_->setObjectName(QStringLiteral("archiveNote"));
    note_->hide();
    body_ = new BrowserView(options_.bodyView, entry);
    body_->setAccessibleName(QStringLiteral("日志内容"));
    auto *captions = new QGridLayout;
    captions->addWidget(title_, 0, 0, 1, 2);
    captions->addWidget(address_, 1, 0);
    captions->addWidget(openFull_, 1, 1, 2, 1, Qt::AlignRight | Qt::AlignVCenter);
    captions->addWidget(time_, 2, 0);
    captions->setColumnStretch(0, 1);
    auto *shown = new QVBoxLayout(entry);
    shown->setContentsMargins(0, 0, 0, 0);
    shown->addLayout(captions);
    shown->addWidget(note_);
    shown->addWidget(body_, 1);

    auto *listed = new QWidget(this);
    auto *listing = new QVBoxLayout(listed);
    listing->setContentsMargins(0, 0, 0, 0);
    listing->addWidget(list_, 1);
    listing->addWidget(status_);
    auto *split = new QSplitter(Qt::Vertical, this);
    split->setChildrenCollapsible(false);
    split->addWidget(listed);
    split->addWidget(entry);
    split->setStretchFactor(1, 1);

    auto *window = new QVBoxLayout(this);
    window->addLayout(filters);
    window->addWidget(split, 1);
    const QList<QWidget *> order{search_, users_, unreadOnly_, starredOnly_, list_, openFull_, body_};
    for (qsizetype at = 1; at < order.size(); ++at)
        setTabOrder(order[at - 1], order[at]);
}

void ArchiveWindow::bindCommands()
{
    typing_.setSingleShot(true);
    typing_.setInterval(kTypingPauseMs);
    connect(&typing_, &QTimer::timeout, this, &ArchiveWindow::search);
    connect(search_, &QLineEdit::textChanged, &typing_, qOverload<>(&QTimer::start));
    connect(users_, &QComboBox::currentIndexChanged, this, &ArchiveWindow::search);
    for (QCheckBox *filter : {unreadOnly_, starredOnly_})
        connect(filter, &QCheckBox::toggled, this, &ArchiveWindow::search);
    connect(lines_, &ArchiveLines::pageRead, this, &ArchiveWindow::tellOutcome);
    connect(list_, &LineListView::lineClicked, this,
            [this] { options_.guarded([this] { showLine(list_->currentRow()); }); });
    connect(list_, &LineListView::menuRequested, this, &ArchiveWindow::showMenu);
    BindEntryKeys(list_,
                  {[this] { markUnread(list_->currentRow()); }, [this] { toggleStar(list_->currentRow()); },
                   [this] { options_.guarded([this] { showNextUnread(); }); }});
    connect(openFull_, &QPushButton::clicked, this, [this] { options_.openInWebBrowser(shownLink_); });
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this, &QWidget::close);
}

void ArchiveWindow::open(const QString &feed)
{
    fillUserFilter();
    if (!feed.isEmpty()) {
        // A user's archive opens on all of their entries.
        const QSignalBlocker quietUsers(users_), quietUnread(unreadOnly_), quietStarred(starredOnly_);
        users_->setCurrentIndex(std::max(users_->findData(feed, kFeedRole), 0));
        unreadOnly_->setChecked(false);
        starredOnly_->setChecked(false);
        search_->clear();
        typing_.stop();
    }
    search();
    show();
    raise();
    activateWindow();
    search_->setFocus(Qt::ShortcutFocusReason);
    search_->selectAll();
}

void ArchiveWindow::fillUserFilter()
{
    const int scope = users_->currentData(kScopeRole).toInt();
    const QString feed = users_->currentData(kFeedRole).toString();
    // Filled afresh, the filter has chosen nothing new: the caller searches.
    const QSignalBlocker quiet(users_);
    users_->clear();
    users_->addItem(QStringLiteral("全部用户"), int(FeedScope::All));
    for (const auto &[name, watched] : model_.watchedFeeds()) {
        users_->addItem(name, int(FeedScope::One));
        users_->setItemData(users_->count() - 1, watched, kFeedRole);
    }
    users_->addItem(QStringLiteral("已取消关注的用户"), int(FeedScope::Unwatched));
    const int kept =
        scope == int(FeedScope::One) ? users_->findData(feed, kFeedRole) : users_->findData(scope, kScopeRole);
    users_->setCurrentIndex(std::max(kept, 0));
}

ArchiveQuery ArchiveWindow::query() const
{
    ArchiveQuery query;
    query.text = search_->text();
    query.scope = FeedScope(users_->currentData(kScopeRole).toInt());
    query.feed = users_->currentData(kFeedRole).toString();
    query.unreadOnly = unreadOnly_->isChecked();
    query.starredOnly = starredOnly_->isChecked();
    return query;
}

void ArchiveWindow::search()
{
    typing_.stop();
    QHash<QString, QString> names;
    for (const auto &[name, feed] : model_.watchedFeeds())
        names.insert(feed, name);
    lines_->setQuery(query(), std::move(names));
}

void ArchiveWindow::tellOutcome()
{
    if (lines_->rowCount() > 0)
        status_->setStatus(lines_->complete()
                               ? ArchiveText::tr("%n entries found.", nullptr, lines_->rowCount())
                               : ArchiveText::tr("%n entries listed, more below.", nullptr, lines_->rowCount()));
    else
        status_->setStatus(lines_->complete() ? ArchiveText::tr("No entry found.") : ArchiveText::tr("Searching…"));
}

void ArchiveWindow::tell(const QString &text)
{
    status_->tell(text);
}

void ArchiveWindow::showLine(int row)
{
    if (row < 0)
        return;
    const EntryId id = lines_->idAt(row);
    const std::optional<ArchivedEntry> entry = model_.archivedEntry(id);
    if (!entry) {
        tell(ArchiveText::tr("This entry is no longer in the archive."));
        return;
    }
    showEntry(*entry);
    model_.markEntryRead(id);
}

void ArchiveWindow::showEntry(const ArchivedEntry &entry)
{
    title_->setCaption(entry.line.title);
    address_->setCaption(entry.link);
    time_->setCaption(kUpdateTimePrefix + entry.line.published);
    shownLink_ = entry.link;
    openFull_->setEnabled(!shownLink_.isEmpty());
    const QString note = BodyNote(entry.bodyState);
    note_->setText(note);
    note_->setVisible(!note.isEmpty());
    WritePageFile(options_.pageOwner, entry.body);
    body_->setUrl(PageFileUrl(options_.pageOwner));
}

void ArchiveWindow::showMenu(int row, QPoint globalPosition)
{
    if (row < 0)
        return;
    QMenu menu(this);
    AddMarkActions(
        menu, lines_->marksAt(row), [this, row] { markUnread(row); }, [this, row] { toggleStar(row); });
    menu.exec(globalPosition);
}

void ArchiveWindow::markUnread(int row)
{
    if (row >= 0)
        options_.guarded([this, row] { model_.markEntryUnread(lines_->idAt(row)); });
}

void ArchiveWindow::toggleStar(int row)
{
    if (row >= 0)
        options_.guarded([this, row] { model_.setEntryStarred(lines_->idAt(row), !lines_->marksAt(row).starred); });
}

void ArchiveWindow::showNextUnread()
{
    const int next = lines_->nextUnreadRow(list_->currentRow());
    if (next < 0) {
        tell(ArchiveText::tr("No unread entry below this one."));
        return;
    }
    list_->selectRow(next);
    showLine(next);
}

void ArchiveWindow::fitCaptions()
{
    for (CaptionLabel *caption : {title_, address_, time_})
        caption->setCaption(caption->caption());
}

void ArchiveWindow::keepSize()
{
    if (options_.preferencesPath.isEmpty())
        return;
    PreferencesFile file(options_.preferencesPath);
    file.settings().setValue(kSizeKey, size());
    // A size not kept costs the user nothing worth a box: the window opens
    // at its first size next time.
    file.save();
}

void ArchiveWindow::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    keepSize();
}

void ArchiveWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitCaptions();
}

} // namespace Tovrel
