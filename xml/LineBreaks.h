#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace Tovrel {

// XML has a parser read every line break as one line feed, CR LF and a lone
// CR alike, before it parses anything. libxml2's push parser skips that in
// CDATA sections, so the bytes are given to it normalized already. They are
// taken in units of the document's encoding (1 byte, or 2 or 4 for UTF-16
// and UTF-32): in every encoding a feed may be in, a unit of value 13 or 10
// is a line break and nothing else.
class LineBreaks {
public:
    LineBreaks(int unitBytes, bool bigEndian) : unitBytes_(unitBytes), bigEndian_(bigEndian) {}

    // The next bytes, normalized. A CR at the end, and a unit cut short,
    // wait for what follows; last gives them up. The bytes themselves when
    // they need no change, as they seldom do; otherwise a copy in storage.
    QByteArrayView normalized(QByteArrayView bytes, bool last, QByteArray &storage);

private:
    QByteArray copied(QByteArrayView bytes, bool last);
    // The value of the unit at at: a character code for CR and LF.
    char32_t unitAt(QByteArrayView bytes, qsizetype at) const;
    void appendLineFeed(QByteArray &out) const;

    int unitBytes_;
    bool bigEndian_;
    QByteArray held_;
};

} // namespace Tovrel
