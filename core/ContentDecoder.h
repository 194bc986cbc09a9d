#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <memory>
#include <vector>

namespace Tovrel {

class Codec;
enum class Coding;

// Unpacks a body in the content codings its reply names, as it arrives:
// gzip (one member or several), deflate (zlib's format or bare, as servers
// send it), br and zstd, and any chain of up to kMostCodings of them. The
// libraries do the unpacking; this feeds them and drains them. libcurl 7.88
// does it too, but fails on a bare deflate body that does not show itself
// as bare in its first piece or whose output outgrows zlib's buffer, and on
// a gzip body of several members.
//
// The codings are undone one layer each, in the reverse order of their
// application; each layer has a buffer of its own on the heap, and its
// codec is made once its first byte comes. The caller runs the work one
// step at a time, so that it can stop between any two: a step hands one
// codec at most kStepBytes and takes at most kStepBytes out of it, however
// the body is built. A layer may produce maxLayerBytes at most, each member
// or frame it begins counting as kMemberBytes of them: a body that unpacks
// to nothing, a run of empty gzip members, runs out as surely as one that
// unpacks to too much.
class ContentDecoder {
public:
    // As libcurl allows, since a reply of many stacked codings took it
    // memory and time without end.
    static constexpr int kMostCodings = 5;
    static constexpr qsizetype kStepBytes = 64 * 1024;
    static constexpr qint64 kMemberBytes = 1024;

    enum class Step {
        Piece,    // the next unpacked bytes are in the piece given
        Working,  // a step of the work was done; there is more to do
        Hungry,   // every byte taken has been used: take more, or finish
        Ended,    // the body has ended, its codings complete
        Damaged,  // the body is not in the codings named, or is cut short
        TooLarge, // a layer has passed its allowance
    };

    // The decoder for a Content-Encoding value (a coding, or codings in the
    // order they were applied), or why there is none, in the user's words:
    // a coding the program does not read, or more than kMostCodings.
    struct Chosen {
        std::unique_ptr<ContentDecoder> decoder;
        QString refusal;
    };
    static Chosen forCoding(const QByteArray &contentEncoding, qint64 maxLayerBytes);

    ~ContentDecoder();
    ContentDecoder(const ContentDecoder &) = delete;
    ContentDecoder &operator=(const ContentDecoder &) = delete;

    // The body's next bytes, once the bytes taken before are used (Hungry).
    // They are read where they are: they must stay until then.
    void take(QByteArrayView bytes);
    // The body has no more bytes.
    void finish();
    // Does the next step. The piece stays valid until the step after. Once
    // Ended, Damaged or TooLarge, every step says the same again.
    Step step(QByteArrayView &piece);

private:
    struct Layer;

    ContentDecoder(std::vector<Coding> codings, qint64 maxLayerBytes);
    Step passThrough(QByteArrayView &piece);
    Step run(size_t at, QByteArrayView &piece);
    // What layer at reads from, and whether it has all of it.
    QByteArrayView source(size_t at) const;
    bool sourceEnded(size_t at) const;
    void used(size_t at, qsizetype bytes);
    Step end(Step outcome);

    std::vector<Layer> layers_;
    qint64 maxLayerBytes_;
    QByteArrayView input_;
    bool inputEnded_ = false;
    qint64 passed_ = 0; // with no coding, the bytes handed on as they came
    Step outcome_ = Step::Working;
};

} // namespace Tovrel
