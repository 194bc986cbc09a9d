#pragma once

// Replies and documents that try to break or exhaust the program: chunked
// framing written by hand, replies without end, entities that multiply a
// small document, compressed bodies that unpack many times larger.

#include "TestServer.h"

#include <QByteArray>
#include <QList>

// A chunked reply whose body is the given lines, each ended by CRLF, as they
// stand: chunk sizes, data and the last chunk are the caller's to write.
TestServer::Reply ChunkedReply(const QList<QByteArray> &lines);

// A reply that sends head, then bytes over and over until the client gives
// up.
TestServer::Reply FloodReply(const QByteArray &head, const QByteArray &bytes);

// The three floods: a chunk of size 7FFFFFFFFFFFFFFF, 4 KiB chunks, and a
// body without length; each an RSS document of entries that never ends.
TestServer::Reply HugeChunkFlood();
TestServer::Reply SmallChunksFlood();
TestServer::Reply UnframedFlood();

// An RSS feed whose one entity stands for 1000 empty entries, referenced
// the given number of times, with a comment after each reference to bring
// the document to about bytes long.
QByteArray EntityFeed(qsizetype bytes, qsizetype references);

// A gzip stream of head, then body repeated times over, then tail: small on
// the wire, however large it unpacks.
QByteArray Gzipped(const QByteArray &head, const QByteArray &body, qsizetype times, const QByteArray &tail = {});
// bytes compressed at once by zlib; windowBits as zlib takes them: 15 + 16
// gzip, 15 zlib's own format, -15 bare deflate.
QByteArray Deflated(const QByteArray &bytes, int windowBits);
// bytes compressed at once by brotli, or by zstd, at their best.
QByteArray BrotliCompressed(const QByteArray &bytes);
QByteArray ZstdCompressed(const QByteArray &bytes);
// A reply of a compressed document, its Content-Encoding gzip.
TestServer::Reply GzipReply(const QByteArray &compressed);

// Bodies that unpack to nothing, or to first alone, at a cost without
// measure to a decoder that counts only what comes out: a gzip member of
// first, then empty gzip members, 20 bytes each.
// members of them under brotli ("gzip, br").
QByteArray EmptyMembersUnderBrotli(qsizetype members, const QByteArray &first = {});
// perPiece × pieces of them under three gzips more ("gzip, gzip, gzip,
// gzip"): a gzip member of perPiece empty ones, pieces times over, that
// gzipped twice.
QByteArray EmptyMembersUnderGzips(qsizetype perPiece, qsizetype pieces, const QByteArray &first = {});

// A port on 127.0.0.1 that nothing listens on.
QByteArray ClosedPort();
