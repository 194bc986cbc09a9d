// The user's web browser, opened through the desktop's opener: xdg-open,
// here a script of the test's own on PATH that ends as each case has it.
// The window goes on at once; an opener that fails is an error box naming
// the address, shown once no fetch waits.

#include "WindowFixture.h"
#include "app/WebBrowserOpener.h"
#include "core/WebAddress.h"

#include <QPushButton>
#include <QTemporaryDir>

using namespace Tovrel;

namespace {

// A folder first on PATH while it lives, holding xdg-open as a script that
// writes its arguments to "asked" and then runs body, both in that folder;
// a body that begins with "#!" is the whole script.
class FakeOpener {
public:
    explicit FakeOpener(const QByteArray &body)
        : path_(qgetenv("PATH")), asked_(folder_.filePath(QStringLiteral("asked")))
    {
        if (!body.isNull()) {
            QFile script(folder_.filePath(QStringLiteral("xdg-open")));
            script.open(QIODevice::WriteOnly);
            if (!body.startsWith("#!"))
                script.write("#!/bin/sh\ncd \"$(dirname \"$0\")\"\nprintf '%s\\n' \"$@\" > asked\n");
            script.write(body + "\n");
            script.close();
            script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        // Without a body there is no opener anywhere on PATH.
        qputenv("PATH", QFile::encodeName(folder_.path()) + (body.isNull() ? QByteArray() : ":" + path_));
    }
    ~FakeOpener() { qputenv("PATH", path_); }

    QString file(const QString &name) const { return folder_.filePath(name); }
    // The arguments the opener was started with, one a line.
    QByteArray asked() const
    {
        QFile file(asked_);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
    QTemporaryDir folder_;
    QByteArray path_;
    QString asked_;
};

// What the opener ended with, once it has.
struct Outcome {
    bool ended = false;
    std::optional<Error> failure;
};

void Open(const QUrl &url, Outcome &outcome)
{
    StartWebBrowserOpener(url, [&outcome](const std::optional<Error> &failure) {
        outcome.ended = true;
        outcome.failure = failure;
    });
}

const QUrl kEntry(QStringLiteral("http://reader:secret@blog.example/e1?a=%E4%B8%80#top"));

} // namespace

class WebBrowserOpenerTest : public QObject {
    Q_OBJECT

private slots:
    void opener_data()
    {
        QTest::addColumn<QByteArray>("body"); // null: no xdg-open on PATH
        QTest::addColumn<bool>("fails");
        QTest::addColumn<QString>("detail"); // "": any
        QTest::newRow("opened") << QByteArray("exit 0") << false << "";
        QTest::newRow("no method available") << QByteArray("exit 3") << true << "xdg-open exit status 3";
        QTest::newRow("action failed") << QByteArray("exit 4") << true << "xdg-open exit status 4";
        QTest::newRow("another status") << QByteArray("exit 1") << true << "xdg-open exit status 1";
        QTest::newRow("killed") << QByteArray("kill -KILL $$") << true << "xdg-open crashed";
        QTest::newRow("cannot be run") << QByteArray("#!/nonexistent/sh") << true << "";
        QTest::newRow("not on PATH") << QByteArray() << true << "xdg-open";
    }
    void opener()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, fails);
        QFETCH(QString, detail);
        FakeOpener fake(body);
        Outcome outcome;
        Open(kEntry, outcome);
        QVERIFY(!outcome.ended); // the program goes on while the opener runs
        QVERIFY(QTest::qWaitFor([&] { return outcome.ended; }));

        QCOMPARE(outcome.failure.has_value(), fails);
        if (!body.isNull() && !body.startsWith("#!")) // the address went to the opener whole, as one argument
            QCOMPARE(fake.asked(), kEntry.toEncoded() + "\n");
        if (!fails)
            return;
        const Error &error = *outcome.failure;
        QCOMPARE(error.kind(), Error::Kind::Browser);
        QCOMPARE(error.details().subject, ShownAddress(kEntry));
        if (!detail.isEmpty())
            QCOMPARE(error.details().detail, detail);
        // The message names the address, and keeps the password out of it.
        QVERIFY2(error.message().contains(ShownAddress(kEntry)), qPrintable(error.message()));
        QVERIFY2(!error.message().contains(QLatin1String("secret")), qPrintable(error.message()));
    }

