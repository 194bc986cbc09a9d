#include "core/ContentDecoder.h"

#include <QList>
#include <brotli/decode.h>
#include <zlib.h>
#include <zstd.h>

namespace Tovrel {

namespace {

constexpr size_t kPieceBytes = 64 * 1024;

// No coding: the bytes as they come.
class Identity : public ContentDecoder {
public:
    bool take(QByteArrayView bytes, const Output &out) override { return bytes.isEmpty() || out(bytes); }
    bool finish(const Output &) override { return true; }
};

class Zlib : public ContentDecoder {
public:
    enum class Format { Gzip, Deflate };

    explicit Zlib(Format format) : format_(format) {}
    ~Zlib() override
    {
        if (started_)
            inflateEnd(&stream_);
    }

    bool take(QByteArrayView bytes, const Output &out) override
    {
        // No bytes tell nothing, not even which format a body is in.
        if (bytes.isEmpty())
            return true;
        if (!started_) {
            // Whether a deflate body is zlib's format or bare shows in its
            // first two bytes, which may come apart.
            head_.append(bytes);
            if (format_ == Format::Deflate && head_.size() < 2)
                return true;
            if (!start())
                return false;
            bytes = head_;
        }
        return inflateAll(bytes, out);
    }

    bool finish(const Output &out) override
    {
        if (!started_ && !head_.isEmpty() && !(start() && inflateAll(head_, out)))
            return false;
        return !started_ || ended_;
    }

private:
    bool start()
    {
        int windowBits = 15 + 16; // gzip
        if (format_ == Format::Deflate) {
            const auto first = static_cast<unsigned char>(head_[0]);
            const auto second = static_cast<unsigned char>(head_.size() > 1 ? head_[1] : 0);
            const bool zlibHeader = (first & 0x0F) == 8 && (first * 256 + second) % 31 == 0;
            windowBits = zlibHeader ? 15 : -15;
        }
        started_ = inflateInit2(&stream_, windowBits) == Z_OK;
        return started_;
    }

    bool inflateAll(QByteArrayView bytes, const Output &out)
    {
        stream_.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.data()));
        stream_.avail_in = uInt(bytes.size());
        char piece[kPieceBytes];
        // Until the input is used up and zlib holds nothing more back: a full
        // output buffer may leave output waiting even with no input left.
        do {
            if (ended_) {
                if (stream_.avail_in == 0)
                    break;
                // Another gzip member follows the one that ended. What some
                // servers send after a deflate stream (a checksum of their
                // own) is not part of it.
                if (format_ != Format::Gzip)
                    return true;
                if (inflateReset(&stream_) != Z_OK)
                    return false;
                ended_ = false;
            }
            stream_.next_out = reinterpret_cast<Bytef *>(piece);
            stream_.avail_out = uInt(sizeof piece);
            const int status = inflate(&stream_, Z_NO_FLUSH);
            if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR)
                return false;
            const auto produced = qsizetype(sizeof piece - stream_.avail_out);
            if (produced > 0 && !out(QByteArrayView(piece, produced)))
                return false;
            ended_ = status == Z_STREAM_END;
            if (status == Z_BUF_ERROR && produced == 0)
                break;
        } while (stream_.avail_in > 0 || stream_.avail_out == 0);
        return true;
    }

    Format format_;
    z_stream stream_{};
    QByteArray head_;
    bool started_ = false;
    bool ended_ = false;
};

class Brotli : public ContentDecoder {
public:
    Brotli() : state_(BrotliDecoderCreateInstance(nullptr, nullptr, nullptr)) {}
    ~Brotli() override { BrotliDecoderDestroyInstance(state_); }

