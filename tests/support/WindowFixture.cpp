#include "WindowFixture.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextDocumentFragment>

Tovrel::Settings SettingsFor(const TestServer &server, const QTemporaryDir &stateFolder)
{
    Tovrel::Settings settings{server.host(), server.host(), QStringLiteral("Initial caption"),
                              QStringLiteral("A notice"), std::chrono::seconds(10)};
    settings.entryStorePath = stateFolder.filePath(QStringLiteral("entries.sqlite"));
    settings.preferencesPath = stateFolder.filePath(QStringLiteral("settings.ini"));
    return settings;
}

Tovrel::TForm1 &WindowFixture::open(Engine engine)
{
    form = std::make_unique<Tovrel::TForm1>(settings, desktop);
    form->show();
    if (engine == Engine::On)
        form->startBrowserEngine();
    return *form;
}

void WindowFixture::serveUser(const QString &number, const QByteArray &xml)
{
    server.route(QStringLiteral("/cgi-bin/cgi_rss_out?uin=") + number, xml);
}

void WindowFixture::serveUser(const QString &number, const TestServer::Reply &reply)
{
    server.route(QStringLiteral("/cgi-bin/cgi_rss_out?uin=") + number, reply);
}

void WindowFixture::addUser(const QString &number, const QString &remark)
{
    form->Edit1->setText(number);
    form->Edit2->setText(remark);
    QTest::mouseClick(form->Button1, Qt::LeftButton);
}

QString ShownToolTip(const QString &tip)
{
    return Qt::mightBeRichText(tip) ? QTextDocumentFragment::fromHtml(tip).toPlainText() : tip;
}

bool SpeaksChinese()
{
    return qEnvironmentVariable("TOVREL_TEST_LANGUAGE") == QLatin1String("zh_CN");
}

QStringList EnglishWordsIn(const Tovrel::Error &error)
{
    QString message = error.message();
    if (!error.details().subject.isEmpty())
        message.remove(error.details().subject);
    // What the document or the server named (addresses, paths, host names,
    // elements and entities, hexadecimal sizes), and the names of formats.
    static const QRegularExpression kNames(QStringLiteral(
        R"((\w+://\S*|/\S*|[\w-]+(\.[\w-]+)+|<[^<>]*>|&[^;\s]+;|\bXML\b|\bCDATA\b|\bUTF-\d+\b|\bhttps?\b|\bMiB\b|\bKiB\b|\b[0-9A-Fa-f]{4,}\b))"));
    message.remove(kNames);
    static const QRegularExpression kWord(QStringLiteral("[A-Za-z]{3,}"));
    QStringList words;
    for (auto match = kWord.globalMatch(message); match.hasNext();)
        words << match.next().captured();
    return words;
}
