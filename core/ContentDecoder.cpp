#include "core/ContentDecoder.h"

#include "core/Codecs.h"

#include <QCoreApplication>
#include <optional>
#include <utility>

namespace Tovrel {

namespace {

struct DecoderText {
    Q_DECLARE_TR_FUNCTIONS(Tovrel::Fetch)
};

// A coding named as it was read; none for "identity", which changes
// nothing.
std::optional<Coding> CodingNamed(const QByteArray &name, bool &known)
{
    known = true;
    if (name == "gzip" || name == "x-gzip")
        return Coding::Gzip;
    if (name == "deflate")
        return Coding::Deflate;
    if (name == "br")
        return Coding::Brotli;
    if (name == "zstd")
        return Coding::Zstd;
    known = name == "identity";
    return std::nullopt;
}

// A coding's name as the reply gave it, short enough to show.
QString Shown(const QByteArray &name)
{
    constexpr qsizetype kShownBytes = 40;
    const QString shown = QString::fromLatin1(name.left(kShownBytes));
    return name.size() > kShownBytes ? shown + QStringLiteral("…") : shown;
}

} // namespace

struct ContentDecoder::Layer {
    Coding coding;
    std::unique_ptr<Codec> codec{};
    std::unique_ptr<char[]> buffer{};
    // What it has produced that the layer after it, or the caller, has not
    // taken yet.
    qsizetype waitingAt = 0;
    qsizetype waitingEnd = 0;
    qint64 spent = 0;
    bool more = false;
    bool finished = false;

    QByteArrayView waiting() const { return QByteArrayView(buffer.get() + waitingAt, waitingEnd - waitingAt); }

    Codec &made()
    {
        if (!codec) {
            codec = MakeCodec(coding);
            buffer = std::make_unique<char[]>(size_t(kStepBytes));
        }
        return *codec;
    }
};

ContentDecoder::Chosen ContentDecoder::forCoding(const QByteArray &contentEncoding, qint64 maxLayerBytes)
{
    // Read name by name, so that a header of thousands of codings is
    // refused at the one past the limit, before anything is made.
    std::vector<Coding> codings;
    int named = 0;
    for (qsizetype at = 0; at <= contentEncoding.size();) {
        qsizetype end = contentEncoding.indexOf(',', at);
        if (end < 0)
            end = contentEncoding.size();
        const QByteArray name = contentEncoding.mid(at, end - at).trimmed().toLower();
        at = end + 1;
        if (name.isEmpty())
            continue;
        if (++named > kMostCodings)
            return {nullptr,
                    DecoderText::tr("its Content-Encoding header names more than %1 codings").arg(kMostCodings)};
        bool known = false;
        const std::optional<Coding> coding = CodingNamed(name, known);
        if (!known)
            return {nullptr, DecoderText::tr("its content coding %1 is not one the program reads").arg(Shown(name))};
        if (coding)
            codings.insert(codings.begin(), *coding);
    }
    return {std::unique_ptr<ContentDecoder>(new ContentDecoder(std::move(codings), maxLayerBytes)), {}};
}

ContentDecoder::ContentDecoder(std::vector<Coding> codings, qint64 maxLayerBytes) : maxLayerBytes_(maxLayerBytes)
{
    for (const Coding coding : codings)
        layers_.push_back(Layer{coding});
}

ContentDecoder::~ContentDecoder() = default;

void ContentDecoder::take(QByteArrayView bytes)
{
    Q_ASSERT(input_.isEmpty() && !inputEnded_);
    input_ = bytes;
}

void ContentDecoder::finish()
{
    inputEnded_ = true;
}

ContentDecoder::Step ContentDecoder::step(QByteArrayView &piece)
{
    if (outcome_ != Step::Working)
        return outcome_;
    if (layers_.empty())
        return passThrough(piece);
    Layer &last = layers_.back();
    if (!last.waiting().isEmpty()) {
        piece = last.waiting();
        last.waitingAt = last.waitingEnd;
        return Step::Piece;
    }
    // The deepest layer that has work runs first, so that what a layer
    // produces is taken by the next before it produces more: no layer
    // holds more than its buffer.
    for (size_t at = layers_.size(); at-- > 0;) {
        const Layer &layer = layers_[at];
        if (layer.finished)
            break;
        if (!source(at).isEmpty() || layer.more || sourceEnded(at))
            return run(at, piece);
    }
    return last.finished ? end(Step::Ended) : Step::Hungry;
}

ContentDecoder::Step ContentDecoder::passThrough(QByteArrayView &piece)
{
    if (input_.isEmpty())
        return inputEnded_ ? end(Step::Ended) : Step::Hungry;
    passed_ += input_.size();
    if (passed_ > maxLayerBytes_)
        return end(Step::TooLarge);
    piece = std::exchange(input_, {});
    return Step::Piece;
}

ContentDecoder::Step ContentDecoder::run(size_t at, QByteArrayView &piece)
{
    Layer &layer = layers_[at];
    const QByteArrayView from = source(at);
    if (!from.isEmpty() || layer.more) {
        const QByteArrayView input = from.first(std::min(from.size(), kStepBytes));
        const Codec::Ran ran = layer.made().run(input, layer.buffer.get(), kStepBytes);
        used(at, ran.used);
        layer.waitingAt = 0;
        layer.waitingEnd = ran.produced;
        layer.more = ran.more;
        layer.spent += ran.produced + ran.begun * kMemberBytes;
        // A codec that neither takes its input nor gives anything would be
        // called again for ever.
        if (ran.broken || (!input.isEmpty() && ran.used == 0 && ran.produced == 0))
            return end(Step::Damaged);
        if (layer.spent > maxLayerBytes_)
            return end(Step::TooLarge);
    }
    if (sourceEnded(at) && source(at).isEmpty() && !layer.more) {
        if (!layer.made().complete())
            return end(Step::Damaged);
        layer.finished = true;
    }
    if (at + 1 == layers_.size() && !layer.waiting().isEmpty()) {
        piece = layer.waiting();
        layer.waitingAt = layer.waitingEnd;
        return Step::Piece;
    }
    return Step::Working;
}

QByteArrayView ContentDecoder::source(size_t at) const
{
    return at == 0 ? input_ : layers_[at - 1].waiting();
}

bool ContentDecoder::sourceEnded(size_t at) const
{
    return at == 0 ? inputEnded_ : layers_[at - 1].finished;
}

void ContentDecoder::used(size_t at, qsizetype bytes)
{
    if (at == 0)
        input_ = input_.sliced(bytes);
    else
        layers_[at - 1].waitingAt += bytes;
}

ContentDecoder::Step ContentDecoder::end(Step outcome)
{
    outcome_ = outcome;
    return outcome;
}

} // namespace Tovrel
