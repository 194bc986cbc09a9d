#include "app/Unit1.h"

#include "app/Accessibility.h"
#include "app/ArchiveWindow.h"
#include "app/BrowserView.h"
#include "app/CaptionLabel.h"
#include "app/ClientArea.h"
#include "app/Desktop.h"
#include "app/EngineLoader.h"
#include "app/ErrorGuard.h"
#include "app/FocusFrame.h"
#include "app/InputMethod.h"
#include "app/ListBox.h"
#include "app/SingleInstance.h"
#include "app/WindowPlacement.h"
#include "app/WindowTexts.h"
#include "core/Error.h"
#include "core/SiteAddresses.h"
#include "feed/EntryDisplay.h"
#include "feed/PageFile.h"
#include "model/ReaderModel.h"
#include "watchlist/WatchList.h"

#include <QApplication>
#include <QCloseEvent>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QTimer>
#include <QWindow>

namespace Tovrel {

namespace {

template <typename Control>
Control *Place(Control *control, int left, int top, int width, int height)
{
    control->setGeometry(left, top, width, height);
    return control;
}

QLabel *Label(QWidget *form, const QString &text, int left, int top, int width, int height)
{
    auto *control = Place(new QLabel(form), left, top, width, height);
    // Labels show entries' titles and addresses: text, never markup.
    control->setTextFormat(Qt::PlainText);
    control->setText(text);
    control->adjustSize(); // labels fit their text
    return control;
}

} // namespace

TForm1::TForm1(const Settings &settings, Desktop &desktop, QWidget *parent)
    : QWidget(parent,
              Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                  | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      fetchProgress(this, settings.progressDelay), settings_(settings), desktop_(desktop),
      pageOwner_(WatchListIdentity(kWatchListFile))
{
    const PreferencesRead preferences = ReadPreferences(settings_.preferencesPath, Preferences::defaultsOf(settings_));
    setObjectName(QStringLiteral("Form1"));
    setCaption(settings_.InitialCaption);
    move(kDesignedPosition);
    setFixedSize(kDesignedSize);
    QPalette buttonFace = palette();
    buttonFace.setColor(QPalette::Window, buttonFace.color(QPalette::Button));
    setPalette(buttonFace);
    setAutoFillBackground(true);
    QFont tahoma(QStringLiteral("Tahoma"));
    tahoma.setPixelSize(11);
    setFont(tahoma);

    UseWindowAccessibility();
    clientArea_ = new ClientArea(kDesignedSize, this);
    createControls();
    model_ = new ReaderModel({settings_.FeedServiceHost, DefaultFeedAddress(settings_.SiteAddress),
                              FetchPolicy{settings_.fetchTimeout, nullptr, settings_.trustedCertificates},
                              preferences.preferences.checkInterval, settings_.entryStorePath, settings_.storeLimits,
                              preferences.preferences.checkAtStart},
                             this);
    applyPreferences(preferences.preferences);
    connectModel();
    connectCheck();
    connectHandlers();
    connectArchive();
    guarded(&TForm1::FormCreate);
    // Told over the window, once it is on screen: the program shows it
    // before its event loop runs.
    if (!preferences.problem.isEmpty())
        QTimer::singleShot(0, this, [this, problem = preferences.problem] {
            guarded([this, &problem] { desktop_.showNotice(problem, kInformation); });
        });
}

TForm1::~TForm1()
{
    // The check and its transfers end and the store closes before the
    // browser engine's views go with the window's other children.
    delete model_;
}

void TForm1::createControls()
{
    Label4 = Label(clientArea_, QStringLiteral("QQ号码"), 24, 20, 40, 13);
    Edit1 = Place(new QLineEdit(clientArea_), 24, 39, 80, 21);
    Label6 = Label(clientArea_, QStringLiteral("备注信息(选填)"), 24, 78, 80, 13);
    Edit2 = Place(new QLineEdit(clientArea_), 24, 100, 80, 21);
    Button1 = Place(new QPushButton(QStringLiteral("增加关注"), clientArea_), 24, 140, 65, 25);
    Label8 = Label(clientArea_, QStringLiteral("关注列表:"), 110, 20, 52, 13);
    ListBox2 = Place(new ListBox(clientArea_), 110, 39, 187, 126);
    Label7 = Label(clientArea_, QStringLiteral("日志列表"), 24, 171, 48, 13);
    ListBox1 = Place(new ListBox(clientArea_), 24, 190, 273, 157);
    Label2 = Place(new CaptionLabel(QStringLiteral("日志名称："), clientArea_), 303, 8, 105, 25);
    QFont titleFont(QStringLiteral("Tahoma"));
    titleFont.setPixelSize(21);
    Label2->setFont(titleFont);
    Label2->setCaption(Label2->caption());
    WebBrowser1 = Place(new BrowserView(viewOptions(EngineViewOptions::Kind::Entry), clientArea_), 303, 39, 626, 308);
    Button3 = Place(new QPushButton(QStringLiteral("使用帮助"), clientArea_), 24, 353, 104, 25);
    Memo1 = Place(new QPlainTextEdit(QStringLiteral("Memo1"), clientArea_), 167, 353, 105, 25);
    Memo1->setVisible(false);
    Memo1->setEnabled(false);
    // It holds the entry's raw markup for no one to read: screen readers
    // read the entry in the entry view.
    HideFromAccessibility(Memo1);
    Button2 = Place(new QPushButton(QStringLiteral("查看完整版"), clientArea_), 303, 353, 104, 25);
    Label5 = Place(new CaptionLabel(kUpdateTimePrefix, clientArea_), 479, 353, 60, 13);
    Label3 = Place(new CaptionLabel(QStringLiteral("日志地址："), clientArea_), 479, 372, 60, 13);
    Label5->setCaption(Label5->caption());
    Label3->setCaption(Label3->caption());
    Label3->makeSelectable();
    WebBrowser2 =
        Place(new BrowserView(viewOptions(EngineViewOptions::Kind::HomePage), clientArea_), 24, 400, 905, 231);
    Label1 = Label(clientArea_, settings_.NoticeText, 311, 647, 399, 13);

    ListBox2->setAccessibleName(QStringLiteral("关注列表"));
    ListBox1->setAccessibleName(QStringLiteral("日志列表"));
    WebBrowser1->setAccessibleName(QStringLiteral("日志内容"));
    WebBrowser2->setAccessibleName(QStringLiteral("网站主页"));
    Label4->setBuddy(Edit1);
    Label6->setBuddy(Edit2);
    Label8->setBuddy(ListBox2);
    Label7->setBuddy(ListBox1);
    for (QWidget *control :
         {static_cast<QWidget *>(Edit1), static_cast<QWidget *>(Edit2), static_cast<QWidget *>(ListBox1),
          static_cast<QWidget *>(ListBox2), static_cast<QWidget *>(Memo1)})
        PreferInputMethod(control);

    new FocusFrame(clientArea_, {Button1, Button2, Button3, ListBox1, ListBox2, WebBrowser1, WebBrowser2});
    setWindowIcon(QIcon(QStringLiteral(":/icons/tovrel.svg")));

    Button1->setFocus();

    const QList<std::pair<QWidget *, const char *>> names = {
        {Label1, "Label1"},   {Label2, "Label2"},           {Label3, "Label3"},
        {Label4, "Label4"},   {Label5, "Label5"},           {Label6, "Label6"},
        {Label7, "Label7"},   {Label8, "Label8"},           {Edit1, "Edit1"},
        {Edit2, "Edit2"},     {Button1, "Button1"},         {Button2, "Button2"},
        {Button3, "Button3"}, {ListBox1, "ListBox1"},       {ListBox2, "ListBox2"},
        {Memo1, "Memo1"},     {WebBrowser1, "WebBrowser1"}, {WebBrowser2, "WebBrowser2"}};
    for (const auto &[control, name] : names)
        control->setObjectName(QLatin1String(name));
}

QString TForm1::pageFile() const
{
    return PageFilePath(pageOwner_);
}

EngineViewOptions TForm1::viewOptions(EngineViewOptions::Kind kind)
{
    EngineViewOptions options;
    options.kind = kind;
    if (kind == EngineViewOptions::Kind::Entry) {
        // Without a folder for it no page file is ever written, and the
        // entry view shows nothing of its own.
        try {
            options.pageFile = PageFileUrl(pageOwner_);
        } catch (const Error &) {
        }
    }
    // Links followed out of a view go where 查看完整版 sends an entry.
    options.openInWebBrowser = [this](const QUrl &url) {
        RunGuarded(desktop_, [this, url] { openInWebBrowser(url.toString()); });
    };
    return options;
}

QList<BrowserView *> TForm1::browserViews() const
{
    QList<BrowserView *> views{WebBrowser1, WebBrowser2};
    if (archive_)
        views.append(archive_->bodyView());
    return views;
}

void TForm1::startBrowserEngine()
{
    // The first check of every watched user follows the engine's start,
    // however that went.
    const auto thenCheck = qScopeGuard([this] { model_->beginChecking(); });
    if (WebBrowser1->engineWidget())
        return;
    try {
        CheckEngineMayRun(desktop_.runsAsAdministrator(), QProcessEnvironment::systemEnvironment());
        BrowserEngine &engine = LoadBrowserEngine();
        for (BrowserView *view : browserViews())
            view->attach(engine);
    } catch (const Error &error) {
        for (BrowserView *view : browserViews())
            view->showUnavailable(error.message());
        throw;
    }
}

QList<QWidget *> TForm1::tabOrder() const
{
    return {Button1, ListBox1, Memo1, WebBrowser1, Edit1, WebBrowser2, Button2, ListBox2, Edit2, Button3};
}

bool TForm1::focusNextPrevChild(bool next)
{
    // The tab order is kept here rather than in Qt's focus chain: the browser
    // views add inner widgets to that chain when they start, which upsets an
    // order set beforehand.
    const QList<QWidget *> order = tabOrder();
    const QWidget *focused = QApplication::focusWidget();
    const auto current = std::find_if(order.begin(), order.end(), [focused](QWidget *control) {
        return control == focused || control->isAncestorOf(focused);
    });
    if (current == order.end())
        return QWidget::focusNextPrevChild(next);
    const qsizetype count = order.size();
    const qsizetype at = current - order.begin();
    for (qsizetype step = 1; step < count; ++step) {
        QWidget *candidate = order[(at + (next ? step : count - step)) % count];
        if (candidate->isVisible() && candidate->isEnabled()) {
            candidate->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    return true;
}

void TForm1::connectHandlers()
{
    connect(ListBox1, &ListBox::lineClicked, this, [this] { guarded(&TForm1::ListBox1Click); });
    connect(ListBox2, &ListBox::lineClicked, this, [this] { guarded(&TForm1::ListBox2Click); });
    connect(Button1, &QPushButton::clicked, this, [this] { guarded(&TForm1::Button1Click); });
    // Enter in the number or remark box adds the user, as the button does.
    for (QLineEdit *edit : {Edit1, Edit2})
        connect(edit, &QLineEdit::returnPressed, this, [this] { guarded(&TForm1::Button1Click); });
    connect(Button2, &QPushButton::clicked, this, [this] { guarded(&TForm1::Button2Click); });
    connect(Button3, &QPushButton::clicked, this, [this] { guarded(&TForm1::Button3Click); });
    connectWatchCommands();
    connectPreferences();
    connect(ListBox1, &ListBox::menuRequested, this, [this](int row) { guarded(&TForm1::showEntryListMenu, row); });
    connectZoomKeys();
}

void TForm1::guarded(const std::function<void()> &handler)
{
    RunGuarded(desktop_, handler);
    // What the read state met while the handler ran is told after it.
    RunGuarded(desktop_, [this] { tellStoreProblem(); });
}

void TForm1::guarded(void (TForm1::*handler)())
{
    guarded([this, handler] { (this->*handler)(); });
}

void TForm1::guarded(void (TForm1::*command)(int), int row)
{
    guarded([this, command, row] { (this->*command)(row); });
}

void TForm1::startBrowserEngineOnceShown()
{
    startEngineOnPaint_ = true;
}

void TForm1::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    fitToFrame();
    // The window is drawn before the engine is loaded, which holds the
    // program up for a moment.
    if (startEngineOnPaint_) {
        startEngineOnPaint_ = false;
        QTimer::singleShot(0, this, [this] { guarded(&TForm1::startBrowserEngine); });
    }
}

void TForm1::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    fitToScreen();
}

void TForm1::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    fitToFrame();
}

void TForm1::fitToFrame()
{
    // The window manager frames the window once it is on screen, and the
    // window fitted without its frame may then reach past the screen. The
    // frame shows at the first paint, or as the window moves into it.
    if (isVisible() && windowHandle() && windowHandle()->frameMargins() != fittedFrame_)
        QTimer::singleShot(0, this, &TForm1::fitToScreen);
}

void TForm1::fitToScreen()
{
    // The window keeps its designed size where that fits the screen at its
    // scale, frame and all, and moves only as far as it must; where it does
    // not fit, it shows its controls scrolled, none of them out of reach.
    const QScreen *shown = screen();
    if (!shown)
        return;
    const QRect available = shown->availableGeometry();
    fittedFrame_ = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    clientArea_->fitInto(available.size().shrunkBy(fittedFrame_));
    move(FittedPosition(kDesignedPosition, size().grownBy(fittedFrame_), available));
}

void TForm1::closeEvent(QCloseEvent *event)
{
    // Closing while a document is awaited ends the wait: the handler that
    // asked for it ends as a cancelled load does, and the program closes.
    fetchProgress.cancel();
    model_->stop();
    guarded(&TForm1::FormClose);
    event->accept();
    emit closed();
}

} // namespace Tovrel
