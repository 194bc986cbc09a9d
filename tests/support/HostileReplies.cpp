#include "HostileReplies.h"
#include "ReservedPort.h"

#include <algorithm>
#include <brotli/encode.h>
#include <zlib.h>
#include <zstd.h>

namespace {

const QByteArray kChunkedHead = "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nTransfer-Encoding: chunked\r\n\r\n";

// Entries, 4 KiB of them.
QByteArray Entries4KiB()
{
    const QByteArray item = "<item><title>flood</title></item>\n";
    return item.repeated(4096 / item.size()).leftJustified(4096, ' ');
}

QByteArray Chunk(const QByteArray &data)
{
    return QByteArray::number(data.size(), 16) + "\r\n" + data + "\r\n";
}

} // namespace

TestServer::Reply ChunkedReply(const QList<QByteArray> &lines)
{
    TestServer::Reply reply;
    reply.raw = kChunkedHead;
    for (const QByteArray &line : lines)
        reply.raw += line + "\r\n";
    return reply;
}

TestServer::Reply FloodReply(const QByteArray &head, const QByteArray &bytes)
{
    TestServer::Reply reply;
    reply.raw = head;
    reply.flood = bytes;
    return reply;
}

TestServer::Reply HugeChunkFlood()
{
    return FloodReply(kChunkedHead + "7FFFFFFFFFFFFFFF\r\n<rss><channel>", Entries4KiB());
}

TestServer::Reply SmallChunksFlood()
{
    return FloodReply(kChunkedHead + Chunk("<rss><channel>"), Chunk(Entries4KiB()));
}

TestServer::Reply UnframedFlood()
{
    return FloodReply("HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nConnection: close\r\n\r\n<rss><channel>",
                      Entries4KiB());
}

QByteArray EntityFeed(qsizetype bytes, qsizetype references)
{
    const QByteArray start = "<!DOCTYPE rss [<!ENTITY e '" + QByteArray("<item/>").repeated(1000)
        + "'>]>\n<rss><channel><title>entities</title>";
    const QByteArray end = "</channel></rss>\n";
    const qsizetype padding = (bytes - start.size() - end.size()) / references - 3 - 7;
    const QByteArray reference = padding > 0 ? "&e;<!--" + QByteArray(padding, 'x') + "-->" : "&e;";
    return start + reference.repeated(references) + end;
}

QByteArray Gzipped(const QByteArray &head, const QByteArray &body, qsizetype times, const QByteArray &tail)
{
    z_stream stream{};
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        qFatal("zlib: deflateInit2 failed");
    QByteArray compressed;
    char out[64 * 1024];
    const auto pump = [&](QByteArray in, int flush) {
        stream.next_in = reinterpret_cast<Bytef *>(in.data());
        stream.avail_in = uInt(in.size());
        do {
            stream.next_out = reinterpret_cast<Bytef *>(out);
            stream.avail_out = sizeof out;
            deflate(&stream, flush);
            compressed.append(out, qsizetype(sizeof out - stream.avail_out));
        } while (stream.avail_out == 0);
    };
    pump(head, Z_NO_FLUSH);
    const qsizetype perPiece = std::max<qsizetype>(1, 1024 * 1024 / body.size());
    for (qsizetype written = 0; written < times; written += perPiece)
        pump(body.repeated(std::min(perPiece, times - written)), Z_NO_FLUSH);
    pump(tail, Z_FINISH);
    deflateEnd(&stream);
    return compressed;
}

QByteArray Deflated(const QByteArray &bytes, int windowBits)
{
    z_stream stream{};
    deflateInit2(&stream, 9, Z_DEFLATED, windowBits, 9, Z_DEFAULT_STRATEGY);
    QByteArray out(qsizetype(deflateBound(&stream, uLong(bytes.size()))) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.constData()));
    stream.avail_in = uInt(bytes.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return out;
}

QByteArray BrotliCompressed(const QByteArray &bytes)
{
    size_t size = BrotliEncoderMaxCompressedSize(size_t(bytes.size()));
    QByteArray out(qsizetype(size), '\0');
    BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, size_t(bytes.size()),
                          reinterpret_cast<const uint8_t *>(bytes.constData()), &size,
                          reinterpret_cast<uint8_t *>(out.data()));
    out.resize(qsizetype(size));
    return out;
}

QByteArray ZstdCompressed(const QByteArray &bytes)
{
    QByteArray out(qsizetype(ZSTD_compressBound(size_t(bytes.size()))), '\0');
    out.resize(qsizetype(ZSTD_compress(out.data(), size_t(out.size()), bytes.constData(), size_t(bytes.size()), 19)));
    return out;
}

TestServer::Reply GzipReply(const QByteArray &compressed)
{
    return {200, compressed, {{"Content-Type", "text/xml"}, {"Content-Encoding", "gzip"}}};
}

QByteArray EmptyMembersUnderBrotli(qsizetype members, const QByteArray &first)
{
    BrotliEncoderState *state = BrotliEncoderCreateInstance(nullptr, nullptr, nullptr);
    // Quality 5 finds the runs as well as 11 does, many times faster.
    BrotliEncoderSetParameter(state, BROTLI_PARAM_QUALITY, 5);
    BrotliEncoderSetParameter(state, BROTLI_PARAM_LGWIN, 24);
    const QByteArray member = Deflated({}, 15 + 16);
    const qsizetype perPiece = 1024 * 1024 / member.size();
    const QByteArray piece = member.repeated(perPiece);
    const QByteArray firstMember = first.isEmpty() ? QByteArray() : Deflated(first, 15 + 16);
    QByteArray compressed;
    uint8_t out[64 * 1024];
    for (qsizetype written = 0; written < members;) {
        const qsizetype count = std::min(perPiece, members - written);
        const QByteArray input =
            written == 0 ? firstMember + piece.first(count * member.size()) : piece.first(count * member.size());
        written += count;
        const BrotliEncoderOperation operation =
            written == members ? BROTLI_OPERATION_FINISH : BROTLI_OPERATION_PROCESS;
        size_t left = size_t(input.size());
        auto *next = reinterpret_cast<const uint8_t *>(input.constData());
        do {
            size_t room = sizeof out;
            uint8_t *at = out;
            BrotliEncoderCompressStream(state, operation, &left, &next, &room, &at, nullptr);
            compressed.append(reinterpret_cast<const char *>(out), qsizetype(sizeof out - room));
        } while (left > 0 || BrotliEncoderHasMoreOutput(state)
                 || (operation == BROTLI_OPERATION_FINISH && !BrotliEncoderIsFinished(state)));
    }
    BrotliEncoderDestroyInstance(state);
    return compressed;
}

QByteArray EmptyMembersUnderGzips(qsizetype perPiece, qsizetype pieces, const QByteArray &first)
{
    const QByteArray emptyMember = Deflated({}, 15 + 16);
    const QByteArray piece = Gzipped({}, emptyMember, perPiece);
    const QByteArray firstPiece = first.isEmpty() ? piece : Gzipped(Deflated(first, 15 + 16), emptyMember, perPiece);
    return Deflated(Gzipped(firstPiece, piece, pieces - 1), 15 + 16);
}

QByteArray ClosedPort()
{
    // Held and never listened on: connections to it are refused.
    static const ReservedPort closed;
    return QByteArray::number(closed.number());
}
