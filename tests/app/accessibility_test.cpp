// What a screen reader is told of the window: every control's role and
// name, the lists tied to their labels, the window a window named by its
// caption, and no decoration. Read in-process through QAccessible, walking
// the tree from the window down, as an accessibility bus would.

#include "WindowFixture.h"
#include "app/ClientArea.h"

#include "model/ReaderModel.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextDocument>

using namespace Tovrel;

namespace {

// A control as the walk met it.
struct Told {
    QAccessibleInterface *node = nullptr;
    QAccessibleInterface *parent = nullptr; // the node whose child it was
};

// Every widget below node, by object name; widgets without a name as "".
void Walk(QAccessibleInterface *node, QMultiHash<QString, Told> &told)
{
    for (int i = 0; i < node->childCount(); ++i) {
        QAccessibleInterface *child = node->child(i);
        if (!child || !child->object())
            continue; // a line of a list: no widget of its own
        if (child->object()->isWidgetType())
            told.insert(child->object()->objectName(), {child, node});
        Walk(child, told);
    }
}

QMultiHash<QString, Told> TreeOf(TForm1 &form)
{
    QMultiHash<QString, Told> told;
    Walk(QAccessible::queryAccessibleInterface(&form), told);
    return told;
}

struct Site : WindowFixture {
    Site()
    {
        server.route("/feed", RssFeed(QStringLiteral("站点"), NumberedEntries(QStringLiteral("e"), 2)));
        open();
    }
};

// Markup a feed, a server or a watch list may hold, and what it would do
// taken as rich text: show a heading, load a local file's picture.
const QString kMarkup = QStringLiteral("<h1>Heading</h1><img src=\"file:///usr/share/pixmaps/debian-logo.png\">");

// Every tooltip of the window, its controls' and their lines'.
QStringList ToolTips(TForm1 &form)
{
    QStringList tips;
    for (QWidget *widget : form.findChildren<QWidget *>()) {
        tips << widget->toolTip();
        if (auto *view = qobject_cast<QAbstractItemView *>(widget))
            for (int row = 0; row < view->model()->rowCount(); ++row)
                tips << view->model()->index(row, 0).data(Qt::ToolTipRole).toString();
    }
    tips.removeAll(QString());
    return tips;
}

// Whether a tooltip taken as rich text would show a picture.
bool ShowsAPicture(const QString &tip)
{
    if (!Qt::mightBeRichText(tip))
        return false;
    QTextDocument document;
    document.setHtml(tip);
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment)
            if (fragment.fragment().charFormat().isImageFormat())
                return true;
    return false;
}

// Every text a screen reader could read below node: names, values and
// texts, each line once.
QStringList TextsUnder(QAccessibleInterface *node)
{
    QStringList texts{node->text(QAccessible::Name), node->text(QAccessible::Value)};
    if (QAccessibleTextInterface *text = node->textInterface())
        texts << text->text(0, text->characterCount());
    for (int i = 0; i < node->childCount(); ++i)
        if (QAccessibleInterface *child = node->child(i))
            texts << TextsUnder(child);
    texts.removeAll(QString());
    texts.removeDuplicates();
    return texts;
}

} // namespace

