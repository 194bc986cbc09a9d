// What a desktop user takes for granted: the focus entering a list changes
// nothing, the line the user ends on is the line shown, Enter adds a user,
// long captions stay in their place with the whole text at hand, the focus
// can be seen, and the browser views' menus hold only what works.

#include "EngineView.h"
#include "WindowFixture.h"
#include "app/FocusFrame.h"

#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>

using namespace Tovrel;

namespace {

const QByteArray kTwoUsers =
    "<list><qq><Name>甲</Name><num>101</num></qq><qq><Name>乙</Name><num>102</num></qq></list>";

QPoint LineCentre(ListBox *list, int row)
{
    return list->visualRect(list->model()->index(row, 0)).center();
}

// A fixture whose default feed has three entries and whose two watched
// users have feeds of their own.
struct Reader : WindowFixture {
    Reader() : WindowFixture(kTwoUsers)
    {
        server.route("/feed", RssFeed(QStringLiteral("站点"), NumberedEntries(QStringLiteral("e"), 3)));
        serveUser("101", RssFeed(QStringLiteral("甲的空间"), NumberedEntries(QStringLiteral("a"), 2), 8));
        serveUser("102", RssFeed(QStringLiteral("乙的空间"), NumberedEntries(QStringLiteral("b"), 2), 8));
        serveUser("20000", RssFeed(QStringLiteral("新朋友"), NumberedEntries(QStringLiteral("n"), 1), 8));
    }
    int feedFetches() const
    {
        return server.hits(QStringLiteral("/cgi-bin/cgi_rss_out?uin=101"))
            + server.hits(QStringLiteral("/cgi-bin/cgi_rss_out?uin=102"));
    }
};

// The focus ring: its four strips' outline, empty while hidden.
QRect FocusRing(TForm1 &form)
{
    QRect ring;
    const auto strips = form.findChildren<QWidget *>(QStringLiteral("FocusFrame"));
    for (QWidget *strip : strips)
        if (strip->isVisible())
            ring |= strip->geometry();
    return ring;
}

QMenu *OpenedMenu()
{
    return qobject_cast<QMenu *>(QApplication::activePopupWidget());
}

} // namespace

class InteractionTest : public QObject {
    Q_OBJECT

private slots:
    // A home page whose scripts ask again and again never takes the window:
    // its boxes are answered unseen, and a click on the watch view still
    // lists that user.
    void scriptBoxesNeverTakeTheWindow_data()
    {
        QTest::addColumn<QString>("ask");
        QTest::newRow("alert") << "alert('again')";
        QTest::newRow("confirm") << "confirm('again?')";
        QTest::newRow("prompt") << "prompt('again?', 'x')";
    }
    void scriptBoxesNeverTakeTheWindow()
    {
        QFETCH(QString, ask);
        Reader f;
        f.server.page(
            "/",
            QStringLiteral("<script>function ask() { %1; setTimeout(ask, 0); } ask();</script>").arg(ask).toUtf8());
        TForm1 &form = f.open(WindowFixture::Engine::On);
        QWebEngineView *home = EngineViewOf(form.WebBrowser2);
        QVERIFY(home);
        QSignalSpy dismissed(home->page(), SIGNAL(dialogDismissed()));
        QVERIFY(QTest::qWaitFor([&] { return dismissed.size() >= 3; }, 30000));
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        ClickLine(form.ListBox2, 1);
        QCOMPARE(form.ListBox1->lines(), (QStringList{"b0", "b1"}));
        QVERIFY(dismissed.size() >= 3);
    }

