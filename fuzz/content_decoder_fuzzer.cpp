// A reply body in its content codings, unpacked as the fetch unpacks it:
// piece by piece as it arrives, a step at a time, within an allowance for
// each layer. Checked, beside what the sanitizers and libFuzzer catch (a
// step that runs for long shows as a timeout):
// - the unpacked bytes never pass the allowance, and no piece is larger
//   than a step's buffer;
// - once the decoder has ended, well or not, it gives nothing more;
// - where the body is cut does not change what it unpacks to, nor whether
//   it unpacks at all: the body in one piece gives the same.
//
// Input: a byte choosing the codings, a byte choosing the allowance (2 to
// the power of its value modulo 27: 1 byte to 64 MiB), then the cuts and
// the body (InputPieces).

#include "InputPieces.h"
#include "core/ContentDecoder.h"

#include <QByteArray>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>

using namespace Tovrel;

namespace {

// Content-Encoding values, a chain's codings in the order they were
// applied, up to the most the decoder undoes. The first six were the
// whole table once: twelve keep every committed input's choice as it was.
const std::array<QByteArray, 12> kCodings = {"gzip",
                                             "deflate",
                                             "br",
                                             "zstd",
                                             "deflate, gzip",
                                             "zstd, br",
                                             "gzip, br",
                                             "gzip, gzip, gzip, gzip",
                                             "gzip, zstd, br, deflate, gzip",
                                             "identity",
                                             "gzip, gzip",
                                             "zstd, zstd"};

[[noreturn]] void Fail(const char *what)
{
    std::fprintf(stderr, "%s\n", what);
    __builtin_trap();
}

// What a body unpacked to, told by its length and a hash of its bytes.
struct Unpacked {
    ContentDecoder::Step end = ContentDecoder::Step::Working;
    qsizetype bytes = 0;
    uint64_t hash = 14695981039346656037u;

    bool whole() const { return end == ContentDecoder::Step::Ended; }
    bool operator==(const Unpacked &) const = default;
};

Unpacked Unpack(const QByteArray &coding, const std::vector<QByteArrayView> &pieces, qsizetype cap)
{
    const ContentDecoder::Chosen chosen = ContentDecoder::forCoding(coding, cap);
    if (!chosen.decoder)
        Fail("a coding of the table was refused");
    ContentDecoder &decoder = *chosen.decoder;
    Unpacked unpacked;
    size_t next = 0;
    for (;;) {
        QByteArrayView piece;
        switch (const ContentDecoder::Step step = decoder.step(piece)) {
        case ContentDecoder::Step::Piece:
            if (coding != "identity" && piece.size() > ContentDecoder::kStepBytes)
                Fail("a piece larger than a step's buffer");
            for (const char byte : piece)
                unpacked.hash = (unpacked.hash ^ uint8_t(byte)) * 1099511628211u;
            unpacked.bytes += piece.size();
            if (unpacked.bytes > cap)
                Fail("the unpacked bytes passed the allowance");
            break;
        case ContentDecoder::Step::Working: break;
        case ContentDecoder::Step::Hungry:
            if (next < pieces.size())
                decoder.take(pieces[next++]);
            else
                decoder.finish();
            break;
        default:
            unpacked.end = step;
            if (decoder.step(piece) != step || !piece.isNull())
                Fail("the decoder went on after it had ended");
            return unpacked;
        }
    }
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
    if (cut.whole() != whole.whole() || (cut.whole() && !(cut == whole)))
        Fail("the body unpacks otherwise when it is cut elsewhere");
    return 0;
}
