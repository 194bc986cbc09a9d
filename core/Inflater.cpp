#include "core/Inflater.h"

#include <zlib.h>

namespace Tovrel {

Inflater::Inflater(qint64 maxBytes) : stream_(std::make_unique<z_stream_s>()), maxBytes_(maxBytes)
{
    // gzip or zlib, told apart by their header ("deflate" means zlib).
    inflateInit2(stream_.get(), 15 + 32);
}

Inflater::~Inflater()
{
    inflateEnd(stream_.get());
}

// Some servers send "deflate" without zlib's header and trailer.
bool Inflater::restartAsRawDeflate()
{
    rawTried_ = true;
    inflateEnd(stream_.get());
    *stream_ = z_stream_s{};
    return inflateInit2(stream_.get(), -15) == Z_OK;
}

bool Inflater::inflate(QByteArrayView bytes, QByteArray &out)
{
    char buffer[64 * 1024];
    const auto feed = [&] {
        stream_->next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.data()));
        stream_->avail_in = uInt(bytes.size());
    };
    feed();
    while (stream_->avail_in > 0 && !ended_) {
        stream_->next_out = reinterpret_cast<Bytef *>(buffer);
        stream_->avail_out = sizeof buffer;
        const int status = ::inflate(stream_.get(), Z_NO_FLUSH);
        if (status == Z_DATA_ERROR && !started_ && !rawTried_) {
            if (!restartAsRawDeflate())
                return false;
            feed();
            continue;
        }
        if (status != Z_OK && status != Z_STREAM_END)
            return false;
        const qsizetype produced = qsizetype(sizeof buffer - stream_->avail_out);
        if (out.size() + produced > maxBytes_)
            return false;
        out.append(buffer, produced);
        started_ = started_ || produced > 0;
        ended_ = status == Z_STREAM_END;
    }
    return true;
}

} // namespace Tovrel
