// Application objects made one after another, each fetching: the fetches of
// a later one run on a multi handle of its own, not on the one that ended
// with its predecessor. The test runs without QtTest's own application.

#include "TestServer.h"
#include "core/Error.h"
#include "core/HttpFetch.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char *argv[])
{
    using namespace Tovrel;
    for (int round = 1; round <= 3; ++round) {
        QCoreApplication application(argc, argv);
        TestServer server;
        server.route("/feed", QByteArray("<rss/>"));
        try {
            const FetchedBody body =
                HttpGet(server.url(QStringLiteral("/feed")), FetchPolicy{std::chrono::seconds(20)});
            if (body.bytes != "<rss/>") {
                std::fprintf(stderr, "FAIL: application %d fetched the wrong body\n", round);
                return 1;
            }
        } catch (const Error &error) {
            std::fprintf(stderr, "FAIL: application %d: %s\n", round, qPrintable(error.message()));
            return 1;
        }
    }
    std::printf("PASS: each application object fetched with a multi handle of its own\n");
    return 0;
}
