#pragma once

// What window tests share: a desktop that records instead of showing
// (RecordingDesktop), a private working folder for "list.xml", a test
// server the window's settings point at, and the window itself, opened once
// the routes are in place.

#include "Feeds.h"
#include "RecordingDesktop.h"
#include "TestServer.h"
#include "Workspace.h"
#include "app/ApplicationSetup.h"
#include "app/BrowserView.h"
#include "app/CaptionLabel.h"
#include "app/Language.h"
#include "app/ListBox.h"
#include "app/Settings.h"
#include "app/Unit1.h"
#include "core/Error.h"
#include "core/SiteAddresses.h"

#include <QApplication>
#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <optional>

// Settings pointing at the server, keeping the read state and the
// preferences in stateFolder.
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

// Whether the test speaks Chinese: TOVREL_TEST_LANGUAGE=zh_CN makes a
// window test install the program's and Qt's Chinese translations.
bool SpeaksChinese();
// The English words left in an error's message once the address or file it
// names is taken out: none, in Chinese.
QStringList EnglishWordsIn(const Tovrel::Error &error);

// What Qt shows of a tooltip: taken for rich text, the text it renders;
// otherwise the tooltip as it stands.
QString ShownToolTip(const QString &tip);

// Clicks a line of a list as the user does.
void ClickLine(Tovrel::LineListView *list, int row);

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
