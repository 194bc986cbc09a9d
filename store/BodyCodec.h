#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

class QSqlDatabase;

namespace Tovrel {

// The most of a body the archive keeps, in UTF-8 bytes.
constexpr qsizetype kMaxBodyBytes = 1024 * 1024;

// The body as the archive keeps it: its UTF-8 cut between characters at
// kMaxBodyBytes.
QString KeptBody(const QString &body, bool *cut = nullptr);

// Packs and unpacks the bodies of a store with zstd. A body of a few
// hundred bytes packs barely at all alone: once the store has bodies
// enough, a dictionary is trained on them (kept in the store's
// "dictionaries", by zstd's number for it) and later bodies are packed
// with it, to about half. A packed body names its dictionary; one packed
// without names none. Used on one thread.
class BodyPacker {
public:
    // The bodies a dictionary is trained on, at least, and their bytes at
    // most.
    static constexpr qsizetype kTrainingBodies = 2000;
    static constexpr qsizetype kTrainingBytes = 4 * 1024 * 1024;

    BodyPacker();
    ~BodyPacker();
    BodyPacker(const BodyPacker &) = delete;
    BodyPacker &operator=(const BodyPacker &) = delete;

    // The packed bytes of a body already cut (KeptBody); empty when there
    // is no memory to pack it. Without a dictionary yet, the body is kept
    // for training one.
    QByteArray pack(const QString &keptBody);
    // A dictionary trained on the bodies kept for it, once there are
    // enough; then packing uses it. Empty while there are too few, or when
    // training fails.
    QByteArray trainedDictionary();
    // Packs with the dictionary from now on.
    void useDictionary(const QByteArray &dictionary);
    // The body packed; nothing when the bytes are no body this packs, or
    // need a dictionary the store does not hold. Reads the dictionary from
    // the store the first time a body needs it. Throws SqlFailure.
    std::optional<QString> unpack(const QSqlDatabase &database, const QByteArray &bytes);

private:
    struct Contexts;
    std::unique_ptr<Contexts> contexts_;
    QList<QByteArray> samples_;
    qsizetype sampleBytes_ = 0;
};

// zstd's number of a dictionary.
quint32 DictionaryId(const QByteArray &dictionary);

} // namespace Tovrel
