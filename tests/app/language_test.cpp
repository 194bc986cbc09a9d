// The language the program speaks: the rule that picks it from the locale,
// and errors of each kind as a Chinese user reads them, with what makes
// them useful (the address or file, the cause, line and column) kept.

#include "TestServer.h"
#include "Workspace.h"
#include "app/Desktop.h"
#include "app/EngineLoader.h"
#include "app/ExternalBrowser.h"
#include "app/Language.h"
#include "app/WebBrowserOpener.h"
#include "core/Error.h"
#include "core/HttpFetch.h"
#include "model/WatchLineStatus.h"
#include "xml/XmlDocument.h"

#include <QApplication>
#include <QPushButton>
#include <QtTest>
#include <optional>

using namespace Tovrel;

namespace {

// Returns a copy of the Error that step throws. When step throws nothing, the placeholder text "no
// error" comes back, so the caller's comparison fails and shows why. An exception of another type
// passes through to the test.
template <typename Step>
Error ErrorOf(Step step)
{
    try {
        step();
    } catch (const Error &error) {
        return error;
    }
    return Error(Error::Kind::Internal, QStringLiteral("no error"));
}

} // namespace

class LanguageTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this once, before the first test function, so every message built later in the
    // run is already looked up in Chinese.
    void initTestCase() { InstallTranslations(*qApp, Language::Chinese); }

    void languageOfTheLocale_data()
    {
        // Each row is a complete environment. The second column says only whether English is
        // picked, so a false row does not check which other language it was.
        QTest::addColumn<QStringList>("variables"); // NAME=value
        QTest::addColumn<bool>("english");
        QTest::newRow("nothing set") << QStringList() << false;
        QTest::newRow("C") << QStringList{"LANG=C"} << false;
        QTest::newRow("POSIX") << QStringList{"LC_ALL=POSIX"} << false;
        QTest::newRow("C.UTF-8") << QStringList{"LANG=C.UTF-8"} << false;
        QTest::newRow("Chinese") << QStringList{"LANG=zh_CN.UTF-8"} << false;
        QTest::newRow("German") << QStringList{"LANG=de_DE.UTF-8"} << false;
        QTest::newRow("English") << QStringList{"LANG=en_US.UTF-8"} << true;
        QTest::newRow("English, plain") << QStringList{"LANG=en"} << true;
        // LC_MESSAGES outranks LANG here, and in the next row LC_ALL outranks LC_MESSAGES.
        QTest::newRow("messages in English") << QStringList{"LANG=zh_CN.UTF-8", "LC_MESSAGES=en_GB.UTF-8"} << true;
        QTest::newRow("LC_ALL before LC_MESSAGES") << QStringList{"LC_ALL=zh_CN.UTF-8", "LC_MESSAGES=en_GB"} << false;
        // LANGUAGE is a list separated by colons and its first entry decides: en:zh_CN gives
        // English although LANG is Chinese.
        QTest::newRow("LANGUAGE first") << QStringList{"LANGUAGE=en:zh_CN", "LANG=zh_CN.UTF-8"} << true;
        QTest::newRow("LANGUAGE's first is not English") << QStringList{"LANGUAGE=zh_CN:en", "LANG=en_US"} << false;
        QTest::newRow("empty LANGUAGE is not set") << QStringList{"LANGUAGE=", "LANG=en_US"} << true;
    }
    void languageOfTheLocale()
    {
        QFETCH(QStringList, variables);
        QFETCH(bool, english);
        // Starts empty instead of from the system environment, so the locale of the machine
        // running the test has no influence.
        QProcessEnvironment environment;
        // Splits at the first equals sign: "LANGUAGE=en:zh_CN" gives the name LANGUAGE and the
        // value en:zh_CN. "LANGUAGE=" is inserted with an empty value, which is what its row
        // needs.
        for (const QString &variable : variables)
            environment.insert(variable.section(QLatin1Char('='), 0, 0), variable.section(QLatin1Char('='), 1));
        QCOMPARE(LanguageOf(environment) == Language::English, english);
    }

    // Errors of each kind, in Chinese, still naming what they are about.
    void errorsInChinese()
    {
        TestServer server;
        // The headers promise 100 bytes that never follow, so the fetch can end only by its own
        // time limit.
        server.route(QStringLiteral("/stall"),
                     TestServer::Reply{.headers = {{"Content-Length", "100"}}, .stallAfterHeaders = true});
        // The second line, <qq></list>, is 11 characters long, so the column 12 expected below is
        // the place just after the mismatched end tag.
        Workspace workspace(QByteArray("<list>\n<qq></list>"));

        const QString missing = server.url(QStringLiteral("/missing"));
        const Error status = ErrorOf([&] { HttpGet(missing, {}); });
        QCOMPARE(status.message(), QStringLiteral("无法读取 %1：服务器返回 404：没有这个页面").arg(missing));

        const QString stall = server.url(QStringLiteral("/stall"));
        // The limit of 300 milliseconds is what the message must show as 0.3 seconds.
        const Error timeout = ErrorOf([&] { HttpGet(stall, FetchPolicy{std::chrono::milliseconds(300)}); });
        QCOMPARE(timeout.message(), QStringLiteral("无法读取 %1：超时：0.3 秒内没有收到完整的回复").arg(stall));

        XmlDocument list;
        const Error parse = ErrorOf([&] { list.Open(QStringLiteral("list.xml")); });
        QCOMPARE(parse.kind(), Error::Kind::Parse);
        QCOMPARE(parse.message(), QStringLiteral("list.xml：第 2 行第 12 列：第 2 行开始的元素 <qq> 被 </list> 结束"));

        const Error file = ErrorOf([&] { list.Open(QStringLiteral("gone.xml")); });
        QCOMPARE(file.message(), QStringLiteral("gone.xml：没有这个文件或文件夹"));

        // The refusal has to be thrown. The callback drops what it is given, so an error reported
        // that way would end as "no error" and fail the comparison.
        const Error browser = ErrorOf([] {
            RealDesktop desktop;
            OpenInWebBrowser(QStringLiteral("ftp://x"), desktop, [](const Error &) {});
        });
        QCOMPARE(browser.message(), QStringLiteral("不是网页地址：ftp://x"));

        // The first argument stands in for the user being root, so the test itself can run under
        // an ordinary account.
        const Error administrator = ErrorOf([] { CheckEngineMayRun(true, QProcessEnvironment()); });
        QCOMPARE(administrator.message(),
                 QStringLiteral("程序以系统管理员（root）身份运行时无法显示网页视图。请以普通用户身份启动 Quenlar "
                                "Tovrel：在该用户自己的桌面上启动，或在终端中运行“sudo -u 用户名 tovrel”"));

        // No opener on PATH: the folder holds none.
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(workspace.path(QStringLiteral("."))));
        // Stays empty until a failure is reported. A call that reports success leaves it empty
        // too, and the wait below then runs out.
        std::optional<Error> opener;
        StartWebBrowserOpener(QUrl(QStringLiteral("http://a.example/")),
                              [&opener](const std::optional<Error> &failure) { opener = failure; });
        // Put back before the next check, because a failing QVERIFY returns at once and would
        // leave the changed PATH to the tests that follow.
        qputenv("PATH", path);
        QVERIFY(QTest::qWaitFor([&] { return opener.has_value(); }));
        QCOMPARE(opener->message(),
                 QStringLiteral("无法启动网页浏览器打开 http://a.example/：缺少启动浏览器的程序 "
                                "xdg-open（它由软件包 xdg-utils 提供）"));
    }

    // A watch line's tooltip after a failed check, in Chinese: when the
    // checks ask again, in local time.
    void aWatchLineInChinese()
    {
        // Built in local time, so the expected 14:05 holds in whatever time zone the test runs.
        const QDateTime retry(QDate(2027, 1, 5), QTime(14, 5), Qt::LocalTime);
        QCOMPARE((WatchLineStatus{2, false, QStringLiteral("服务器返回 503"), retry}.description()),
                 QStringLiteral("2 篇未读；上次检查失败：服务器返回 503，14:05 之后再试"));
        // With nothing unread and no retry time, both of those parts drop out and only the failure
        // remains.
        QCOMPARE((WatchLineStatus{0, false, QStringLiteral("服务器返回 404"), {}}.description()),
                 QStringLiteral("上次检查失败：服务器返回 404"));
    }

    // Qt's own texts are Chinese too: the message boxes' button.
    void qtsOwnTextsInChinese()
    {
        // The box is built but never shown, so no modal loop holds up the test.
        const auto box = MakeMessageBox(QMessageBox::Information, QStringLiteral("x"), QString());
        QCOMPARE(box->button(QMessageBox::Ok)->text(), QStringLiteral("确定"));
    }
};

QTEST_MAIN(LanguageTest)
#include "language_test.moc"
