// The main window: its controls, start-up, the default feed's listing, and
// the error box.

#include "WindowFixture.h"
#include "app/ClientArea.h"
#include "app/ErrorGuard.h"
#include "app/WindowPlacement.h"
#include "core/SiteAddresses.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>

using namespace Tovrel;

namespace {

// The controls met by pressing Tab from Button1 until it has the focus again.
QList<QWidget *> TabWalk(TForm1 &form)
{
    QList<QWidget *> walk;
    form.Button1->setFocus();
    for (int i = 0; i < 12; ++i) {
        QWidget *focused = QApplication::focusWidget();
        const auto controls = form.clientArea()->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
        for (QWidget *control : controls)
            if (control == focused || control->isAncestorOf(focused))
                focused = control;
        if (!walk.isEmpty() && focused == walk.first())
            break;
        walk.append(focused);
        QTest::keyClick(&form, Qt::Key_Tab);
    }
    return walk;
}

} // namespace

class WindowTest : public QObject {
    Q_OBJECT

private slots:
    void controls_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QRect>("geometry"); // labels: only the position counts
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("visible");
        const auto row = [](const char *name, const char *kind, QRect geometry, const QString &text,
                            bool visible = true) {
            QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(kind) << geometry << text
                                << visible;
        };
        row("Label4", "QLabel", {24, 20, 40, 13}, QStringLiteral("QQ号码"));
        row("Edit1", "QLineEdit", {24, 39, 80, 21}, "");
        row("Label6", "QLabel", {24, 78, 80, 13}, QStringLiteral("备注信息(选填)"));
        row("Edit2", "QLineEdit", {24, 100, 80, 21}, "");
        row("Button1", "QPushButton", {24, 140, 65, 25}, QStringLiteral("增加关注"));
        row("Label8", "QLabel", {110, 20, 52, 13}, QStringLiteral("关注列表:"));
        row("ListBox2", "QListView", {110, 39, 187, 126}, "");
        row("Label7", "QLabel", {24, 171, 48, 13}, QStringLiteral("日志列表"));
        row("ListBox1", "QListView", {24, 190, 273, 157}, "");
        row("Label2", "QLabel", {303, 8, 105, 25}, QStringLiteral("日志名称："));
        row("WebBrowser1", "Tovrel::BrowserView", {303, 39, 626, 308}, "");
        row("Button3", "QPushButton", {24, 353, 104, 25}, QStringLiteral("使用帮助"));
        row("Memo1", "QPlainTextEdit", {167, 353, 105, 25}, QStringLiteral("Memo1"), false);
        row("Button2", "QPushButton", {303, 353, 104, 25}, QStringLiteral("查看完整版"));
        row("Label5", "QLabel", {479, 353, 60, 13}, QStringLiteral("更新时间："));
        row("Label3", "QLabel", {479, 372, 60, 13}, QStringLiteral("日志地址："));
        row("WebBrowser2", "Tovrel::BrowserView", {24, 400, 905, 231}, "");
        row("Label1", "QLabel", {311, 647, 399, 13}, QStringLiteral("A notice"));
    }
    void controls()
    {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(QRect, geometry);
        QFETCH(QString, text);
        QFETCH(bool, visible);
        WindowFixture f;
        TForm1 &form = f.open();

        auto *control = form.findChild<QWidget *>(name);
        QVERIFY(control);
        QVERIFY2(control->inherits(qPrintable(kind)), control->metaObject()->className());
        QCOMPARE(control->pos(), geometry.topLeft());
        if (auto *label = qobject_cast<QLabel *>(control)) {
            QCOMPARE(label->text(), text);
            QCOMPARE(label->size(), label->sizeHint()); // fitted to its text
            QCOMPARE(label->textFormat(), Qt::PlainText);
        } else {
            QCOMPARE(control->geometry(), geometry);
        }
        if (auto *edit = qobject_cast<QLineEdit *>(control))
            QCOMPARE(edit->text(), text);
        if (auto *button = qobject_cast<QPushButton *>(control))
            QCOMPARE(button->text(), text);
        if (auto *memo = qobject_cast<QPlainTextEdit *>(control)) {
            QCOMPARE(memo->toPlainText(), text);
            QVERIFY(!memo->isEnabled());
        }
        QCOMPARE(control->isVisible(), visible);
    }

    // Tab from Button1 (tab 0) walks the controls in tab order, passing
    // over the hidden Memo1, and comes back to Button1.
    void tabWalksTheControlsInOrder()
    {
        WindowFixture f;
        TForm1 &form = f.open();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QCOMPARE(TabWalk(form),
                 (QList<QWidget *>{form.Button1, form.ListBox1, form.WebBrowser1, form.Edit1, form.WebBrowser2,
                                   form.Button2, form.ListBox2, form.Edit2, form.Button3}));
    }

    void windowIsFixedAndFocusOnAddButton()
    {
        WindowFixture f;
        TForm1 &form = f.open();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QCOMPARE(form.size(), QSize(954, 668));
        QCOMPARE(form.minimumSize(), form.maximumSize());
        QCOMPARE(form.pos(), QPoint(229, 50));
        QVERIFY(!(form.windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(form.windowFlags() & Qt::WindowMinimizeButtonHint);
        QCOMPARE(QApplication::focusWidget(), form.Button1);
        QCOMPARE(form.Label2->font().pixelSize(), 21);
        QCOMPARE(form.Label4->font().pixelSize(), 11);
        QCOMPARE(form.Label4->buddy(), form.Edit1);
        QCOMPARE(form.Label8->buddy(), form.ListBox2);
        QVERIFY(!form.WebBrowser1->accessibleName().isEmpty());
        QVERIFY(!form.WebBrowser2->accessibleName().isEmpty());
    }

    // The window, frame and all, lies inside the screen's available area:
    // at its designed place and size when it fits there; moved when it fits
    // elsewhere; as large as the area, its controls scrolled, when it does
    // not fit at all (a small screen, a large scale factor). The tests run
    // this at scale 1, at 1.5 on a 1920x1080 screen with and without a
    // panel, and at 2.
    void windowStaysWithinTheScreen()
    {
        WindowFixture f;
        TForm1 &form = f.open();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const QRect available = form.screen()->availableGeometry();
        const QRect frame = form.frameGeometry();
        QVERIFY2(available.contains(frame),
                 qPrintable(QStringLiteral("%1,%2 %3x%4 in %5x%6")
                                .arg(frame.x())
                                .arg(frame.y())
                                .arg(frame.width())
                                .arg(frame.height())
                                .arg(available.width())
                                .arg(available.height())));
        const QSize margins = frame.size() - form.size();
        const bool fits = available.width() >= 954 + margins.width() && available.height() >= 668 + margins.height();
        QCOMPARE(form.clientArea()->size(), QSize(954, 668));
        QCOMPARE(form.clientArea()->scrollArea() == nullptr, fits);
        if (fits) {
            QCOMPARE(form.size(), QSize(954, 668));
            if (available.contains(QRect(QPoint(229, 50), frame.size())))
                QCOMPARE(form.pos(), QPoint(229, 50));
        } else {
            // The side that does not fit takes the whole area.
            QVERIFY(frame.width() == available.width() || frame.height() == available.height());
        }
        QCOMPARE(form.minimumSize(), form.maximumSize());
        // Scrolled or not, the keyboard starts at 增加关注.
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QCOMPARE(QApplication::focusWidget(), form.Button1);
    }

    // Every control can be reached however little of the window the screen
    // shows: the keyboard's controls scroll into sight as they take the
    // focus, the others by scrolling. Each then lies whole on the screen.
    void everyControlCanBeReached()
    {
        WindowFixture f;
        TForm1 &form = f.open();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        const QRect available = form.screen()->availableGeometry();
        QScrollArea *scrolled = form.clientArea()->scrollArea();
        QWidget *shown = scrolled ? scrolled->viewport() : form.clientArea();
        const auto controls = form.clientArea()->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
        int reached = 0;
        for (QWidget *control : controls) {
            if (control->isHidden() || control->objectName() == QLatin1String("FocusFrame"))
                continue; // Memo1; the focus ring follows the controls
            if (control->focusPolicy() & Qt::TabFocus)
                control->setFocus(Qt::TabFocusReason);
            else if (scrolled)
                scrolled->ensureWidgetVisible(control, 0, 0);
            const QRect onScreen(control->mapToGlobal(QPoint()), control->size());
            const QRect inSight(shown->mapToGlobal(QPoint()), shown->size());
            QVERIFY2(inSight.contains(onScreen), qPrintable(control->objectName()));
            QVERIFY2(available.contains(onScreen), qPrintable(control->objectName()));
            ++reached;
        }
        QCOMPARE(reached, 17);
    }

    void fittedClientSize_data()
    {
        QTest::addColumn<QSize>("room");
        QTest::addColumn<QSize>("client");
        QTest::newRow("room to spare") << QSize(1278, 718) << QSize(954, 668);
        QTest::newRow("just room") << QSize(954, 668) << QSize(954, 668);
        QTest::newRow("too low, wide: scrolls down") << QSize(1200, 500) << QSize(970, 500);
        QTest::newRow("too narrow, tall: scrolls across") << QSize(900, 800) << QSize(900, 684);
        QTest::newRow("too low, and the bar makes it too narrow") << QSize(958, 538) << QSize(958, 538);
        QTest::newRow("too narrow, and the bar makes it too low") << QSize(900, 680) << QSize(900, 680);
        QTest::newRow("too small both ways") << QSize(800, 500) << QSize(800, 500);
    }
    void fittedClientSize()
    {
        QFETCH(QSize, room);
        QFETCH(QSize, client);
        QCOMPARE(FittedClientSize(QSize(954, 668), room, 16), client);
    }

    void fittedPosition_data()
    {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QPoint>("position");
        QTest::newRow("fits") << QRect(0, 0, 1920, 1080) << QPoint(229, 50);
        QTest::newRow("too low: moved up") << QRect(0, 0, 1280, 720) << QPoint(229, 20);
        QTest::newRow("taller than the screen: at its top") << QRect(0, 30, 1280, 600) << QPoint(229, 30);
        QTest::newRow("too wide: moved left") << QRect(0, 0, 1100, 1080) << QPoint(140, 50);
        QTest::newRow("wider than the screen: at its left") << QRect(10, 0, 800, 1080) << QPoint(10, 50);
        QTest::newRow("screen to the right") << QRect(1920, 0, 1920, 1080) << QPoint(1920, 50);
    }
    void fittedPosition()
    {
        QFETCH(QRect, available);
        QFETCH(QPoint, position);
        QCOMPARE(FittedPosition(QPoint(229, 50), QSize(960, 700), available), position);
    }

    void startUpListsTheDefaultFeed()
    {
        WindowFixture f;
        f.server.page("/", "<html><title>home</title></html>");
        f.server.route("/feed", RssFeed(QStringLiteral("我的博客"), NumberedEntries(QStringLiteral("日志"), 3)));
        TForm1 &form = f.open();

        QCOMPARE(f.desktop.boxes, QList<Box>());
        QCOMPARE(form.windowTitle(), QStringLiteral("我的博客_Quenlar(%1)Tovrel").arg(f.server.host()));
        QCOMPARE(form.ListBox1->lines(), (QStringList{"日志0", "日志1", "日志2"}));
        QCOMPARE(form.shared.sourceMode, QStringLiteral("rss"));
        QCOMPARE(form.shared.currentBlog->title, QStringLiteral("日志2")); // the last entry read
        QCOMPARE(form.WebBrowser2->url(), QUrl(f.server.url("/")));
        form.startBrowserEngine(); // the home page loads once the engine is there
        QTRY_VERIFY(f.server.requested("/"));
        QCOMPARE(f.server.hits("/feed"), 1);
        QCOMPARE(f.server.violations(), QStringList());
    }

    void startUpErrorsStopStartUpAndStillOpen()
    {
        WindowFixture f; // no /feed: 404
        TForm1 &form = f.open();
        QCOMPARE(f.desktop.boxes.size(), 1);
        QCOMPARE(f.desktop.boxes[0].kind, QStringLiteral("error"));
        QCOMPARE(f.desktop.boxes[0].title, QStringLiteral("Quenlar Tovrel"));
        const Error &error = f.desktop.errorsShown[0];
        QCOMPARE(error.kind(), Error::Kind::HttpStatus);
        QCOMPARE(error.details().status, 404);
        QCOMPARE(error.details().subject, f.server.url("/feed"));
        QCOMPARE(f.desktop.boxes[0].text, WithClosingPeriod(error.message()));
        QCOMPARE(form.windowTitle(), QStringLiteral("Initial caption"));
        QCOMPARE(form.ListBox1->count(), 0);
        QVERIFY(form.isVisible());
    }

    void listingEdgeCases_data()
    {
        QTest::addColumn<QByteArray>("feed");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("caption"); // "" : unchanged
        QTest::addColumn<QList<Error::Kind>>("errors");
        const QList<Entry> two = NumberedEntries(QStringLiteral("e"), 2);
        QTest::newRow("root in other case")
            << QByteArray("<RSS><channel><title>t</title><item><title>a</title></item></channel></RSS>")
            << QStringList() << "" << QList<Error::Kind>();
        QTest::newRow("no item") << RssFeed(QStringLiteral("t"), {}) << QStringList() << "t_" << QList<Error::Kind>();
        QTest::newRow("nodes after the first item")
            << RssFeed(QStringLiteral("t"), two, 9, "<!-- c --><other><title>x</title></other><item/>")
            << QStringList{"e0", "e1", "", "x", ""} << "t_" << QList<Error::Kind>();
        QTest::newRow("channel without title")
            << RssFeed(QString(), two) << QStringList{"e0", "e1"} << "_" << QList<Error::Kind>();
        QTest::newRow("title holding markup")
            << RssFeed(QStringLiteral("t"), two, 9,
                       "<item><title>a<b>bold</b></title></item><item><title>z</title></item>")
            << QStringList{"e0", "e1"} << "t_" << QList<Error::Kind>{Error::Kind::Content};
        QTest::newRow("channel title holding markup")
            << QByteArray("<rss><channel><title>a<b/></title><item><title>x</title></item></channel></rss>")
            << QStringList() << "" << QList<Error::Kind>{Error::Kind::Content};
        QTest::newRow("no channel") << QByteArray("<rss/>") << QStringList() << ""
                                    << QList<Error::Kind>{Error::Kind::Content};
    }
    void listingEdgeCases()
    {
        QFETCH(QByteArray, feed);
        QFETCH(QStringList, lines);
        QFETCH(QString, caption);
        QFETCH(QList<Error::Kind>, errors);
        WindowFixture f;
        f.server.route("/feed", feed);
        TForm1 &form = f.open();

        QCOMPARE(form.ListBox1->lines(), lines);
        QCOMPARE(form.windowTitle(),
                 caption.isEmpty() ? QStringLiteral("Initial caption") : caption + ProductBanner(f.server.host()));
        QCOMPARE(f.desktop.errorKinds(), errors);
    }

    // An entry that fails part-way leaves the record as read so far: the
    // failing entry's title, the fields of the entry before it.
    void aFailingEntryLeavesTheFieldsReadSoFar()
    {
        const QList<Entry> entries = NumberedEntries(QStringLiteral("e"), 2);
        WindowFixture f;
        f.server.route("/feed",
                       RssFeed(QStringLiteral("t"), entries, 9,
                               "<item><title>bad</title><link>a<b/></link><description>x</description></item>"));
        TForm1 &form = f.open();

        QCOMPARE(f.desktop.errorKinds(), QList<Error::Kind>{Error::Kind::Content});
        QCOMPARE(f.desktop.errorsShown[0].details().subject, QStringLiteral("link"));
        QCOMPARE(form.ListBox1->lines(), (QStringList{"e0", "e1"}));
        const Tblog_class &blog = *form.shared.currentBlog;
        QCOMPARE(blog.title, QStringLiteral("bad"));
        QCOMPARE(blog.link, entries[1].link);
        QCOMPARE(blog.description, entries[1].description);
        QCOMPARE(blog.pubDate, entries[1].pubDate);
    }

    void closingWritesNothing()
    {
        WindowFixture f("<list><qq><Name>a</Name><num>1</num></qq></list>");
        f.server.route("/feed", RssFeed(QStringLiteral("t"), NumberedEntries(QStringLiteral("e"), 1)));
        const QByteArray before = f.workspace.read("list.xml");
        QVERIFY(f.open().close());
        f.form.reset();
        QCOMPARE(f.workspace.read("list.xml"), before);
        QCOMPARE(f.workspace.files(), QStringList{"list.xml"});
    }

    void closingPeriod_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("letter") << "Cannot load"
                                << "Cannot load.";
        QTest::newRow("already a period") << "Done."
                                          << "Done.";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("exclamation sorts before") << "Stop!"
                                                  << "Stop!";
        QTest::newRow("closing parenthesis sorts before") << "(x)"
                                                          << "(x)";
        QTest::newRow("digit sorts after") << "HTTP 404"
                                           << "HTTP 404.";
        QTest::newRow("slash sorts after") << "http://a/"
                                           << "http://a/.";
        QTest::newRow("chinese") << QStringLiteral("无法读取") << QStringLiteral("无法读取.");
    }
    void closingPeriod()
    {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(WithClosingPeriod(message), shown);
    }
};

TOVREL_WINDOW_TEST_MAIN(WindowTest)
#include "window_test.moc"
