#pragma once

#include <QString>
#include <chrono>

// Serves a feed file as the publisher's site would: "/feed" and a home page
// at "/", from a real HTTP server on 127.0.0.1 in a process of its own, so
// that serving costs the measured process nothing. The feed is answered
// after feedDelay, as a slow site answers; the home page at once. Prints
// "HOST:PORT" on a line of its own, then serves until its standard input
// closes.
int RunFeedServer(const QString &feedFile, std::chrono::milliseconds feedDelay);
