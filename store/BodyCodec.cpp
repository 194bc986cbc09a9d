#include "store/BodyCodec.h"

#include "store/SqlStatement.h"

#include <QVariant>
#include <zdict.h>
#include <zstd.h>

namespace Tovrel {

namespace {

// zstd's default: most of what its higher levels gain on bodies of a few
// hundred bytes, at a fraction of their time.
constexpr int kLevel = 3;
// A dictionary's size: a few tens of KiB hold the words and markup that
// blog bodies share.
constexpr size_t kDictionaryBytes = 64 * 1024;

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

QString KeptBody(const QString &body, bool *cut)
{
    bool wasCut = false;
    const QByteArray bytes = KeptBytes(body, &wasCut);
    if (cut)
        *cut = wasCut;
    return wasCut ? QString::fromUtf8(bytes) : body;
}

quint32 DictionaryId(const QByteArray &dictionary)
{
    return ZDICT_getDictID(dictionary.constData(), size_t(dictionary.size()));
}

// zstd's contexts, made once: making them for each body would cost more
// than packing it.
struct BodyPacker::Contexts {
    ZSTD_CCtx *packing = ZSTD_createCCtx();
    ZSTD_DCtx *unpacking = ZSTD_createDCtx();
    ZSTD_CDict *dictionary = nullptr;
    QHash<quint32, ZSTD_DDict *> dictionaries; // by zstd's number

    ~Contexts()
    {
        ZSTD_freeCCtx(packing);
        ZSTD_freeDCtx(unpacking);
        ZSTD_freeCDict(dictionary);
        for (ZSTD_DDict *known : std::as_const(dictionaries))
            ZSTD_freeDDict(known);
    }
};

BodyPacker::BodyPacker() : contexts_(std::make_unique<Contexts>())
{
}

BodyPacker::~BodyPacker() = default;

QByteArray BodyPacker::pack(const QString &keptBody)
{
    bool cut = false;
    const QByteArray bytes = KeptBytes(keptBody, &cut);
    if (!contexts_->dictionary && samples_.size() < kTrainingBodies && sampleBytes_ < kTrainingBytes) {
        samples_.append(bytes);
        sampleBytes_ += bytes.size();
    }
    if (!contexts_->packing)
        return {};
    QByteArray packed(qsizetype(ZSTD_compressBound(size_t(bytes.size()))), Qt::Uninitialized);
    const size_t size = contexts_->dictionary
        ? ZSTD_compress_usingCDict(contexts_->packing, packed.data(), size_t(packed.size()), bytes.constData(),
                                   size_t(bytes.size()), contexts_->dictionary)
        : ZSTD_compressCCtx(contexts_->packing, packed.data(), size_t(packed.size()), bytes.constData(),
                            size_t(bytes.size()), kLevel);
    // Packing fails only for want of memory; the body is then not kept.
    packed.resize(ZSTD_isError(size) ? 0 : qsizetype(size));
    return packed;
}

QByteArray BodyPacker::trainedDictionary()
{
    if (contexts_->dictionary || samples_.size() < kTrainingBodies)
        return {};
    QByteArray joined;
    std::vector<size_t> sizes;
    for (const QByteArray &sample : std::as_const(samples_)) {
        joined += sample;
        sizes.push_back(size_t(sample.size()));
    }
    samples_.clear();
    sampleBytes_ = 0;
    QByteArray dictionary(qsizetype(kDictionaryBytes), Qt::Uninitialized);
    const size_t size = ZDICT_trainFromBuffer(dictionary.data(), kDictionaryBytes, joined.constData(), sizes.data(),
                                              unsigned(sizes.size()));
    if (ZDICT_isError(size))
        return {};
    dictionary.resize(qsizetype(size));
    return dictionary;
}

void BodyPacker::useDictionary(const QByteArray &dictionary)
{
    ZSTD_freeCDict(contexts_->dictionary);
    contexts_->dictionary = ZSTD_createCDict(dictionary.constData(), size_t(dictionary.size()), kLevel);
    samples_.clear();
    sampleBytes_ = 0;
}

std::optional<QString> BodyPacker::unpack(const QSqlDatabase &database, const QByteArray &bytes)
{
    const unsigned long long size = ZSTD_getFrameContentSize(bytes.constData(), size_t(bytes.size()));
    if (size == ZSTD_CONTENTSIZE_ERROR || size == ZSTD_CONTENTSIZE_UNKNOWN || size > kMaxBodyBytes
        || !contexts_->unpacking)
        return std::nullopt;
    const quint32 id = ZSTD_getDictID_fromFrame(bytes.constData(), size_t(bytes.size()));
    ZSTD_DDict *dictionary = nullptr;
    if (id != 0) {
        dictionary = contexts_->dictionaries.value(id);
        if (!dictionary) {
            QSqlQuery select = Prepare(database, QStringLiteral("SELECT dictionary FROM dictionaries WHERE id = ?"));
            select.addBindValue(qint64(id));
            Run(select);
            if (!NextRow(select))
                return std::nullopt;
            const QByteArray stored = select.value(0).toByteArray();
            dictionary = ZSTD_createDDict(stored.constData(), size_t(stored.size()));
            if (!dictionary)
                return std::nullopt;
            contexts_->dictionaries.insert(id, dictionary);
        }
    }
    QByteArray plain(qsizetype(size), Qt::Uninitialized);
    const size_t read = dictionary
        ? ZSTD_decompress_usingDDict(contexts_->unpacking, plain.data(), size_t(plain.size()), bytes.constData(),
                                     size_t(bytes.size()), dictionary)
        : ZSTD_decompressDCtx(contexts_->unpacking, plain.data(), size_t(plain.size()), bytes.constData(),
                              size_t(bytes.size()));
    if (ZSTD_isError(read) || read != size)
        return std::nullopt;
    return QString::fromUtf8(plain);
}

} // namespace Tovrel
