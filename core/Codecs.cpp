#include "core/Codecs.h"

#include <brotli/decode.h>
#include <zlib.h>
#include <zstd.h>

namespace Tovrel {

namespace {

// gzip, one member or several, and deflate, in zlib's format or bare, as
// servers send it.
class Zlib : public Codec {
public:
    explicit Zlib(Coding coding) : gzip_(coding == Coding::Gzip) {}
    ~Zlib() override
    {
        if (started_)
            inflateEnd(&stream_);
    }

    Ran run(QByteArrayView input, char *output, qsizetype room) override
    {
        Ran ran;
        if (!started_) {
            if (input.isEmpty())
                return ran;
            // Whether a deflate body is zlib's format or bare shows in its
            // first two bytes, which may come apart.
            if (!gzip_ && !held_ && input.size() < 2) {
                held_ = true;
                heldByte_ = Bytef(input[0]);
                ran.used = 1;
                return ran;
            }
            if (!start(input)) {
                ran.broken = true;
                return ran;
            }
            ran.begun = 1;
        }
        stream_.next_out = reinterpret_cast<Bytef *>(output);
        stream_.avail_out = uInt(room);
        if (held_) {
            held_ = false;
            inflateFrom(&heldByte_, 1, ran);
        }
        if (!ran.broken)
            ran.used = inflateFrom(reinterpret_cast<const Bytef *>(input.data()), input.size(), ran);
        ran.produced = room - qsizetype(stream_.avail_out);
        ran.more = stream_.avail_out == 0;
        return ran;
    }

    bool complete() const override { return started_ ? ended_ : !held_; }

private:
    bool start(QByteArrayView input)
    {
        int windowBits = 15 + 16; // gzip
        if (!gzip_) {
            const auto first = static_cast<unsigned char>(held_ ? heldByte_ : input[0]);
            const auto second = static_cast<unsigned char>(held_ ? input[0] : input[1]);
            const bool zlibHeader = (first & 0x0F) == 8 && (first * 256 + second) % 31 == 0;
            windowBits = zlibHeader ? 15 : -15;
        }
        started_ = inflateInit2(&stream_, windowBits) == Z_OK;
        return started_;
    }

    // Inflates into the output set up, member after member; the bytes of
    // data used.
    qsizetype inflateFrom(const Bytef *data, qsizetype size, Ran &ran)
    {
        stream_.next_in = const_cast<Bytef *>(data);
        stream_.avail_in = uInt(size);
        while (stream_.avail_out > 0) {
            if (ended_) {
                if (stream_.avail_in == 0)
                    break;
                // What some servers send after a deflate stream (a checksum
                // of their own) is not part of it.
                if (!gzip_) {
                    stream_.avail_in = 0;
                    break;
                }
                // Another gzip member follows the one that ended.
                if (inflateReset(&stream_) != Z_OK) {
                    ran.broken = true;
                    break;
                }
                ended_ = false;
                ++ran.begun;
            }
            const int status = inflate(&stream_, Z_NO_FLUSH);
            if (status == Z_STREAM_END) {
                ended_ = true;
                continue;
            }
            // No input left and nothing held back.
            if (status == Z_BUF_ERROR)
                break;
            if (status != Z_OK) {
                ran.broken = true;
                break;
            }
            if (stream_.avail_in == 0)
                break;
        }
        return size - qsizetype(stream_.avail_in);
    }

    bool gzip_;
    z_stream stream_{};
    bool started_ = false;
    bool ended_ = false;
    bool held_ = false;
    Bytef heldByte_ = 0;
};

class Brotli : public Codec {
public:
    Brotli() : state_(BrotliDecoderCreateInstance(nullptr, nullptr, nullptr)) {}
    ~Brotli() override { BrotliDecoderDestroyInstance(state_); }

    Ran run(QByteArrayView input, char *output, qsizetype room) override
    {
        Ran ran;
        ran.begun = begun_ ? 0 : 1;
        begun_ = true;
        if (!state_) {
            ran.broken = true;
            return ran;
        }
        size_t left = size_t(input.size());
        auto *next = reinterpret_cast<const uint8_t *>(input.data());
        size_t space = size_t(room);
        auto *at = reinterpret_cast<uint8_t *>(output);
        const BrotliDecoderResult result = BrotliDecoderDecompressStream(state_, &left, &next, &space, &at, nullptr);
        ran.used = input.size() - qsizetype(left);
        ran.produced = room - qsizetype(space);
        ran.more = result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
        // Bytes after the end of the stream are not part of it.
        ran.broken = result == BROTLI_DECODER_RESULT_ERROR || (result == BROTLI_DECODER_RESULT_SUCCESS && left > 0);
        return ran;
    }

    bool complete() const override { return state_ && BrotliDecoderIsFinished(state_); }

private:
    BrotliDecoderState *state_;
    bool begun_ = false;
};

// One frame or several.
class Zstd : public Codec {
public:
    Zstd() : stream_(ZSTD_createDStream())
    {
        // A frame may ask for a window of up to 128 MiB; 16 MiB is far
        // beyond what a server's compression level asks for.
        if (stream_)
            ZSTD_DCtx_setParameter(stream_, ZSTD_d_windowLogMax, 24);
    }
    ~Zstd() override { ZSTD_freeDStream(stream_); }

    Ran run(QByteArrayView input, char *output, qsizetype room) override
    {
        Ran ran;
        if (!stream_) {
            ran.broken = true;
            return ran;
        }
        ZSTD_inBuffer in{input.data(), size_t(input.size()), 0};
        ZSTD_outBuffer out{output, size_t(room), 0};
        // Input while no frame is under way begins one; a call ends at the
        // end of a frame, so it begins one at most.
        if (left_ == 0 && !input.isEmpty())
            ran.begun = 1;
        const size_t left = ZSTD_decompressStream(stream_, &out, &in);
        if (ZSTD_isError(left)) {
            ran.broken = true;
            return ran;
        }
        left_ = left;
        ran.used = qsizetype(in.pos);
        ran.produced = qsizetype(out.pos);
        // A full output may hold back more of the frame, unless it has ended.
        ran.more = out.pos == out.size && left_ != 0;
        return ran;
    }

    // Every frame begun has ended.
    bool complete() const override { return left_ == 0; }

private:
    ZSTD_DStream *stream_;
    size_t left_ = 0;
};

} // namespace

std::unique_ptr<Codec> MakeCodec(Coding coding)
{
    switch (coding) {
    case Coding::Gzip:
    case Coding::Deflate: return std::make_unique<Zlib>(coding);
    case Coding::Brotli: return std::make_unique<Brotli>();
    case Coding::Zstd: return std::make_unique<Zstd>();
    }
    return nullptr;
}

} // namespace Tovrel
