#pragma once

// Cuts the body of a fuzz input into pieces where the input itself says, as
// a network cuts a reply: at every cut a parser or a decoder must carry its
// state over to the next piece.
//
// The input begins with its cuts: a byte whose value modulo 5 says how many
// size bytes follow (none: the body comes in one piece), then those bytes.
// A size byte below 128 stands for 1 to 128 bytes, one from 128 on for 1 to
// 128 KiB. The pieces take the sizes in turn. After kMostPieces pieces the
// rest comes in one, so that a large input cut small still runs quickly.

#include <QByteArrayView>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Tovrel {

class InputPieces {
public:
    static constexpr size_t kMostPieces = 4096;

    InputPieces(const uint8_t *data, size_t size)
    {
        size_t at = 0;
        const size_t sizes = size > 0 ? data[at++] % 5 : 0;
        for (; sizes_.size() < sizes && at < size; ++at)
            sizes_.push_back(data[at] < 128 ? qsizetype(data[at]) + 1 : qsizetype(data[at] - 127) * 1024);
        body_ = QByteArrayView(data + at, qsizetype(size - at));
    }

    QByteArrayView body() const { return body_; }

    std::vector<QByteArrayView> pieces() const
    {
        std::vector<QByteArrayView> pieces;
        qsizetype at = 0;
        while (at < body_.size()) {
            const qsizetype left = body_.size() - at;
            const qsizetype size = sizes_.empty() || pieces.size() + 1 == kMostPieces
                ? left
                : std::min(left, sizes_[pieces.size() % sizes_.size()]);
            pieces.push_back(body_.sliced(at, size));
            at += size;
        }
        return pieces;
    }

private:
    std::vector<qsizetype> sizes_;
    QByteArrayView body_;
};

} // namespace Tovrel
