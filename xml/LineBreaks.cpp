#include "xml/LineBreaks.h"

#include <utility>

namespace Tovrel {

char32_t LineBreaks::unitAt(const QByteArray &bytes, qsizetype at) const
{
    char32_t value = 0;
    for (int i = 0; i < unitBytes_; ++i) {
        const auto byte = static_cast<unsigned char>(bytes[at + (bigEndian_ ? i : unitBytes_ - 1 - i)]);
        value = value << 8 | byte;
    }
    return value;
}

void LineBreaks::appendLineFeed(QByteArray &out) const
{
    for (int i = 0; i < unitBytes_; ++i)
        out.append((bigEndian_ ? i == unitBytes_ - 1 : i == 0) ? '\n' : '\0');
}

QByteArray LineBreaks::normalized(QByteArrayView bytes, bool last)
{
    QByteArray in = std::exchange(held_, {});
    in.append(bytes);
    const qsizetype whole = in.size() - in.size() % unitBytes_;
    QByteArray out;
    out.reserve(whole);
    qsizetype at = 0;
    for (; at < whole; at += unitBytes_) {
        if (unitAt(in, at) != U'\r') {
            out.append(in.constData() + at, unitBytes_);
            continue;
        }
        // A CR at the end: whether an LF follows is for the next bytes to say.
        if (at + unitBytes_ >= whole && !last)
            break;
        appendLineFeed(out);
        if (at + unitBytes_ < whole && unitAt(in, at + unitBytes_) == U'\n')
            at += unitBytes_;
    }
    held_ = in.mid(at);
    if (last) {
        out += held_;
        held_.clear();
    }
    return out;
}

} // namespace Tovrel
