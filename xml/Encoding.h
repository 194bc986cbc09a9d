#pragma once

#include <QByteArray>

namespace Tovrel {

// The encoding the parser is to read a document in.
struct Encoding {
    QByteArray name;         // forced on the parser; empty: the parser follows the document
    qsizetype markBytes = 0; // a byte order mark, which the parser is not given
};

// The encoding of a document whose first bytes are bytes, given the charset
// a server named for it, if any: the byte order mark first, then the zero
// bytes of UTF-16 or UTF-32, then the declaration, then the charset the
// server gave, then UTF-8.
Encoding ChosenEncoding(const QByteArray &bytes, const QByteArray &transportCharset);

} // namespace Tovrel
