#pragma once

#include <QByteArray>
#include <QString>
#include <libxml/tree.h>
#include <memory>

namespace Tovrel {

// Parses the bytes of a document. source names it in error messages;
// transportCharset is the charset a server declared for it, if any.
// Whitespace-only text between elements is dropped; CDATA, comments and
// processing instructions stay. Internal entities are expanded; nothing
// external (entities, DTDs) is ever read, from disk or network.
std::shared_ptr<xmlDoc> ParseXml(const QByteArray &bytes, const QString &source,
                                 const QByteArray &transportCharset = {});

} // namespace Tovrel
