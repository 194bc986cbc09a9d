#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QPair>
#include <QString>
#include <optional>

namespace Tovrel {

// Reads an HTTP/1.1 reply as its bytes arrive: the status line, the header
// fields, then the body by its length, by its chunks, or to the end of the
// connection. Whatever breaks the framing (a chunk size that is not a
// number, a length given twice, a header without end) makes the reply
// damaged; nothing is guessed. The body comes out as it arrives, still in
// its content coding, and is never held here.
class ReplyReader {
public:
    enum class Outcome {
        Reading,   // more is to come
        Complete,  // the reply has ended
        Damaged,   // the framing is broken; failure() says how
        TooLarge,  // the body would pass the limit
        Truncated, // the connection ended before the reply did
    };

    explicit ReplyReader(qint64 maxBodyBytes);

    // Takes the next bytes of the connection; body bytes among them are
    // appended to body.
    Outcome read(QByteArrayView bytes, QByteArray &body);
    // The connection has ended.
    Outcome end();

    bool headRead() const { return state_ > State::Head; }
    int status() const { return status_; }
    const QString &reason() const { return reason_; }
    // The value of a header field, by its name in any letter case; fields
    // given more than once are joined with ", ".
    QByteArray header(QByteArrayView name) const;
    // The body's length, when the reply gives one; -1 otherwise.
    qint64 length() const { return length_; }
    const QString &failure() const { return failure_; }

private:
    enum class State { Head, Length, ChunkSize, ChunkData, ChunkEnd, Trailer, UntilClose, Done, Failed };

    Outcome readHead(QByteArrayView &bytes);
    Outcome startBody();
    Outcome readBody(QByteArrayView &bytes, QByteArray &body);
    Outcome readChunkLine(QByteArrayView &bytes);
    Outcome take(QByteArrayView &bytes, qint64 count, QByteArray &body);
    // The next line, without its line end, once it is whole.
    std::optional<QByteArray> nextLine(QByteArrayView &bytes);
    Outcome fail(Outcome outcome, const QString &failure);

    qint64 maxBodyBytes_;
    State state_ = State::Head;
    QByteArray pending_;      // a line not yet ended
    qsizetype headBytes_ = 0; // of the status line, the header fields and the trailer
    int status_ = 0;
    QString reason_;
    QList<QPair<QByteArray, QByteArray>> fields_;
    qint64 length_ = -1;
    qint64 left_ = 0; // of the body, or of the chunk being read
    qint64 bodyBytes_ = 0;
    Outcome outcome_ = Outcome::Reading; // once failed, how
    QString failure_;
};

} // namespace Tovrel