class AccessibilityTest : public QObject {
    Q_OBJECT

private slots:
    void controls_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QAccessible::Role>("role");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("invisible");
        const auto row = [](const char *control, QAccessible::Role role, const QString &name, bool invisible = false) {
            QTest::newRow(control) << QString::fromLatin1(control) << role << name << invisible;
        };
        row("ClientArea", QAccessible::Client, QString());
        row("Label4", QAccessible::StaticText, QStringLiteral("QQ号码"));
        row("Edit1", QAccessible::EditableText, QStringLiteral("QQ号码")); // named by its label
        row("Label6", QAccessible::StaticText, QStringLiteral("备注信息(选填)"));
        row("Edit2", QAccessible::EditableText, QStringLiteral("备注信息(选填)"));
        row("Button1", QAccessible::Button, QStringLiteral("增加关注"));
        row("Label8", QAccessible::StaticText, QStringLiteral("关注列表:"));
        row("ListBox2", QAccessible::List, QStringLiteral("关注列表"));
        row("Label7", QAccessible::StaticText, QStringLiteral("日志列表"));
        row("ListBox1", QAccessible::List, QStringLiteral("日志列表"));
        row("Label2", QAccessible::StaticText, QStringLiteral("日志名称："));
        row("WebBrowser1", QAccessible::Client, QStringLiteral("日志内容"));
        row("Button3", QAccessible::Button, QStringLiteral("使用帮助"));
        row("Button2", QAccessible::Button, QStringLiteral("查看完整版"));
        row("Label5", QAccessible::StaticText, QStringLiteral("更新时间："));
        row("Label3", QAccessible::StaticText, QStringLiteral("日志地址："));
        row("WebBrowser2", QAccessible::Client, QStringLiteral("网站主页"));
        row("Label1", QAccessible::StaticText, QStringLiteral("A notice"));
    }
    void controls()
    {
        QFETCH(QString, control);
        QFETCH(QAccessible::Role, role);
        QFETCH(QString, name);
        QFETCH(bool, invisible);
        Site f;
        const QMultiHash<QString, Told> told = TreeOf(*f.form);

        QCOMPARE(told.count(control), 1);
        const Told found = told.value(control);
        QCOMPARE(found.node->role(), role);
        QCOMPARE(found.node->text(QAccessible::Name), name);
        QCOMPARE(bool(found.node->state().invisible), invisible);
        // The tree holds together both ways: a child knows its parent, and
        // the parent its child's place.
        QCOMPARE(found.node->parent()->object(), found.parent->object());
        QVERIFY(found.parent->indexOfChild(found.node) >= 0);
    }

    // The window is a window, not a filler, and its name is its caption,
    // whatever the caption becomes.
    void theWindowIsNamedByItsCaption()
    {
        Site f;
        QAccessibleInterface *window = QAccessible::queryAccessibleInterface(f.form.get());
        QCOMPARE(window->role(), QAccessible::Window);
        QCOMPARE(window->text(QAccessible::Name), QStringLiteral("站点_Quenlar(%1)Tovrel").arg(f.server.host()));
        QCOMPARE(window->text(QAccessible::Name), f.form->windowTitle());
        QCOMPARE(window->parent()->role(), QAccessible::Application);
        QVERIFY(window->parent()->indexOfChild(window) >= 0);
    }

    void controlsAreTiedToTheirLabels_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("control");
        QTest::newRow("watch list") << "Label8"
                                    << "ListBox2";
        QTest::newRow("entry list") << "Label7"
                                    << "ListBox1";
        QTest::newRow("number") << "Label4"
                                << "Edit1";
        QTest::newRow("remark") << "Label6"
                                << "Edit2";
    }
    void controlsAreTiedToTheirLabels()
    {
        QFETCH(QString, label);
        QFETCH(QString, control);
        Site f;
        const QMultiHash<QString, Told> told = TreeOf(*f.form);
        QList<QObject *> labelled;
        const auto relations = told.value(label).node->relations(QAccessible::Labelled);
        for (const auto &[other, relation] : relations)
            labelled << other->object();
        QCOMPARE(labelled, QList<QObject *>{told.value(control).node->object()});
    }

    // The focus ring's strips and other decorations are never told of, not
    // even while shown; everything else on the window is.
    void decorationsAreNotTold()
    {
        Site f;
        QVERIFY(QTest::qWaitForWindowActive(f.form.get()));
        f.form->ListBox2->setFocus();
        const auto strips = f.form->findChildren<QWidget *>(QStringLiteral("FocusFrame"));
        QCOMPARE(strips.size(), 4);
        for (QWidget *strip : strips)
            QVERIFY(strip->isVisible());

        const QMultiHash<QString, Told> told = TreeOf(*f.form);
        QCOMPARE(told.count(QStringLiteral("FocusFrame")), 0);
        QStringList untold;
        const auto widgets = f.form->clientArea()->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
        for (QWidget *widget : widgets)
            if (!strips.contains(widget) && !told.contains(widget->objectName()))
                untold << widget->objectName();
        // The busy bar and the entry's markup, kept for no one to read.
        untold.sort();
        QCOMPARE(untold, (QStringList{QStringLiteral("CheckBar"), QStringLiteral("Memo1")}));
    }

    // A screen reader reads the entry on display: the browser engine puts
    // the body's heading and paragraph, as text, in the entry view's part
    // of the tree once an entry is shown.
    void anEntrysBodyIsRead()
    {
        WindowFixture f;
        const QString heading = QStringLiteral("重庆的雾");
        const QString paragraph = QStringLiteral("清晨的嘉陵江边，雾还没有散。");
        const QString body = QStringLiteral("<h2>%1</h2><p>%2</p>").arg(heading, paragraph);
        f.server.route("/feed",
                       RssFeed(QStringLiteral("站点"), {{QStringLiteral("雾"), "http://x.example/", body, "d"}}));
        TForm1 &form = f.open(WindowFixture::Engine::On);
        // As the platform's bridge does once a screen reader listens.
        QAccessible::setActive(true);
        const auto inactive = qScopeGuard([] { QAccessible::setActive(false); });
        QSignalSpy loaded(form.WebBrowser1, &BrowserView::loadFinished);
        ClickLine(form.ListBox1, 0);
        QTRY_VERIFY_WITH_TIMEOUT(loaded.size() > 0, 30000);

        QAccessibleInterface *view = QAccessible::queryAccessibleInterface(form.WebBrowser1);
        QTRY_VERIFY_WITH_TIMEOUT(TextsUnder(view).contains(paragraph), 30000);
        QVERIFY2(TextsUnder(view).contains(heading), qPrintable(TextsUnder(view).join(QLatin1Char('\n'))));
        // It is the entry view that holds the text, as its own.
        QCOMPARE(view->text(QAccessible::Name), QStringLiteral("日志内容"));
    }

    // Outside text is text wherever the window shows it: with the watch
    // list, the feeds and the server all hostile, every tooltip Qt would
    // take for markup is the text escaped, and shows the markup as it
    // stands; none shows a picture.
    void outsideTextIsNeverMarkup()
    {
        const QByteArray escaped = kMarkup.toUtf8().replace('&', "&amp;").replace('<', "&lt;").replace('>', "&gt;");
        WindowFixture f("<list><qq><Name>" + escaped
                        + "</Name><num>101</num></qq><qq><Name>坏</Name><num>102</num>"
                          "</qq></list>");
        // The feeds escape titles and addresses; a pubDate goes as written.
        const QList<Entry> entries{
            {kMarkup, QStringLiteral("http://blog.example/") + kMarkup, QStringLiteral("b"), kMarkup.toHtmlEscaped()}};
        f.server.route("/feed", RssFeed(kMarkup, entries));
        f.serveUser(QStringLiteral("101"), RssFeed(kMarkup, entries));
        f.serveUser(QStringLiteral("102"), TestServer::Reply{.status = 499, .body = "no", .reason = kMarkup.toUtf8()});
        TForm1 &form = f.open();
        form.model().checkEveryUser();
        QVERIFY(QTest::qWaitFor([&] { return !form.model().checking(); }, 30000));
        ClickLine(form.ListBox1, 0);

        const QStringList tips = ToolTips(form);
        QVERIFY2(tips.size() >= 4, qPrintable(tips.join(QLatin1Char('\n')))); // the lines' and the labels'
        int withMarkup = 0;
        for (const QString &tip : tips) {
            QVERIFY2(!ShowsAPicture(tip), qPrintable(tip));
            if (tip.contains(QLatin1String("Heading"))) {
                QVERIFY2(ShownToolTip(tip).contains(QLatin1String("<h1>")), qPrintable(tip));
                ++withMarkup;
            }
        }
        QVERIFY2(withMarkup >= 3,
                 qPrintable(tips.join(
                     QStringLiteral("\n----\n")))); // the failed user's line, the title's and the address's labels
    }
};

TOVREL_WINDOW_TEST_MAIN(AccessibilityTest)
#include "accessibility_test.moc"
