// Which addresses the user's web browser is asked to open.

#include "browser/ExternalBrowser.h"
#include "core/Error.h"

#include <QtTest>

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
        QList<QUrl> asked;
        try {
            OpenInWebBrowser(address, [&asked](const QUrl &url) {
                asked << url;
                return true;
            });
            QVERIFY(opened);
            QCOMPARE(asked, QList<QUrl>{QUrl(address)});
        } catch (const Error &error) {
            QVERIFY(!opened);
            QCOMPARE(error.kind(), Error::Kind::Browser);
            QCOMPARE(error.details().subject, address);
            QCOMPARE(asked, QList<QUrl>());
        }
    }

    void aBrowserThatDoesNotStartIsAnError()
    {
        try {
            OpenInWebBrowser(QStringLiteral("http://a.example/"), [](const QUrl &) { return false; });
            QFAIL("no error");
        } catch (const Error &error) {
            QCOMPARE(error.kind(), Error::Kind::Browser);
            QVERIFY(error.message().contains(QLatin1String("http://a.example/")));
        }
    }
};

QTEST_GUILESS_MAIN(ExternalBrowserTest)
#include "external_browser_test.moc"
