// The whole program against the bundled sample service, the way scripts/run
// shows it: the real window, settings pointing at the service, and the
// sample watch list in the working folder.

#include "SampleServiceProcess.h"
#include "WindowFixture.h"
#include "xml/XmlDocument.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace Tovrel;

namespace {

const QString kDefaultFeedTitle = QStringLiteral("Quenlar Tovrel 开发者日志");

QByteArray SampleWatchList()
{
    QFile file(QStringLiteral(TOVREL_SAMPLE_LIST));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read the sample list.xml");
    return file.readAll();
}

Settings SettingsFor(const SampleServiceProcess &service)
{
    return {service.host(), service.host(), QStringLiteral("Initial caption"), QStringLiteral("A notice"),
            std::chrono::seconds(10)};
}

// The entry titles of a feed, in order, as the service sends them.
QStringList TitlesAt(const QString &address)
{
    XmlDocument feed;
    feed.Load(address);
    QStringList titles;
    for (XmlNode item = FindChild(feed.DocumentElement().FirstChild(), QStringLiteral("item")); item;
         item = item.NextSibling())
        titles << ChildText(item, QStringLiteral("title"));
    return titles;
}

QString CaptionFor(const QString &feedTitle, const SampleServiceProcess &service)
{
    return feedTitle + QStringLiteral("_Quenlar(") + service.host() + QStringLiteral(")Tovrel");
}

// Selecting each line of the entry list shows that entry's title.
void VerifyEachEntryShows(TForm1 &form, const QStringList &titles)
{
    for (int line = 0; line < titles.size(); ++line) {
        ClickLine(form.ListBox1, line);
        QCOMPARE(form.Label2->text(), titles[line]);
    }
}

} // namespace

class EndToEndTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY2(service_.port() != 0, qPrintable(service_.errors())); }

    void startUpShowsTheSampleSite()
    {
        Workspace workspace(SampleWatchList());
        RecordingDesktop desktop;
        TForm1 form(SettingsFor(service_), desktop);
        form.show();

        QCOMPARE(desktop.boxes, QList<Box>());
        const QStringList titles = TitlesAt(service_.url(QStringLiteral("/feed")));
        QCOMPARE(titles.size(), 12);
        QCOMPARE(form.ListBox1->lines(), titles);
        QCOMPARE(form.windowTitle(), CaptionFor(kDefaultFeedTitle, service_));
        QCOMPARE(
            form.ListBox2->lines(),
            (QStringList{"林间小溪(31415926)", "山城旧事(27182818)", "新手上路(16180339)", "不公开的空间(14142135)"}));
        form.startBrowserEngine();
        QTRY_COMPARE_WITH_TIMEOUT(form.WebBrowser2->title(), QStringLiteral("Quenlar Tovrel 示例站点"), 30000);
        VerifyEachEntryShows(form, titles);
        QCOMPARE(desktop.boxes, QList<Box>());
    }

    void openingEachSampleUser_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("listedFeed"); // the feed the entry list then shows
        QTest::addColumn<QString>("captionTitle");
        QTest::addColumn<QList<Box>>("boxes");
        QTest::newRow("UTF-8 blog") << 0 << service_.feedUrl("31415926") << "小溪的随手记" << QList<Box>();
        QTest::newRow("GB2312 blog") << 1 << service_.feedUrl("27182818") << "山城旧事" << QList<Box>();
        QTest::newRow("no entries") << 2 << service_.feedUrl("16180339") << "新手上路的空间" << QList<Box>();
        QTest::newRow("private blog") << 3 << service_.url("/feed") << kDefaultFeedTitle
                                      << QList<Box>{{"notice", "对不起，您无权访问该用户的日志", ""}};
    }
    void openingEachSampleUser()
    {
        QFETCH(int, row);
        QFETCH(QString, listedFeed);
        QFETCH(QString, captionTitle);
        QFETCH(QList<Box>, boxes);
        Workspace workspace(SampleWatchList());
        RecordingDesktop desktop;
        TForm1 form(SettingsFor(service_), desktop);
        form.show();
        QCOMPARE(form.ListBox1->count(), 12);

        ClickLine(form.ListBox2, row);

        QCOMPARE(desktop.boxes, boxes);
        const QStringList titles = TitlesAt(listedFeed);
        QCOMPARE(form.ListBox1->lines(), titles);
        QCOMPARE(form.windowTitle(), CaptionFor(captionTitle, service_));
        if (boxes.isEmpty())
            VerifyEachEntryShows(form, titles);
        QCOMPARE(workspace.read("list.xml"), SampleWatchList());
    }

    // The home page suggests following 57721566, which is not in the list.
    void followingTheSuggestedNumber()
    {
        Workspace workspace(SampleWatchList());
        RecordingDesktop desktop;
        TForm1 form(SettingsFor(service_), desktop);
        form.show();

        form.Edit1->setText(QStringLiteral("57721566"));
        form.Button1->click();

        QCOMPARE(desktop.boxes, QList<Box>());
        QCOMPARE(form.ListBox1->lines(), TitlesAt(service_.feedUrl("57721566")));
        QCOMPARE(form.ListBox2->count(), 5);
        QCOMPARE(form.ListBox2->lines().value(4), QStringLiteral("午后读书会(57721566)"));
        QVERIFY(QString::fromUtf8(workspace.read("list.xml")).contains(QLatin1String("<num>57721566</num>")));
    }

private:
    SampleServiceProcess service_;
};

TOVREL_WINDOW_TEST_MAIN(EndToEndTest)
#include "end_to_end_test.moc"
