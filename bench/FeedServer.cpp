#include "bench/FeedServer.h"

#include "TestServer.h"
#include "bench/CommandInput.h"

#include <QCoreApplication>
#include <QFile>
#include <cstdio>

int RunFeedServer(const QString &feedFile, std::chrono::milliseconds feedDelay)
{
    QFile file(feedFile);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(feedFile), qPrintable(file.errorString()));
        return 1;
    }
    TestServer server;
    TestServer::Reply feed;
    feed.body = file.readAll();
    feed.headers = {{"Content-Type", "text/xml; charset=utf-8"}};
    feed.delay = feedDelay;
    server.route(QStringLiteral("/feed"), feed);
    server.page(QStringLiteral("/"), "<html><body><p>benchmark home page</p></body></html>",
                "text/html; charset=utf-8");
    file.close();

    CommandInput input([](const QByteArray &) {}, [] { QCoreApplication::quit(); });
    std::printf("%s\n", qPrintable(server.host()));
    std::fflush(stdout);
    return QCoreApplication::exec();
}
