#pragma once

#include <QtGlobal>

namespace Tovrel {

// The processor time the parse of one document may take: a second, and
// 20 ms more for each MiB it has been given so far. An honest feed of 64 MiB
// parses in a fifth of what that allows it, and the largest body a reply may
// hold is allowed some two seconds, so that a load ends within three seconds
// of its first byte whatever the body holds. The second is what a small
// document may spend on the entities libxml2 lets it expand, ten million
// bytes of their text, before libxml2 refuses it; a document built to
// stall the parser (entities that call one another, declarations that make
// every tag expensive) stops within that second whatever its size. The
// time counted is the parsing thread's own, and only while it parses: a
// busy machine makes no honest document fail.
class ParseClock {
public:
    // While one lives, the time of the thread it was made on counts.
    class Running {
    public:
        explicit Running(ParseClock &clock);
        ~Running();
        Running(const Running &) = delete;
        Running &operator=(const Running &) = delete;

    private:
        ParseClock &clock_;
    };

    // Whether the parse, given bytes so far, has taken more than its time.
    // Call only while Running.
    bool over(qint64 bytes) const;
    qint64 allowedNs(qint64 bytes) const;

private:
    qint64 spentNs_ = 0;   // by earlier runs
    qint64 startedNs_ = 0; // the thread's time when this run began
};

} // namespace Tovrel