    // The focus entering a list runs nothing, with lines or without; the
    // keyboard moving the selection then does.
    void focusAloneChangesNothing_data()
    {
        QTest::addColumn<bool>("withLines");
        QTest::newRow("lists with lines") << true;
        QTest::newRow("empty lists") << false;
    }
    void focusAloneChangesNothing()
    {
        QFETCH(bool, withLines);
        Reader f;
        if (!withLines) {
            f.workspace.write("list.xml", "<list/>");
            f.server.route("/feed", RssFeed(QStringLiteral("站点"), {}));
        }
        TForm1 &form = f.open();
        QVERIFY(QTest::qWaitForWindowActive(&form));

        form.Button1->setFocus();
        QTest::keyClick(&form, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), form.ListBox1);
        form.Button2->setFocus();
        QTest::keyClick(&form, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), form.ListBox2);

        QCOMPARE(form.Label2->text(), QStringLiteral("日志名称："));
        QCOMPARE(f.feedFetches(), 0);
        QCOMPARE(f.desktop.boxes, QList<Box>());
        if (withLines) {
            QTest::keyClick(form.ListBox2, Qt::Key_Down);
            QCOMPARE(f.feedFetches(), 1);
        }
    }

    // The line a press-drag-release ends on is the one shown; a right click
    // moves nothing.
    void theLineShownIsTheLineSelected()
    {
        Reader f;
        TForm1 &form = f.open();
        ListBox *list = form.ListBox1;
        QTest::mousePress(list->viewport(), Qt::LeftButton, {}, LineCentre(list, 0));
        QTest::mouseMove(list->viewport(), LineCentre(list, 1));
        QTest::mouseMove(list->viewport(), LineCentre(list, 2));
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, LineCentre(list, 2));
        QCOMPARE(list->currentRow(), 2);
        QCOMPARE(form.Label2->text(), QStringLiteral("e2"));

        QTest::mouseClick(list->viewport(), Qt::RightButton, {}, LineCentre(list, 0));
        QCOMPARE(list->currentRow(), 2);
        QCOMPARE(form.Label2->text(), QStringLiteral("e2"));
        // The watch view's right click opens its menu: watch_list_commands_test.
    }

    void enterInEitherBoxAddsTheUser_data()
    {
        QTest::addColumn<QString>("box");
        QTest::newRow("number box") << "Edit1";
        QTest::newRow("remark box") << "Edit2";
    }
    void enterInEitherBoxAddsTheUser()
    {
        QFETCH(QString, box);
        Reader f;
        TForm1 &form = f.open();
        form.Edit1->setText(QStringLiteral("20000"));
        form.Edit2->setText(QStringLiteral("新"));
        QTest::keyClick(form.findChild<QLineEdit *>(box), Qt::Key_Return);
        QCOMPARE(form.ListBox2->lines(), (QStringList{"甲(101)", "乙(102)", "新(20000)"}));
        QCOMPARE(form.ListBox1->lines(), QStringList{"n0"});
    }

    // A 300-character title and address keep their labels' places, end
    // with "…" before the window's edge, and are whole in the tooltip; the
    // address can be selected and copied whole.
    void longCaptionsAreElidedAndKeptWhole()
    {
        const QString title = QStringLiteral("很长的标题").repeated(60);
        const QString link = QStringLiteral("http://blog.example/") + QStringLiteral("a").repeated(280);
        Reader f;
        f.server.route("/feed", RssFeed(QStringLiteral("站点"), {{title, link, QStringLiteral("<p>x</p>"), "d"}}));
        TForm1 &form = f.open();
        ClickLine(form.ListBox1, 0);

        for (const auto &[label, whole] : {std::pair{form.Label2, title}, std::pair{form.Label3, link}}) {
            QCOMPARE(label->caption(), whole);
            QCOMPARE(ShownToolTip(label->toolTip()), whole);
            QVERIFY(label->text().endsWith(QChar(0x2026)));
            QVERIFY(whole.startsWith(label->text().chopped(1)));
            QVERIFY(label->geometry().right() < form.width());
        }
        QCOMPARE(form.Label2->pos(), QPoint(303, 8));
        QCOMPARE(form.Label3->pos(), QPoint(479, 372));

        QVERIFY(form.Label3->textInteractionFlags() & Qt::TextSelectableByMouse);
        form.Label3->setFocus();
        QTest::keyClick(form.Label3, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(form.Label3, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), link);
    }

    // The focus ring stands around the control that has the focus: the
    // browser views too, which show none of their own.
    void theFocusCanBeSeen()
    {
        Reader f;
        TForm1 &form = f.open(WindowFixture::Engine::On);
        QVERIFY(QTest::qWaitForWindowActive(&form));
        for (QWidget *control : QList<QWidget *>{form.Button1, form.ListBox1, form.WebBrowser1, form.WebBrowser2}) {
            control->setFocus(Qt::TabFocusReason);
            const QRect ring = FocusRing(form);
            QVERIFY2(ring.contains(control->geometry()) && ring != control->geometry(),
                     control->objectName().toLatin1());
        }
        form.Edit1->setFocus();
        QCOMPARE(FocusRing(form), QRect());
    }

    void theWindowHasTheProgramsIcon()
    {
        Reader f;
        TForm1 &form = f.open();
        QVERIFY(!form.windowIcon().pixmap(48).isNull());
    }

    // The menu of the home page's view: copy link, open it in the web
    // browser, back, forward and reload; nothing that does not work here.
    void theBrowserViewsMenusHoldWhatWorks_data()
    {
        QTest::addColumn<bool>("homePage");
        QTest::newRow("home page view") << true;
        QTest::newRow("entry view") << false;
    }
    void theBrowserViewsMenusHoldWhatWorks()
    {
        QFETCH(bool, homePage);
        Reader f;
        const QByteArray page = "<html><head><title>page</title></head><body style='margin:0'>"
                                "<a href='http://blog.example/more' "
                                "style='display:block;width:100%;height:300px'>more</a></body></html>";
        f.server.page("/", page);
        f.server.route(
            "/feed",
            RssFeed(QStringLiteral("站点"), {{QStringLiteral("t"), "http://x/", QString::fromUtf8(page), "d"}}));
        TForm1 &form = f.open(WindowFixture::Engine::On);
        QWebEngineView *view = EngineViewOf(homePage ? form.WebBrowser2 : form.WebBrowser1);
        QVERIFY(view);
        if (!homePage)
            ClickLine(form.ListBox1, 0);
        QTRY_COMPARE_WITH_TIMEOUT(view->title(), QStringLiteral("page"), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(view->focusProxy() != nullptr, 20000);

        QMenu *menu = nullptr;
        for (int attempt = 0; attempt < 50 && !menu; ++attempt) {
            QTest::mouseMove(view->focusProxy(), QPoint(40, 40));
            QTest::mouseClick(view->focusProxy(), Qt::RightButton, {}, QPoint(40, 40));
            if (QTest::qWaitFor([] { return OpenedMenu() != nullptr; }, 400))
                menu = OpenedMenu();
        }
        QVERIFY(menu);
        QList<QAction *> expected{view->pageAction(QWebEnginePage::CopyLinkToClipboard)};
        QList<QAction *> actions;
        QAction *openInBrowser = nullptr;
        for (QAction *action : menu->actions()) {
            if (action->isSeparator())
                continue;
            if (std::find(expected.begin(), expected.end(), action) == expected.end() && !openInBrowser
                && action != view->pageAction(QWebEnginePage::Back)
                && action != view->pageAction(QWebEnginePage::Forward)
                && action != view->pageAction(QWebEnginePage::Reload))
                openInBrowser = action;
            actions << action;
        }
        if (homePage)
            expected << view->pageAction(QWebEnginePage::Back) << view->pageAction(QWebEnginePage::Forward)
                     << view->pageAction(QWebEnginePage::Reload);
        QVERIFY(openInBrowser);
        expected.insert(1, openInBrowser);
        QCOMPARE(actions, expected);

        openInBrowser->trigger();
        menu->close();
        QCOMPARE(f.desktop.opened, QList<QUrl>{QUrl(QStringLiteral("http://blog.example/more"))});
    }
};

TOVREL_WINDOW_TEST_MAIN(InteractionTest)
#include "interaction_test.moc"
