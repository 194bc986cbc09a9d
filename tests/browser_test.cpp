// "查看完整版" and "使用帮助": which address reaches the user's web browser,
// and what is refused.

#include "WindowHarness.h"
#include "app/ErrorGuard.h"
#include "app/Unit1.h"

#include <QPushButton>

namespace {

QList<QUrl> urls(const QStringList &addresses)
{
    QList<QUrl> list;
    for (const QString &address : addresses)
        list << QUrl(address);
    return list;
}

void click(QPushButton *button)
{
    QTest::mouseClick(button, Qt::LeftButton);
}

} // namespace

class BrowserTest : public QObject {
    Q_OBJECT

private slots:
    void helpOpensOnePagePerClick()
    {
        TestServer server;
        Workspace workspace;
        RecordingDesktop desktop;
        TForm1 form(SettingsFor(server), desktop);
        desktop.boxes.clear(); // start-up found no feed
        click(form.Button3);
        click(form.Button3);
        QCOMPARE(desktop.opened, urls({server.url("/Tovrel.html"), server.url("/Tovrel.html")}));
        QCOMPARE(desktop.boxes, QList<Box>());
    }

    void fullEntryFollowsTheEntryOnDisplay()
    {
        TestServer server;
        server.route("/feed", RssFeed(QStringLiteral("t"), NumberedEntries(QStringLiteral("e"), 3)));
        Workspace workspace;
        RecordingDesktop desktop;
        TForm1 form(SettingsFor(server), desktop);
        form.show();

        click(form.Button2); // nothing displayed yet: the listing's record, its last entry
        form.ListBox1->setCurrentRow(1);
        click(form.Button2);
        QCOMPARE(desktop.opened, urls({"http://blog.example/e2", "http://blog.example/e1"}));
        QCOMPARE(desktop.boxes, QList<Box>());
    }

    void fullEntryWithoutAnAddressOpensNothing_data()
    {
        QTest::addColumn<QByteArray>("feed"); // null: start-up lists nothing
        QTest::newRow("no record") << QByteArray();
        QTest::newRow("empty address") << RssFeed(QStringLiteral("t"), {{QStringLiteral("a"), QString(), "b", "d"}});
    }
    void fullEntryWithoutAnAddressOpensNothing()
    {
        QFETCH(QByteArray, feed);
        TestServer server;
        if (!feed.isNull())
            server.route("/feed", feed);
        Workspace workspace;
        RecordingDesktop desktop;
        TForm1 form(SettingsFor(server), desktop);
        desktop.boxes.clear();
        click(form.Button2);
        QCOMPARE(desktop.opened, QList<QUrl>());
        QCOMPARE(desktop.boxes, QList<Box>());
    }

    void onlyWebAddressesAreOpened_data()
    {
        QTest::addColumn<QString>("link");
        QTest::newRow("javascript") << "javascript:alert(1)";
        QTest::newRow("file") << "file:///etc/passwd";
        QTest::newRow("data") << "data:text/html,<b>x</b>";
        QTest::newRow("custom handler") << "tg://resolve?domain=x";
        QTest::newRow("no scheme") << "blog.example/e1";
    }
    void onlyWebAddressesAreOpened()
    {
        QFETCH(QString, link);
        TestServer server;
        server.route("/feed", RssFeed(QStringLiteral("t"), {{QStringLiteral("a"), link, "b", "d"}}));
        Workspace workspace;
        RecordingDesktop desktop;
        TForm1 form(SettingsFor(server), desktop);
        click(form.Button2);
        QCOMPARE(desktop.opened, QList<QUrl>());
        QCOMPARE(desktop.boxes,
                 (QList<Box>{{"error", WithClosingPeriod("Not a web address: " + link), "Quenlar Tovrel"}}));
    }

    void aBrowserThatCannotStartIsAnError()
    {
        TestServer server;
        Workspace workspace;
        RecordingDesktop desktop;
        TForm1 form(SettingsFor(server), desktop);
        desktop.boxes.clear();
        desktop.browserStarts = false;
        click(form.Button3);
        QCOMPARE(desktop.boxes,
                 (QList<Box>{{"error", "No web browser could be started for " + server.url("/Tovrel.html") + ".",
                              "Quenlar Tovrel"}}));
    }
};

TOVREL_WINDOW_TEST_MAIN(BrowserTest)
#include "browser_test.moc"
