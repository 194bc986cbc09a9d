#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <memory>

struct z_stream_s;

namespace Tovrel {

// Unpacks a body in the gzip or deflate content coding as it arrives, to at
// most a given size, so that a small reply cannot unpack to a large one in
// memory.
class Inflater {
public:
    explicit Inflater(qint64 maxBytes);
    ~Inflater();
    Inflater(const Inflater &) = delete;
    Inflater &operator=(const Inflater &) = delete;

    // Appends what bytes unpack to to out; false when they are damaged or
    // out would pass the limit.
    bool inflate(QByteArrayView bytes, QByteArray &out);
    // Whether the coded stream has come to its end.
    bool ended() const { return ended_; }

private:
    bool restartAsRawDeflate();

    std::unique_ptr<z_stream_s> stream_;
    qint64 maxBytes_;
    bool rawTried_ = false;
    bool started_ = false;
    bool ended_ = false;
};

} // namespace Tovrel
