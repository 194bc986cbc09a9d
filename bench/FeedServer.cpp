#include "bench/FeedServer.h"

#include "TestServer.h"
#include "bench/CommandInput.h"

#include <QCoreApplication>
#include <QFile>
#include <cstdio>

int RunFeedServer(const QString &feedFile)
{
    QFile file(feedFile);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(feedFile), qPrintable(file.errorString()));
        return 1;
    }
    TestServer server;
    server.route(QStringLiteral("/feed"), file.readAll(), "text/xml; charset=utf-8");
    server.route(QStringLiteral("/"),
                 {200,
                  "<html><body><p>benchmark home page</p></body></html>",
                  {{"Content-Type", "text/html; charset=utf-8"}},
                  false});
    file.close();

    CommandInput input([](const QByteArray &) {}, [] { QCoreApplication::quit(); });
    std::printf("%s\n", qPrintable(server.host()));
    std::fflush(stdout);
    return QCoreApplication::exec();
}
