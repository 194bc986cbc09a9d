#include "WindowFixture.h"

#include <QLineEdit>
#include <QPushButton>

QStringList RecordingDesktop::errors() const
{
    QStringList texts;
    for (const Box &box : boxes)
        if (box.kind == QLatin1String("error"))
            texts << box.text;
    return texts;
}

QList<Tovrel::Error::Kind> RecordingDesktop::errorKinds() const
{
    QList<Tovrel::Error::Kind> kinds;
    for (const Tovrel::Error &error : errorsShown)
        kinds << error.kind();
    return kinds;
}

Tovrel::Settings SettingsFor(const TestServer &server)
{
    return {server.host(), server.host(), QStringLiteral("Initial caption"), QStringLiteral("A notice"),
            std::chrono::seconds(10)};
}

Tovrel::TForm1 &WindowFixture::open(Engine engine)
{
    form = std::make_unique<Tovrel::TForm1>(settings, desktop);
    form->show();
    if (engine == Engine::On)
        form->StartBrowserEngine();
    return *form;
}

QWebEngineView *EngineViewOf(const Tovrel::BrowserView *view)
{
    return qobject_cast<QWebEngineView *>(view->engineWidget());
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

void ClickLine(Tovrel::ListBox *list, int row)
{
    const QModelIndex index = list->model()->index(row, 0);
    list->scrollTo(index);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
}