    bool take(QByteArrayView bytes, const Output &out) override
    {
        size_t left = size_t(bytes.size());
        auto *next = reinterpret_cast<const uint8_t *>(bytes.data());
        uint8_t piece[kPieceBytes];
        BrotliDecoderResult result;
        do {
            size_t room = sizeof piece;
            uint8_t *at = piece;
            result = BrotliDecoderDecompressStream(state_, &left, &next, &room, &at, nullptr);
            if (result == BROTLI_DECODER_RESULT_ERROR)
                return false;
            const auto produced = qsizetype(sizeof piece - room);
            if (produced > 0 && !out(QByteArrayView(reinterpret_cast<const char *>(piece), produced)))
                return false;
        } while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT);
        // Bytes after the end of the stream are not part of it.
        return left == 0;
    }

    bool finish(const Output &) override { return BrotliDecoderIsFinished(state_); }

private:
    BrotliDecoderState *state_;
};

class Zstd : public ContentDecoder {
public:
    Zstd() : stream_(ZSTD_createDStream())
    {
        // A frame may ask for a window of up to 128 MiB; 16 MiB is far
        // beyond what a server's compression level asks for.
        ZSTD_DCtx_setParameter(stream_, ZSTD_d_windowLogMax, 24);
    }
    ~Zstd() override { ZSTD_freeDStream(stream_); }

    bool take(QByteArrayView bytes, const Output &out) override
    {
        ZSTD_inBuffer in{bytes.data(), size_t(bytes.size()), 0};
        char piece[kPieceBytes];
        bool full = false;
        // A full output may hold back more of the frame, unless it has ended.
        while (in.pos < in.size || (full && left_ != 0)) {
            ZSTD_outBuffer output{piece, sizeof piece, 0};
            left_ = ZSTD_decompressStream(stream_, &output, &in);
            if (ZSTD_isError(left_))
                return false;
            if (output.pos > 0 && !out(QByteArrayView(piece, qsizetype(output.pos))))
                return false;
            full = output.pos == output.size;
        }
        return true;
    }

    // Every frame begun has ended.
    bool finish(const Output &) override { return left_ == 0; }

private:
    ZSTD_DStream *stream_;
    size_t left_ = 0;
};

// Codings applied one after the other are undone in the reverse order.
class Chain : public ContentDecoder {
public:
    explicit Chain(std::vector<std::unique_ptr<ContentDecoder>> decoders) : decoders_(std::move(decoders)) {}

    bool take(QByteArrayView bytes, const Output &out) override { return takeFrom(0, bytes, out); }

    bool finish(const Output &out) override
    {
        for (size_t at = 0; at < decoders_.size(); ++at) {
            const bool finished =
                decoders_[at]->finish([&](QByteArrayView piece) { return takeFrom(at + 1, piece, out); });
            if (!finished)
                return false;
        }
        return true;
    }

private:
    bool takeFrom(size_t at, QByteArrayView bytes, const Output &out)
    {
        if (at == decoders_.size())
            return out(bytes);
        return decoders_[at]->take(bytes, [&](QByteArrayView piece) { return takeFrom(at + 1, piece, out); });
    }

    std::vector<std::unique_ptr<ContentDecoder>> decoders_;
};

std::unique_ptr<ContentDecoder> DecoderFor(const QByteArray &coding)
{
    if (coding == "gzip" || coding == "x-gzip")
        return std::make_unique<Zlib>(Zlib::Format::Gzip);
    if (coding == "deflate")
        return std::make_unique<Zlib>(Zlib::Format::Deflate);
    if (coding == "br")
        return std::make_unique<Brotli>();
    if (coding == "zstd")
        return std::make_unique<Zstd>();
    if (coding.isEmpty() || coding == "identity")
        return std::make_unique<Identity>();
    return nullptr;
}

} // namespace

std::unique_ptr<ContentDecoder> ContentDecoder::forCoding(const QByteArray &contentEncoding)
{
    const QList<QByteArray> codings = contentEncoding.toLower().split(',');
    std::vector<std::unique_ptr<ContentDecoder>> decoders;
    for (auto coding = codings.crbegin(); coding != codings.crend(); ++coding) {
        std::unique_ptr<ContentDecoder> decoder = DecoderFor(coding->trimmed());
        if (!decoder)
            return nullptr;
        decoders.push_back(std::move(decoder));
    }
    if (decoders.size() == 1)
        return std::move(decoders.front());
    return std::make_unique<Chain>(std::move(decoders));
}

} // namespace Tovrel
