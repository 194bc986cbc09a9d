// The sample feed service: on 127.0.0.1 only, it stands in for the two
// services the reader talks to, so that the program can be run and tested
// offline. Usage: tovrel-sample-service [port]. Without a port (or with 0)
// the system picks a free one; once the service listens it prints its port
// on one line.
//
// The publisher's site:
//   /                           home page (content/site/index.html)
//   /feed                       the publisher's feed: RSS 2.0, 9 leading channel children
//   /Tovrel.html, /style.css, /images/...   the rest of content/site/
//   /blog/feed/<n>, /blog/<uin>/<n>         the full version of entry n of a feed
// The QQ Zone feed service:
//   /cgi-bin/cgi_rss_out?uin=N  content/qq/N.xml (RSS 2.0, 8 leading channel children,
//                               or another reply of the service); for any other N the
//                               reply for a space that is not open (content/space-not-open.xml)

#include "SampleContent.h"

#include <QCoreApplication>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QHttpServerResponse>
#include <QRegularExpression>
#include <QTextStream>
#include <cstdio>
#include <stdexcept>

namespace {

QHttpServerResponse Reply(const std::optional<SampleContent::Document> &document)
{
    if (!document)
        return QHttpServerResponse("text/plain", "Not Found", QHttpServerResponse::StatusCode::NotFound);
    return QHttpServerResponse(document->contentType, document->body);
}

bool IsNumber(const QString &text)
{
    static const QRegularExpression kDigits(QStringLiteral("^[0-9]+$"));
    return kDigits.match(text).hasMatch();
}

QString FeedNamed(const QString &feed)
{
    return feed == QLatin1String("feed") ? QStringLiteral("feed.xml") : QStringLiteral("qq/%1.xml").arg(feed);
}

void AddRoutes(QHttpServer &server, const SampleContent &content)
{
    server.route("/feed", [&content] { return Reply(content.find(QStringLiteral("feed.xml"))); });
    server.route("/cgi-bin/cgi_rss_out", [&content](const QHttpServerRequest &request) {
        const QString uin = request.query().queryItemValue(QStringLiteral("uin"));
        const auto feed = IsNumber(uin) ? content.find(QStringLiteral("qq/%1.xml").arg(uin)) : std::nullopt;
        return Reply(feed ? feed : content.find(QStringLiteral("space-not-open.xml")));
    });
    server.route("/blog/<arg>/<arg>",
                 [&content](const QString &feed, int n) { return Reply(content.entryPage(FeedNamed(feed), n)); });
    server.setMissingHandler([&content](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
        const QString path = request.url().path();
        const auto page = content.find(QStringLiteral("site") + (path == QLatin1String("/") ? "/index.html" : path));
        if (page)
            responder.write(page->body, page->contentType);
        else
            responder.write("Not Found", "text/plain", QHttpServerResponder::StatusCode::NotFound);
    });
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QTextStream err(stderr);
    const QStringList arguments = QCoreApplication::arguments();
    bool valid = arguments.size() <= 2;
    const quint16 requested = arguments.size() == 2 ? arguments[1].toUShort(&valid) : 0;
    if (!valid) {
        err << "usage: tovrel-sample-service [port]\n";
        return 2;
    }

    QHttpServer server;
    const quint16 port = server.listen(QHostAddress::LocalHost, requested);
    if (port == 0) {
        err << "tovrel-sample-service: cannot listen on 127.0.0.1:" << requested << '\n';
        return 1;
    }
    std::optional<SampleContent> content;
    try {
        content.emplace(QStringLiteral("127.0.0.1:%1").arg(port));
    } catch (const std::runtime_error &error) {
        err << "tovrel-sample-service: " << error.what() << '\n';
        return 1;
    }
    AddRoutes(server, *content);
    std::printf("%u\n", unsigned(port));
    std::fflush(stdout);
    return application.exec();
}
