#include "store/BodyCodec.h"

#include <memory>
#include <zstd.h>

namespace Tovrel {

namespace {

// zstd's default: most of what its higher levels gain on bodies of a few
// hundred bytes, at a fraction of their time.
constexpr int kLevel = 3;

struct ContextFree {
    void operator()(ZSTD_CCtx *context) const { ZSTD_freeCCtx(context); }
    void operator()(ZSTD_DCtx *context) const { ZSTD_freeDCtx(context); }
};

// A context for each thread, made once: making one for each body would
// cost more than compressing it.
ZSTD_CCtx *Compressor()
{
    thread_local std::unique_ptr<ZSTD_CCtx, ContextFree> context(ZSTD_createCCtx());
    return context.get();
}

ZSTD_DCtx *Decompressor()
{
    thread_local std::unique_ptr<ZSTD_DCtx, ContextFree> context(ZSTD_createDCtx());
    return context.get();
}

// The UTF-8 of a body, cut between characters at kMaxBodyBytes.
QByteArray KeptBytes(const QString &body, bool *cut)
{
    QByteArray bytes = body.toUtf8();
    *cut = bytes.size() > kMaxBodyBytes;
    if (*cut) {
        qsizetype end = kMaxBodyBytes;
        while (end > 0 && (uchar(bytes[end]) & 0xC0) == 0x80)
            --end;
        bytes.truncate(end);
    }
    return bytes;
}

} // namespace

PackedBody PackBody(const QString &body)
{
    PackedBody packed;
    const QByteArray bytes = KeptBytes(body, &packed.cut);
    ZSTD_CCtx *compressor = Compressor();
    if (!compressor)
        return packed;
    packed.bytes.resize(qsizetype(ZSTD_compressBound(size_t(bytes.size()))));
    const size_t size = ZSTD_compressCCtx(compressor, packed.bytes.data(), size_t(packed.bytes.size()),
                                          bytes.constData(), size_t(bytes.size()), kLevel);
    // Compression fails only for want of memory; the body is then not kept.
    packed.bytes.resize(ZSTD_isError(size) ? 0 : qsizetype(size));
    return packed;
}

std::optional<QString> UnpackBody(const QByteArray &bytes)
{
    const unsigned long long size = ZSTD_getFrameContentSize(bytes.constData(), size_t(bytes.size()));
    if (size == ZSTD_CONTENTSIZE_ERROR || size == ZSTD_CONTENTSIZE_UNKNOWN || size > kMaxBodyBytes)
        return std::nullopt;
    ZSTD_DCtx *decompressor = Decompressor();
    if (!decompressor)
        return std::nullopt;
    QByteArray plain(qsizetype(size), Qt::Uninitialized);
    const size_t read =
        ZSTD_decompressDCtx(decompressor, plain.data(), size_t(plain.size()), bytes.constData(), size_t(bytes.size()));
    if (ZSTD_isError(read) || read != size)
        return std::nullopt;
    return QString::fromUtf8(plain);
}

QString KeptBody(const QString &body, bool *cut)
{
    bool wasCut = false;
    const QByteArray bytes = KeptBytes(body, &wasCut);
    if (cut)
        *cut = wasCut;
    return wasCut ? QString::fromUtf8(bytes) : body;
}

} // namespace Tovrel
