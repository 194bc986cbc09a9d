// Which proxy a request goes through: the environment's, read as libcurl
// reads it, or the user's own setting.

#include "Environment.h"
#include "core/ProxyChoice.h"

#include <QtTest>
#include <memory>
#include <vector>

using namespace Tovrel;

class ProxyChoiceTest : public QObject {
    Q_OBJECT

private slots:
    void noProxyNames_data()
    {
        QTest::addColumn<QByteArray>("noProxy");
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("named");
        const auto row = [](const char *noProxy, const char *host, bool named) {
            QTest::addRow("%s / %s", noProxy, host) << QByteArray(noProxy) << QString::fromLatin1(host) << named;
        };
        row("", "example.org", false);
        row("*", "example.org", true);
        row("*, example.org", "other.org", false);
        row("example.org", "example.org", true);
        row("example.org", "www.example.org", true);
        row(".example.org", "www.example.org", true);
        row("org", "example.org", true);
        row("example.org", "notexample.org", false);
        row("www.example.org", "example.org", false);
        row("Example.ORG", "www.example.org", true);
        row("other.org, example.org", "example.org", true);
        row("other.org example.org", "example.org", true);
        row(",,example.org,", "example.org", true);
        row("127.0.0.1", "127.0.0.1", true);
        row("127.0.0.0/8", "127.1.2.3", true);
        row("10.0.0.0/8", "127.0.0.1", false);
        row("127.0.0.1/40", "127.0.0.1", false);
        row("127.0.0.1", "localhost", false);
        row("localhost", "127.0.0.1", false);
        row("::1", "::1", true);
        row("fe80::/10", "fe80::1", true);
        row("fe80::/10", "::1", false);
    }
    void noProxyNames()
    {
        QFETCH(QByteArray, noProxy);
        QFETCH(QString, host);
        QFETCH(bool, named);
        QCOMPARE(NoProxyNames(noProxy, host), named);
    }

    // The variables libcurl reads, in its order; the proxy chosen, by the
    // name shown for it.
    void environmentProxies_data()
    {
        QTest::addColumn<QStringList>("variables"); // NAME=VALUE
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("shown"); // empty: none
        const QString http = QStringLiteral("http://feeds.example/feed");
        const QString https = QStringLiteral("https://feeds.example/feed");
        QTest::newRow("none") << QStringList() << http << QString();
        QTest::newRow("http_proxy") << QStringList{QStringLiteral("http_proxy=http://proxy:3128")} << http
                                    << QStringLiteral("proxy:3128");
        QTest::newRow("HTTP_PROXY is not read")
            << QStringList{QStringLiteral("HTTP_PROXY=http://proxy:3128")} << http << QString();
        QTest::newRow("https_proxy") << QStringList{QStringLiteral("https_proxy=proxy:8080"),
                                                    QStringLiteral("http_proxy=other:3128")}
                                     << https << QStringLiteral("proxy:8080");
        QTest::newRow("HTTPS_PROXY") << QStringList{QStringLiteral("HTTPS_PROXY=proxy:8080")} << https
                                     << QStringLiteral("proxy:8080");
        QTest::newRow("all_proxy") << QStringList{QStringLiteral("all_proxy=socks5://proxy")} << http
                                   << QStringLiteral("proxy:1080");
        QTest::newRow("ALL_PROXY, https") << QStringList{QStringLiteral("ALL_PROXY=https://user:secret@proxy")} << https
                                          << QStringLiteral("proxy:443");
        QTest::newRow("http_proxy set empty: none, not all_proxy")
            << QStringList{QStringLiteral("http_proxy="), QStringLiteral("all_proxy=proxy:3128")} << http << QString();
        QTest::newRow("no_proxy names the host")
            << QStringList{QStringLiteral("http_proxy=proxy:3128"), QStringLiteral("no_proxy=example")} << http
            << QString();
        QTest::newRow("NO_PROXY names another")
            << QStringList{QStringLiteral("http_proxy=proxy:3128"), QStringLiteral("NO_PROXY=other.example")} << http
            << QStringLiteral("proxy:3128");
        QTest::newRow("IPv6 proxy") << QStringList{QStringLiteral("http_proxy=http://[::1]:3128")} << http
                                    << QStringLiteral("[::1]:3128");
    }
    void environmentProxies()
    {
        QFETCH(QStringList, variables);
        QFETCH(QString, address);
        QFETCH(QString, shown);
        std::vector<std::unique_ptr<Environment>> environment;
        static const QList<QByteArray> kNames = {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY",
                                                 "all_proxy",  "ALL_PROXY",  "no_proxy",    "NO_PROXY"};
        for (const QByteArray &name : kNames)
            environment.push_back(std::make_unique<Environment>(name.constData(), QString()));
        for (const QString &variable : variables) {
            const QByteArray &name = kNames.at(kNames.indexOf(variable.section(QLatin1Char('='), 0, 0).toLatin1()));
            // Set, even when empty: libcurl tells the two apart.
            const QString value = variable.section(QLatin1Char('='), 1);
            environment.push_back(
                std::make_unique<Environment>(name.constData(), value.isNull() ? QStringLiteral("") : value));
        }
        const ChosenProxy chosen = ChooseProxy({}, QUrl(address));
        QCOMPARE(chosen.shown, shown);
        QCOMPARE(chosen.address.isEmpty(), shown.isEmpty());
        QVERIFY(chosen.valid);
    }
};

QTEST_GUILESS_MAIN(ProxyChoiceTest)
#include "proxy_choice_test.moc"
