// The addresses built from the settings.

#include "core/SiteAddresses.h"

#include <QtTest>

using namespace Tovrel;

class SiteAddressesTest : public QObject {
    Q_OBJECT

private slots:
    void siteAddresses()
    {
        const QString site = QStringLiteral("tovrel.example:8080");
        QCOMPARE(HelpFileAddress(site), QStringLiteral("http://tovrel.example:8080"));
        QCOMPARE(HomePageAddress(site), QStringLiteral("http://tovrel.example:8080/"));
        QCOMPARE(DefaultFeedAddress(site), QStringLiteral("http://tovrel.example:8080/feed"));
        QCOMPARE(HelpPageAddress(site), QStringLiteral("http://tovrel.example:8080/Tovrel.html"));
        QCOMPARE(ProductBanner(site), QStringLiteral("Quenlar(tovrel.example:8080)Tovrel"));
    }

    void feedAddressFor_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("address");
        const QString base = QStringLiteral("http://q.example/cgi-bin/cgi_rss_out?uin=");
        QTest::newRow("digits") << "10001" << base + "10001";
        QTest::newRow("empty") << "" << base;
        QTest::newRow("spaces") << " 1 2" << base + "%201%202";
        QTest::newRow("ampersand") << "1&uin=2" << base + "1%26uin%3D2";
        QTest::newRow("hash") << "1#x" << base + "1%23x";
        QTest::newRow("slash") << "../1" << base + "..%2F1";
        QTest::newRow("non-ascii") << QStringLiteral("一") << base + "%E4%B8%80";
    }
    void feedAddressFor()
    {
        QFETCH(QString, number);
        QFETCH(QString, address);
        QCOMPARE(FeedAddressFor(QStringLiteral("q.example"), number), address);
    }
};

QTEST_GUILESS_MAIN(SiteAddressesTest)
#include "site_addresses_test.moc"
