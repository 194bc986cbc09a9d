// The zoom keys: each zooms the entry view, from wherever the keyboard is in
// the window, within bounds, for the rest of the run; none changes a
// control's text, and none acts while a fetch waits.

#include "EngineView.h"
#include "WindowFixture.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

using namespace Tovrel;

namespace {

const QKeySequence kIn(Qt::CTRL | Qt::Key_Equal);
const QKeySequence kInWithPlus(Qt::CTRL | Qt::Key_Plus);
const QKeySequence kOut(Qt::CTRL | Qt::Key_Minus);
const QKeySequence kActualSize(Qt::CTRL | Qt::Key_0);

struct Reader : WindowFixture {
    Reader() : WindowFixture("<list><qq><Name>甲</Name><num>101</num></qq></list>")
    {
        server.route("/feed", RssFeed(QStringLiteral("站点"), NumberedEntries(QStringLiteral("e"), 3)));
        TestServer::Reply stall;
        stall.silent = true;
        serveUser("101", stall);
        open(Engine::On);
        form->Edit1->setText(QStringLiteral("10001"));
        form->Edit2->setText(QStringLiteral("备注"));
    }

    // Whether the engine's entry view shows its pages at zoom; the engine
    // keeps zoom levels, not factors, so the factor may come back a little
    // off.
    bool zoomedTo(double zoom) const { return qAbs(EngineViewOf(form->WebBrowser1)->zoomFactor() - zoom) < 1e-6; }

    // Shows an entry, and waits until the entry view has loaded it.
    bool showEntry(int row)
    {
        QSignalSpy loaded(form->WebBrowser1, &BrowserView::loadFinished);
        ClickLine(form->ListBox1, row);
        return loaded.wait();
    }
};

// The control the keys are pressed in; the entry view's engine widget for
// WebBrowser1.
QWidget *FocusIn(TForm1 &form, const QString &name)
{
    auto *control = form.findChild<QWidget *>(name);
    if (control == form.WebBrowser1)
        control = form.WebBrowser1->engineWidget();
    control->setFocus();
    return QApplication::focusWidget();
}

} // namespace

class ZoomKeysTest : public QObject {
    Q_OBJECT

private slots:
    void keys_data()
    {
        QTest::addColumn<QList<QKeySequence>>("keys");
        QTest::addColumn<QString>("focus");
        QTest::addColumn<double>("zoom");
        QTest::newRow("Ctrl+=") << QList<QKeySequence>{kIn} << "Edit1" << 1.1;
        QTest::newRow("Ctrl++") << QList<QKeySequence>{kInWithPlus} << "Edit2" << 1.1;
        QTest::newRow("Ctrl++ on the keypad") << QList<QKeySequence>{QKeySequence(
            QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Plus))}
                                              << "ListBox2" << 1.1;
        QTest::newRow("Ctrl+-") << QList<QKeySequence>{kOut} << "ListBox1" << 0.9;
        QTest::newRow("steps") << QList<QKeySequence>{kIn, kIn, kIn, kOut} << "Button1" << 1.25;
        QTest::newRow("Ctrl+0") << QList<QKeySequence>{kIn, kIn, kActualSize} << "WebBrowser1" << 1.0;
        QTest::newRow("no larger than 500 %") << QList<QKeySequence>(20, kIn) << "WebBrowser2" << 5.0;
        QTest::newRow("no smaller than 25 %") << QList<QKeySequence>(20, kOut) << "Edit1" << 0.25;
    }
    void keys()
    {
        QFETCH(QList<QKeySequence>, keys);
        QFETCH(QString, focus);
        QFETCH(double, zoom);
        Reader f;
        QVERIFY(QTest::qWaitForWindowActive(f.form.get()));
        QVERIFY(f.showEntry(1));
        const QStringList watched = f.form->ListBox2->lines();
        QWidget *focused = FocusIn(*f.form, focus);
        QVERIFY(focused);

        for (const QKeySequence &key : keys)
            QTest::keySequence(focused, key);
        QTRY_VERIFY(f.zoomedTo(zoom));
        QCOMPARE(f.form->WebBrowser1->zoomFactor(), zoom);
        // Nothing was typed, nothing else moved.
        QCOMPARE(f.form->Edit1->text(), QStringLiteral("10001"));
        QCOMPARE(f.form->Edit2->text(), QStringLiteral("备注"));
        QCOMPARE(f.form->ListBox1->currentRow(), 1);
        QCOMPARE(f.form->ListBox2->lines(), watched);
        QCOMPARE(f.form->ListBox2->currentRow(), -1);
        QCOMPARE(EngineViewOf(f.form->WebBrowser2)->zoomFactor(), 1.0);
        QCOMPARE(f.desktop.boxes, QList<Box>());
    }

    // The zoom holds for the entries shown after.
    void theZoomIsKeptForTheRun()
    {
        Reader f;
        QVERIFY(QTest::qWaitForWindowActive(f.form.get()));
        QVERIFY(f.showEntry(0));
        QTest::keySequence(f.form->Button1, kIn);
        QTest::keySequence(f.form->Button1, kIn);
        QTRY_VERIFY(f.zoomedTo(1.25));
        QVERIFY(f.showEntry(2));
        QVERIFY(f.zoomedTo(1.25));
        QVERIFY(f.showEntry(1));
        QVERIFY(f.zoomedTo(1.25));
    }

    // A zoom chosen before the engine has started is the engine's once it
    // has.
    void aZoomChosenBeforeTheEngineIsKept()
    {
        WindowFixture f;
        f.server.route("/feed", RssFeed(QStringLiteral("站点"), NumberedEntries(QStringLiteral("e"), 1)));
        TForm1 &form = f.open();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QTest::keySequence(form.Button1, kOut);
        QCOMPARE(form.WebBrowser1->zoomFactor(), 0.9);
        form.startBrowserEngine();
        QTRY_VERIFY(qAbs(EngineViewOf(form.WebBrowser1)->zoomFactor() - 0.9) < 1e-6);
    }

    // A zoom key pressed while a fetch waits does nothing, as no other key
    // does.
    void noZoomWhileAFetchWaits()
    {
        Reader f;
        QVERIFY(QTest::qWaitForWindowActive(f.form.get()));
        QVERIFY(f.showEntry(0));
        bool pressed = false;
        QTimer duringTheFetch;
        connect(&duringTheFetch, &QTimer::timeout, this, [&] {
            if (!f.form->fetchProgress.fetching())
                return;
            duringTheFetch.stop();
            QTest::keySequence(f.form->ListBox2, kIn);
            QTest::keySequence(f.form->ListBox2, kInWithPlus);
            pressed = true;
            f.form->fetchProgress.cancel();
        });
        duringTheFetch.start(10);
        ClickLine(f.form->ListBox2, 0); // its feed never comes
        QVERIFY(pressed);
        QCOMPARE(f.form->WebBrowser1->zoomFactor(), 1.0);
        QVERIFY(f.zoomedTo(1.0));
        QTest::keySequence(f.form->ListBox2, kIn); // once the fetch has ended, it zooms
        QTRY_VERIFY(f.zoomedTo(1.1));
    }
};

TOVREL_WINDOW_TEST_MAIN(ZoomKeysTest)
#include "zoom_keys_test.moc"
