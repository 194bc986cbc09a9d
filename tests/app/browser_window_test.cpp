// "查看完整版" and "使用帮助": which address reaches the user's web browser,
// and what is refused.

#include "WindowFixture.h"
#include "app/ErrorGuard.h"

#include <QPushButton>

using namespace Tovrel;

namespace {

// Builds the expected side of a comparison with desktop.opened. QCOMPARE on two lists checks
// length and order too, so a missing, extra or swapped page fails.
QList<QUrl> Urls(const QStringList &addresses)
{
    QList<QUrl> list;
    for (const QString &address : addresses)
        list << QUrl(address);
    return list;
}

void Click(QPushButton *button)
{
    QTest::mouseClick(button, Qt::LeftButton);
}

} // namespace

class BrowserWindowTest : public QObject {
    Q_OBJECT

private slots:
    void helpOpensOnePagePerClick()
    {
        WindowFixture f;
        TForm1 &form = f.open();
        f.desktop.clear(); // start-up found no feed
        Click(form.Button3);
        Click(form.Button3);
        // Two clicks must give two equal entries: a repeated address is opened again, not dropped
        // as a duplicate.
        QCOMPARE(f.desktop.opened, Urls({f.server.url("/Tovrel.html"), f.server.url("/Tovrel.html")}));
        QCOMPARE(f.desktop.boxes, QList<Box>());
    }

    void fullEntryFollowsTheEntryOnDisplay()
    {
        WindowFixture f;
        // Three entries, e0 to e2, let the two clicks on Button2 be told apart: e2 is the last one
        // listed, e1 is row 1.
        f.server.route("/feed", RssFeed(QStringLiteral("t"), NumberedEntries(QStringLiteral("e"), 3)));
        TForm1 &form = f.open();

        Click(form.Button2); // nothing displayed yet: the listing's record, its last entry
        ClickLine(form.ListBox1, 1);
        Click(form.Button2);
        QCOMPARE(f.desktop.opened, Urls({"http://blog.example/e2", "http://blog.example/e1"}));
        QCOMPARE(f.desktop.boxes, QList<Box>());
    }

    void fullEntryWithoutAnAddressOpensNothing_data()
    {
        QTest::addColumn<QByteArray>("feed"); // null: start-up lists nothing
        QTest::newRow("no record") << QByteArray();
        // A null array, unlike an empty one, makes the test skip the /feed route, so the window
        // starts with no entry at all.
        QTest::newRow("empty address") << RssFeed(QStringLiteral("t"), {{QStringLiteral("a"), QString(), "b", "d"}});
    }
    void fullEntryWithoutAnAddressOpensNothing()
    {
        QFETCH(QByteArray, feed);
        WindowFixture f;
        if (!feed.isNull())
            f.server.route("/feed", feed);
        TForm1 &form = f.open();
        // Without a feed, start-up itself leaves a box; cleared here, the empty list of boxes
        // below speaks for the click alone.
        f.desktop.clear();
        Click(form.Button2);
        QCOMPARE(f.desktop.opened, QList<QUrl>());
        QCOMPARE(f.desktop.boxes, QList<Box>());
    }

    void onlyWebAddressesAreOpened()
    {
        const QString link = QStringLiteral("file:///etc/passwd");
        WindowFixture f;
        f.server.route("/feed", RssFeed(QStringLiteral("t"), {{QStringLiteral("a"), link, "b", "d"}}));
        TForm1 &form = f.open();
        // No line is clicked first: the feed's single entry is also its last, so its file address
        // is the one asked for.
        Click(form.Button2);
        QCOMPARE(f.desktop.opened, QList<QUrl>());
        QCOMPARE(f.desktop.errorKinds(), QList<Error::Kind>{Error::Kind::Browser});
        // The error carries the refused address unchanged as its subject.
        QCOMPARE(f.desktop.errorsShown[0].details().subject, link);
        QCOMPARE(f.desktop.boxes[0].title, QStringLiteral("Quenlar Tovrel"));
    }

    void aBrowserThatCannotStartIsAnError()
    {
        WindowFixture f;
        TForm1 &form = f.open();
        f.desktop.clear();
        // Set after start-up and the clearing, so the one error expected below can come only from
        // the help click.
        f.desktop.browserStarts = false;
        Click(form.Button3);
        QCOMPARE(f.desktop.errorKinds(), QList<Error::Kind>{Error::Kind::Browser});
        QCOMPARE(f.desktop.errorsShown[0].details().subject, f.server.url("/Tovrel.html"));
    }
};

TOVREL_WINDOW_TEST_MAIN(BrowserWindowTest)
#include "browser_window_test.moc"
