// Which addresses the user's web browser is asked to open, and how a
// browser that does not open one is reported.

#include "WindowFixture.h"
#include "app/ExternalBrowser.h"

using namespace Tovrel;

class ExternalBrowserTest : public QObject {
    Q_OBJECT

private slots:
    void onlyWebAddressesAreOpened_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("opened");
        QTest::newRow("http") << "http://blog.example/e1" << true;
        QTest::newRow("https, upper case scheme") << "HTTPS://blog.example/e1" << true;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("data") << "data:text/html,<b>x</b>" << false;
        QTest::newRow("custom handler") << "tg://resolve?domain=x" << false;
        QTest::newRow("no scheme") << "blog.example/e1" << false;
        QTest::newRow("no host") << "http:///e1" << false;
    }
    void onlyWebAddressesAreOpened()
    {
        QFETCH(QString, address);
        QFETCH(bool, opened);
        RecordingDesktop desktop;
        QList<Error::Kind> failures;
        try {
            OpenInWebBrowser(address, desktop, [&failures](const Error &error) { failures << error.kind(); });
            QVERIFY(opened);
            QCOMPARE(desktop.opened, QList<QUrl>{QUrl(address)});
        } catch (const Error &error) {
            QVERIFY(!opened);
            QCOMPARE(error.kind(), Error::Kind::Browser);
            QCOMPARE(error.details().subject, address);
            QCOMPARE(desktop.opened, QList<QUrl>());
        }
        QCOMPARE(failures, QList<Error::Kind>());
    }

    // What no web browser opened is not thrown, since the opener ends after
    // the caller: it goes to failed.
    void aBrowserThatDoesNotOpenIsGivenToFailed()
    {
        RecordingDesktop desktop;
        desktop.browserStarts = false;
        QList<Error::Kind> failures;
        OpenInWebBrowser(QStringLiteral("http://a.example/"), desktop,
                         [&failures](const Error &error) { failures << error.kind(); });
        QCOMPARE(failures, QList<Error::Kind>{Error::Kind::Browser});
    }

    // A refused address is named without the user name and password it
    // carries.
    void aRefusedAddressKeepsItsPasswordOutOfSight()
    {
        RecordingDesktop desktop;
        try {
            OpenInWebBrowser(QStringLiteral("ftp://reader:secret@files.example/a"), desktop, [](const Error &) {});
            QFAIL("opened");
        } catch (const Error &error) {
            QVERIFY2(!error.message().contains(QLatin1String("secret")), qPrintable(error.message()));
            QVERIFY(error.message().contains(QLatin1String("ftp://files.example/a")));
        }
    }
};

TOVREL_WINDOW_TEST_MAIN(ExternalBrowserTest)
#include "external_browser_test.moc"
