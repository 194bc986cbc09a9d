#include "core/ReplyReader.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <algorithm>

namespace Tovrel {

namespace {

struct ReaderText {
    Q_DECLARE_TR_FUNCTIONS(Tovrel::Fetch)
};

// No reply the program reads needs more than this for its status line and
// header fields, or for a chunk's size line or trailer.
constexpr qsizetype kMaxHeadBytes = 64 * 1024;

bool isHexNumber(QByteArrayView text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    });
}

bool isDecimalNumber(QByteArrayView text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

QString shown(QByteArrayView text)
{
    return QString::fromLatin1(text.first(std::min<qsizetype>(text.size(), 40)));
}

} // namespace

ReplyReader::ReplyReader(qint64 maxBodyBytes) : maxBodyBytes_(maxBodyBytes)
{
}

QByteArray ReplyReader::header(QByteArrayView name) const
{
    QByteArray value;
    for (const auto &[field, fieldValue] : fields_) {
        if (field.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        if (!value.isEmpty())
            value += ", ";
        value += fieldValue;
    }
    return value;
}

ReplyReader::Outcome ReplyReader::read(QByteArrayView bytes, QByteArray &body)
{
    while (!bytes.isEmpty()) {
        Outcome outcome = Outcome::Reading;
        switch (state_) {
        case State::Head: outcome = readHead(bytes); break;
        case State::Length:
        case State::ChunkData:
        case State::UntilClose: outcome = readBody(bytes, body); break;
        case State::ChunkSize:
        case State::ChunkEnd:
        case State::Trailer: outcome = readChunkLine(bytes); break;
        case State::Done: return Outcome::Complete; // the connection closes; what follows is no part of the reply
        case State::Failed: return outcome_;
        }
        if (outcome != Outcome::Reading)
            return outcome;
    }
    return state_ == State::Done ? Outcome::Complete : Outcome::Reading;
}

ReplyReader::Outcome ReplyReader::end()
{
    switch (state_) {
    case State::UntilClose:
    case State::Done: state_ = State::Done; return Outcome::Complete;
    case State::Failed: return outcome_;
    default:
        return fail(Outcome::Truncated,
                    ReaderText::tr("the server closed the connection before the reply was complete"));
    }
}

std::optional<QByteArray> ReplyReader::nextLine(QByteArrayView &bytes)
{
    const qsizetype end = bytes.indexOf('\n');
    const QByteArrayView taken = end < 0 ? bytes : bytes.first(end + 1);
    bytes = bytes.sliced(taken.size());
    pending_ += taken;
    if (end < 0)
        return std::nullopt;
    QByteArray line = std::exchange(pending_, QByteArray());
    line.chop(line.endsWith("\r\n") ? 2 : 1);
    return line;
}

ReplyReader::Outcome ReplyReader::readHead(QByteArrayView &bytes)
{
    while (!bytes.isEmpty()) {
        const std::optional<QByteArray> line = nextLine(bytes);
        headBytes_ += line ? line->size() : 0;
        if (headBytes_ + pending_.size() > kMaxHeadBytes)
            return fail(Outcome::Damaged, ReaderText::tr("its header is longer than %1 KiB").arg(kMaxHeadBytes / 1024));
        if (!line)
            return Outcome::Reading;
        if (status_ == 0) {
            static const QRegularExpression statusLine(QStringLiteral(R"(^HTTP/1\.[01] ([1-9][0-9][0-9])(?: (.*))?$)"));
            const auto match = statusLine.match(QString::fromLatin1(*line));
            if (!match.hasMatch())
                return fail(Outcome::Damaged,
                            ReaderText::tr("it does not begin with a status line: %1").arg(shown(*line)));
            status_ = match.captured(1).toInt();
            reason_ = match.captured(2);
        } else if (line->isEmpty()) {
            // An interim reply (100 Continue) comes before the one that counts.
            if (status_ >= 100 && status_ < 200) {
                status_ = 0;
                fields_.clear();
                continue;
            }
            return startBody();
        } else if (line->front() == ' ' || line->front() == '\t') {
            if (fields_.isEmpty())
                return fail(Outcome::Damaged, ReaderText::tr("its header begins with a continuation line"));
            fields_.last().second += ' ' + line->trimmed();
        } else {
            const qsizetype colon = line->indexOf(':');
            const QByteArray name = line->left(colon);
            if (colon <= 0 || name.contains(' ') || name.contains('\t'))
                return fail(Outcome::Damaged,
                            ReaderText::tr("it has a header line without a name: %1").arg(shown(*line)));
            fields_.append({name, line->mid(colon + 1).trimmed()});
        }
    }
    return Outcome::Reading;
}

ReplyReader::Outcome ReplyReader::startBody()
{
    const QByteArray coding = header("Transfer-Encoding").trimmed().toLower();
    if (!coding.isEmpty()) {
        if (coding != "chunked")
            return fail(Outcome::Damaged,
                        ReaderText::tr("its transfer coding %1 is not one the program reads").arg(shown(coding)));
        state_ = State::ChunkSize;
        return Outcome::Reading;
    }
    const QByteArray lengths = header("Content-Length");
    if (!lengths.isEmpty()) {
        // Given more than once, the length must say the same each time.
        const QList<QByteArray> given = lengths.split(',');
        const QByteArray first = given.first().trimmed();
        for (const QByteArray &length : given)
            if (!isDecimalNumber(length.trimmed()) || length.trimmed() != first)
                return fail(Outcome::Damaged, ReaderText::tr("its length is not one number: %1").arg(shown(lengths)));
        bool fits = false;
        const qint64 length = first.toLongLong(&fits);
        if (!fits || length > maxBodyBytes_)
            return fail(Outcome::TooLarge, {});
        length_ = left_ = length;
        state_ = length_ == 0 ? State::Done : State::Length;
        return state_ == State::Done ? Outcome::Complete : Outcome::Reading;
    }
    if (status_ == 204 || status_ == 304) {
        state_ = State::Done;
        return Outcome::Complete;
    }
    state_ = State::UntilClose;
    return Outcome::Reading;
}

ReplyReader::Outcome ReplyReader::take(QByteArrayView &bytes, qint64 count, QByteArray &body)
{
    const qsizetype taken = qsizetype(std::min<qint64>(count, bytes.size()));
    if (bodyBytes_ + taken > maxBodyBytes_)
        return fail(Outcome::TooLarge, {});
    body.append(bytes.first(taken));
    bodyBytes_ += taken;
    bytes = bytes.sliced(taken);
    return Outcome::Reading;
}

ReplyReader::Outcome ReplyReader::readBody(QByteArrayView &bytes, QByteArray &body)
{
    const qsizetype before = bytes.size();
    const Outcome outcome = take(bytes, state_ == State::UntilClose ? bytes.size() : left_, body);
    if (outcome != Outcome::Reading || state_ == State::UntilClose)
        return outcome;
    left_ -= before - bytes.size();
    if (left_ == 0)
        state_ = state_ == State::Length ? State::Done : State::ChunkEnd;
    return state_ == State::Done ? Outcome::Complete : Outcome::Reading;
}

ReplyReader::Outcome ReplyReader::readChunkLine(QByteArrayView &bytes)
{
    const std::optional<QByteArray> line = nextLine(bytes);
    if (line && state_ == State::Trailer)
        headBytes_ += line->size();
    if (pending_.size() > kMaxHeadBytes || headBytes_ > kMaxHeadBytes)
        return fail(Outcome::Damaged, ReaderText::tr("a chunk line is longer than %1 KiB").arg(kMaxHeadBytes / 1024));
    if (!line)
        return Outcome::Reading;
    switch (state_) {
    case State::ChunkEnd:
        if (!line->isEmpty())
            return fail(Outcome::Damaged, ReaderText::tr("a chunk is longer than its size says"));
        state_ = State::ChunkSize;
        return Outcome::Reading;
    case State::Trailer:
        if (line->isEmpty()) {
            state_ = State::Done;
            return Outcome::Complete;
        }
        return Outcome::Reading;
    default: break;
    }
    // The size, then perhaps extensions after ";", which say nothing the
    // program needs.
    const qsizetype extensions = line->indexOf(';');
    const QByteArray size = (extensions < 0 ? *line : line->left(extensions)).trimmed();
    bool fits = false;
    const qint64 chunk = isHexNumber(size) ? size.toLongLong(&fits, 16) : -1;
    if (!fits)
        return fail(Outcome::Damaged, ReaderText::tr("the chunk size %1 is not a size").arg(shown(size)));
    if (chunk > maxBodyBytes_ - bodyBytes_)
        return fail(Outcome::TooLarge, {});
    left_ = chunk;
    state_ = chunk == 0 ? State::Trailer : State::ChunkData;
    return Outcome::Reading;
}

ReplyReader::Outcome ReplyReader::fail(Outcome outcome, const QString &failure)
{
    state_ = State::Failed;
    outcome_ = outcome;
    failure_ = failure;
    return outcome;
}

} // namespace Tovrel
