#include "xml/LineBreaks.h"

#include <cstring>
#include <utility>

namespace Tovrel {

char32_t LineBreaks::unitAt(QByteArrayView bytes, qsizetype at) const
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

QByteArrayView LineBreaks::normalized(QByteArrayView bytes, bool last, QByteArray &storage)
{
    if (held_.isEmpty() && (last || bytes.size() % unitBytes_ == 0)
        && (bytes.isEmpty() || !std::memchr(bytes.data(), '\r', size_t(bytes.size()))))
        return bytes;
    storage = copied(bytes, last);
    return storage;
}

QByteArray LineBreaks::copied(QByteArrayView bytes, bool last)
{
    // Bytes held back come first; otherwise the bytes are read where they lie.
    QByteArray joined;
    QByteArrayView in = bytes;
    if (!held_.isEmpty()) {
        joined = std::exchange(held_, {});
        joined.append(bytes);
        in = joined;
    }
    const qsizetype whole = in.size() - in.size() % unitBytes_;
    QByteArray out;
    out.reserve(whole);
    // The runs between CRs are copied whole: a document is long, and its
    // line breaks are few.
    qsizetype copied = 0;
    for (qsizetype at = 0; at < whole;) {
        const auto *found = static_cast<const char *>(std::memchr(in.data() + at, '\r', size_t(whole - at)));
        if (!found)
            break;
        const qsizetype unit = (found - in.data()) / unitBytes_ * unitBytes_;
        at = found - in.data() + 1;
        if (unitAt(in, unit) != U'\r')
            continue;
        out.append(in.data() + copied, unit - copied);
        // A CR at the end: whether an LF follows is for the next bytes to say.
        if (unit + unitBytes_ >= whole && !last) {
            held_ = in.sliced(unit).toByteArray();
            return out;
        }
        appendLineFeed(out);
        copied = unit + unitBytes_;
        if (copied < whole && unitAt(in, copied) == U'\n')
            copied += unitBytes_;
        at = copied;
    }
    out.append(in.data() + copied, whole - copied);
    if (last)
        out.append(in.sliced(whole));
    else
        held_ = in.sliced(whole).toByteArray();
    return out;
}

} // namespace Tovrel