    // Through the window: 使用帮助 and 查看完整版 reach the real opener; one
    // that fails is an error box naming the address, one that opens it
    // shows nothing.
    void theWindowSaysWhatTheOpenerSays_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("box");
        QTest::newRow("exits 0") << QByteArray("exit 0") << false;
        QTest::newRow("exits 3") << QByteArray("exit 3") << true;
    }
    void theWindowSaysWhatTheOpenerSays()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, box);
        WindowFixture f;
        f.server.route("/feed", RssFeed(QStringLiteral("t"), {{QStringLiteral("a"), kEntry.toString(), "b", "d"}}));
        int ended = 0;
        f.desktop.opener = [&ended](const QUrl &url, const std::function<void(const Error &)> &failed) {
            StartWebBrowserOpener(url, [&ended, failed](const std::optional<Error> &failure) {
                ++ended;
                if (failure)
                    failed(*failure);
            });
        };
        TForm1 &form = f.open();
        FakeOpener fake(body);

        QTest::mouseClick(form.Button2, Qt::LeftButton);
        QTest::mouseClick(form.Button3, Qt::LeftButton);
        QCOMPARE(f.desktop.boxes, QList<Box>()); // nothing waits for the openers
        QVERIFY(QTest::qWaitFor([&] { return ended == 2; }));

        QCOMPARE(f.desktop.opened, (QList<QUrl>{kEntry, QUrl(f.server.url("/Tovrel.html"))}));
        if (!box) {
            QCOMPARE(f.desktop.boxes, QList<Box>());
            return;
        }
        QCOMPARE(f.desktop.errorKinds(), (QList<Error::Kind>{Error::Kind::Browser, Error::Kind::Browser}));
        QCOMPARE(f.desktop.boxes[0].title, QStringLiteral("Quenlar Tovrel"));
        // The two openers run side by side, and either may end first.
        const QStringList texts = f.desktop.errors();
        QCOMPARE(texts.filter(ShownAddress(kEntry)).size(), 1);
        QCOMPARE(texts.filter(f.server.url("/Tovrel.html")).size(), 1);
        QCOMPARE(texts.filter(QStringLiteral("secret")).size(), 0);
    }

    // An opener that fails while a fetch waits has its box shown once the
    // fetch has ended: a box shown meanwhile would take no input.
    void aFailureWhileAFetchWaitsIsShownAfter()
    {
        WindowFixture f("<list><qq><Name>甲</Name><num>101</num></qq></list>");
        TestServer::Reply stall;
        stall.silent = true;
        f.serveUser("101", stall);
        bool ended = false;
        f.desktop.opener = [&ended](const QUrl &url, const std::function<void(const Error &)> &failed) {
            StartWebBrowserOpener(url, [&ended, failed](const std::optional<Error> &failure) {
                ended = true;
                if (failure)
                    failed(*failure);
            });
        };
        TForm1 &form = f.open();
        f.desktop.clear(); // start-up found no feed
        // The opener fails once the test lets it: "go" is made during the fetch.
        FakeOpener fake("while [ ! -e go ]; do sleep 0.01; done; exit 3");
        QTest::mouseClick(form.Button3, Qt::LeftButton);

        bool checked = false;
        QTimer duringTheFetch;
        connect(&duringTheFetch, &QTimer::timeout, this, [&] {
            if (!form.fetchProgress.fetching())
                return;
            duringTheFetch.stop();
            QFile(fake.file(QStringLiteral("go"))).open(QIODevice::WriteOnly);
            checked = QTest::qWaitFor([&] { return ended; }) && f.desktop.boxes.isEmpty();
            form.fetchProgress.cancel();
        });
        duringTheFetch.start(10);
        ClickLine(form.ListBox2, 0); // its feed never comes
        QVERIFY(checked);
        QVERIFY(QTest::qWaitFor([&] { return !f.desktop.boxes.isEmpty(); }));
        QCOMPARE(f.desktop.errorKinds(), QList<Error::Kind>{Error::Kind::Browser});
    }
};

TOVREL_WINDOW_TEST_MAIN(WebBrowserOpenerTest)
#include "web_browser_opener_test.moc"
