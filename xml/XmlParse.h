#pragma once

#include "core/HttpFetch.h"
#include "xml/LineBreaks.h"
#include "xml/ParseBudget.h"

#include <QByteArray>
#include <QString>
#include <libxml/tree.h>
#include <memory>
#include <optional>

namespace Tovrel {

// Parses a document as its bytes arrive, piece by piece, so that a fetch
// and its parse go on together and the bytes are never held whole. source
// names the document in error messages. Whitespace-only text between
// elements is dropped; CDATA, comments and processing instructions stay.
// Internal entities are expanded; nothing external (entities, DTDs) is
// ever read, from disk or network. A document larger than a reply may be,
// or whose tree would take more than its budget, is an error of kind
// TooLarge; one that is not well-formed, of kind Parse, as soon as the
// parser sees it.
class DocumentParser : public BodySink {
public:
    // maxTreeBytes is what libxml2 may allocate for the document.
    explicit DocumentParser(const QString &source, qint64 maxTreeBytes = ParseBudget::kMaxBytes);
    ~DocumentParser() override;
    DocumentParser(const DocumentParser &) = delete;
    DocumentParser &operator=(const DocumentParser &) = delete;

    // transportCharset is the charset a server declared, if any.
    void begin(const QByteArray &transportCharset) override;
    void take(QByteArrayView bytes) override;
    void end() override;

    // The document, once end() has returned.
    std::shared_ptr<xmlDoc> document() const { return document_; }

private:
    struct Parser;

    void startParser();
    void feed(QByteArrayView bytes, bool last);
    // The error the parse has come to, if any; halted: libxml2 stopped.
    void throwIfFailed(bool halted);

    QString source_;
    QByteArray transportCharset_;
    QByteArray prefix_; // the first bytes, kept until they tell the encoding
    qint64 taken_ = 0;
    ParseBudget budget_;
    std::unique_ptr<Parser> parser_;
    std::optional<LineBreaks> lineBreaks_;
    std::shared_ptr<xmlDoc> document_;
};

// Parses the bytes of a whole document, as DocumentParser does.
std::shared_ptr<xmlDoc> ParseXml(const QByteArray &bytes, const QString &source,
                                 const QByteArray &transportCharset = {});

} // namespace Tovrel
