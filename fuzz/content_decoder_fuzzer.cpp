// A reply body in a content coding, unpacked as the fetch unpacks it: piece
// by piece as it arrives, into a caller that stops taking bytes once they
// pass its cap. Checked, beside what the sanitizers and libFuzzer catch:
// - once the caller has said stop, the decoder gives it nothing more and
//   says the body failed, so that a cap the caller applies holds;
// - where the body is cut does not change what it unpacks to, nor whether
//   it unpacks at all: the body in one piece gives the same.
//
// Input: a byte choosing the coding, a byte choosing the cap (2 to the
// power of its value modulo 27: 1 byte to 64 MiB), then the cuts and the
// body (InputPieces).

#include "InputPieces.h"
#include "core/ContentDecoder.h"

#include <QByteArray>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>

using namespace Tovrel;

namespace {

// Content-Encoding values, a chain's codings in the order they were applied.
const std::array<QByteArray, 6> kCodings = {"gzip", "deflate", "br", "zstd", "deflate, gzip", "zstd, br"};

[[noreturn]] void Fail(const char *what)
{
    std::fprintf(stderr, "%s\n", what);
    __builtin_trap();
}

// What a body unpacked to, told by its length and a hash of its bytes.
struct Unpacked {
    bool whole = false;
    qsizetype bytes = 0;
    uint64_t hash = 14695981039346656037u;

    bool operator==(const Unpacked &) const = default;
};

Unpacked Unpack(const QByteArray &coding, const std::vector<QByteArrayView> &pieces, qsizetype cap)
{
    const std::unique_ptr<ContentDecoder> decoder = ContentDecoder::forCoding(coding);
    Unpacked unpacked;
    bool stopped = false;
    const ContentDecoder::Output out = [&](QByteArrayView piece) {
        if (stopped)
            Fail("the decoder gave bytes after the caller had said stop");
        for (const char byte : piece)
            unpacked.hash = (unpacked.hash ^ uint8_t(byte)) * 1099511628211u;
        unpacked.bytes += piece.size();
        stopped = unpacked.bytes > cap;
        return !stopped;
    };
    for (const QByteArrayView piece : pieces) {
        const bool taken = decoder->take(piece, out);
        if (stopped && taken)
            Fail("the decoder went on after the caller had said stop");
        if (!taken)
            return unpacked;
    }
    unpacked.whole = decoder->finish(out);
    if (stopped && unpacked.whole)
        Fail("the decoder finished after the caller had said stop");
    return unpacked;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const QByteArray &coding = kCodings[data[0] % kCodings.size()];
    const qsizetype cap = qsizetype(1) << (data[1] % 27);
    const InputPieces input(data + 2, size - 2);
    const Unpacked cut = Unpack(coding, input.pieces(), cap);
    const Unpacked whole = Unpack(coding, {input.body()}, cap);
    if (cut.whole != whole.whole || (cut.whole && !(cut == whole)))
        Fail("the body unpacks otherwise when it is cut elsewhere");
    return 0;
}
