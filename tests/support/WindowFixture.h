#pragma once

// What window tests share: a desktop that records instead of showing, a
// private working folder for "list.xml", a test server the window's settings
// point at, and the window itself, opened once the routes are in place.

#include "Feeds.h"
#include "TestServer.h"
#include "Workspace.h"
#include "app/ApplicationSetup.h"
#include "app/BrowserView.h"
#include "app/CaptionLabel.h"
#include "app/Desktop.h"
#include "app/Language.h"
#include "app/ListBox.h"
#include "app/Settings.h"
#include "app/Unit1.h"
#include "core/Error.h"
#include "core/SiteAddresses.h"
#include "notifications/DesktopNotifier.h"

#include <QApplication>
#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWebEngineView>
#include <QtTest>
#include <memory>
#include <optional>

struct Box {
    QString kind; // "notice", "error" or "question"
    QString text;
    QString title;
    bool operator==(const Box &) const = default;
};

// A file dialog the window asked for.
struct FileDialogAsked {
    QString kind; // "save" or "open"
    QString title;
    QString path; // the suggested file, or the folder to start in
    QString filter;
};

// Records what the window shows and asks instead of showing it. Questions
// and dialogs take their answers from the queues, in order; with none
// queued the user cancels.
class RecordingDesktop : public Tovrel::Desktop {
public:
    QList<Box> boxes;
    QList<Tovrel::Error> errorsShown;
    QList<QUrl> opened;
    bool browserStarts = true; // false: each address is a failure, given at once
    // When set, pages are opened through it too, once recorded.
    std::function<void(const QUrl &, const std::function<void(const Tovrel::Error &)> &)> opener;
    bool administrator = false;
    QList<bool> questionAnswers;                 // true: 确定
    QList<std::optional<QString>> remarkAnswers; // the text when 确定 is chosen
    QList<std::optional<QString>> fileAnswers;   // for save and open dialogs alike
    QStringList remarksAsked;                    // the remark each rename dialog held
    QList<FileDialogAsked> fileDialogs;

    void ShowNotice(const QString &text, const QString &title) override
    {
        boxes.append({QStringLiteral("notice"), text, title});
    }
    void ShowError(const QString &text, const QString &title, const Tovrel::Error &error) override
    {
        boxes.append({QStringLiteral("error"), text, title});
        errorsShown.append(error);
    }
    void OpenUrl(const QUrl &url, const std::function<void(const Tovrel::Error &)> &failed) override
    {
        if (browserStarts)
            opened.append(url);
        else
            failed(Tovrel::Error(Tovrel::Error::Kind::Browser, QStringLiteral("no browser"), url.toString()));
        if (opener)
            opener(url, failed);
    }
    bool askQuestion(const QString &text, const QString &title) override
    {
        boxes.append({QStringLiteral("question"), text, title});
        return !questionAnswers.isEmpty() && questionAnswers.takeFirst();
    }
    std::optional<QString> askRemark(const QString &remark) override
    {
        remarksAsked.append(remark);
        return remarkAnswers.isEmpty() ? std::nullopt : remarkAnswers.takeFirst();
    }
    std::optional<QString> askSaveFileName(const QString &title, const QString &suggestedPath,
                                           const QString &filter) override
    {
        fileDialogs.append({QStringLiteral("save"), title, suggestedPath, filter});
        return fileAnswers.isEmpty() ? std::nullopt : fileAnswers.takeFirst();
    }
    std::optional<QString> askOpenFileName(const QString &title, const QString &folder, const QString &filter) override
    {
        fileDialogs.append({QStringLiteral("open"), title, folder, filter});
        return fileAnswers.isEmpty() ? std::nullopt : fileAnswers.takeFirst();
    }
    // Notifications go to the notifier when a test gives one (the real one,
    // on a bus of the test's own); they are only recorded otherwise.
    struct Notification {
        QString summary;
        QString body;
        std::function<void()> onActivated;
    };
    QList<Notification> notifications;
    Tovrel::DesktopNotifier *notifier = nullptr;
    void notify(const QString &summary, const QString &body, std::function<void()> onActivated) override
    {
        if (notifier)
            notifier->notify(summary, body, onActivated);
        notifications.append({summary, body, onActivated});
    }
    bool runsAsAdministrator() override { return administrator; }
    // The texts of the error boxes shown.
    QStringList errors() const;
    QList<Tovrel::Error::Kind> errorKinds() const;
    void clear()
    {
        boxes.clear();
        errorsShown.clear();
    }
};

// Settings pointing at the server, keeping the read state in stateFolder.
Tovrel::Settings SettingsFor(const TestServer &server, const QTemporaryDir &stateFolder);

class WindowFixture {
public:
    explicit WindowFixture(const QByteArray &listXml = "<list/>") : workspace(listXml) {}

    TestServer server;
    Workspace workspace;
    RecordingDesktop desktop;
    // The read state, in a folder of its own beside the working folder.
    QTemporaryDir stateFolder;
    Tovrel::Settings settings = SettingsFor(server, stateFolder);
    std::unique_ptr<Tovrel::TForm1> form;

    enum class Engine { Off, On };
    // Creates the window, which runs FormCreate, and shows it; with the
    // browser engine started when the test needs the views to show pages.
    Tovrel::TForm1 &open(Engine engine = Engine::Off);
    // The feed route of a QQ number.
    void serveUser(const QString &number, const QByteArray &xml);
    void serveUser(const QString &number, const TestServer::Reply &reply);
    // Types the number and remark and clicks 增加关注.
    void addUser(const QString &number, const QString &remark = {});
};

// The browser engine's view behind a browser view, once the engine runs.
QWebEngineView *EngineViewOf(const Tovrel::BrowserView *view);

// Whether the test speaks Chinese: TOVREL_TEST_LANGUAGE=zh_CN makes a
// window test install the program's and Qt's Chinese translations.
bool SpeaksChinese();
// The English words left in an error's message once the address or file it
// names is taken out: none, in Chinese.
QStringList EnglishWordsIn(const Tovrel::Error &error);

// Clicks a line of a list as the user does.
void ClickLine(Tovrel::ListBox *list, int row);

// Each test process has a cache, and so a page file, of its own: test
// processes running side by side, of this tree or another, never write to
// each other's page file or change each other's page folder.
#define TOVREL_WINDOW_TEST_MAIN(TestClass)                                                                             \
    int main(int argc, char *argv[])                                                                                   \
    {                                                                                                                  \
        Tovrel::PrepareApplication();                                                                                  \
        QApplication application(argc, argv);                                                                          \
        QCoreApplication::setApplicationName(QStringLiteral("tovrel-test-")                                            \
                                             + QString::number(QCoreApplication::applicationPid()));                   \
        QStandardPaths::setTestModeEnabled(true);                                                                      \
        if (SpeaksChinese())                                                                                           \
            Tovrel::InstallTranslations(application, Tovrel::Language::Chinese);                                       \
        TestClass test;                                                                                                \
        const int status = QTest::qExec(&test, argc, argv);                                                            \
        QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation)).removeRecursively();                     \
        return status;                                                                                                 \
    }
