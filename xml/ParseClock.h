#pragma once

#include <QtGlobal>

namespace Tovrel {

// The processor time the parse of one document may take: a second, and
// 40 ms more for each MiB it has been given so far. An honest feed of 64 MiB
// parses in well under a tenth of what that allows it, while a document
// built to stall the parser (entities that call one another, declarations
// that make every tag expensive) stops within the second whatever its
// size. The time counted is the parsing thread's own, and only while it
// parses: a busy machine makes no honest document fail.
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
