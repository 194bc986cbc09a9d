#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <functional>
#include <memory>

namespace Tovrel {

// Unpacks a body in the content coding its reply names, as it arrives:
// gzip (one member or several), deflate (zlib's format or bare, as servers
// send it), br and zstd. The libraries do the unpacking; this feeds them and
// drains them. libcurl 7.88 does it too, but fails on a bare deflate body
// that does not show itself as bare in its first piece or whose output
// outgrows zlib's buffer, and on a gzip body of several members.
class ContentDecoder {
public:
    // Gets each piece of unpacked bytes; false stops the unpacking.
    using Output = std::function<bool(QByteArrayView)>;

    virtual ~ContentDecoder() = default;

    // The decoder for a Content-Encoding value (a coding, or codings in the
    // order they were applied); none for a coding the program does not read.
    static std::unique_ptr<ContentDecoder> forCoding(const QByteArray &contentEncoding);

    // Unpacks the next bytes; false when they are broken or out said stop.
    virtual bool take(QByteArrayView bytes, const Output &out) = 0;
    // The body has ended; false when its coding had not come to its end.
    virtual bool finish(const Output &out) = 0;
};

} // namespace Tovrel
