#pragma once

#include <QByteArrayView>
#include <memory>

namespace Tovrel {

// The content codings the program undoes.
enum class Coding { Gzip, Deflate, Brotli, Zstd };

// One coding's library, undoing it one bounded call at a time: a call reads
// at most the input it is given and writes at most the room it is given,
// so that however the body is built, no call runs for long.
class Codec {
public:
    struct Ran {
        qsizetype used = 0;     // input bytes taken
        qsizetype produced = 0; // bytes written to the output
        int begun = 0;          // gzip members or zstd frames begun (a brotli stream counts once)
        bool more = false;      // the output is full: the codec may hold back more, even with no input
        bool broken = false;    // the input is not the coding's
    };

    virtual ~Codec() = default;

    virtual Ran run(QByteArrayView input, char *output, qsizetype room) = 0;
    // Once its last input has run and it holds nothing back: whether the
    // coding came to its end, rather than being cut short.
    virtual bool complete() const = 0;
};

std::unique_ptr<Codec> MakeCodec(Coding coding);

} // namespace Tovrel
