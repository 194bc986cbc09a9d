#pragma once

#include "core/HttpFetch.h"
#include "xml/LineBreaks.h"
#include "xml/ParseBudget.h"
#include "xml/ParseClock.h"
#include "xml/XmlNode.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <libxml/tree.h>
#include <memory>
#include <optional>

namespace Tovrel {

// Parses a document as its bytes arrive, piece by piece, so that a fetch
// and its parse go on together and the bytes are never held whole, into a
// tree of the program's own (CompactTree). source names the document in
// error messages. Whitespace-only text between elements is dropped; CDATA,
// comments and processing instructions stay. Internal entities are
// expanded; nothing external (entities, DTDs) is ever read, from disk or
// network. A document larger than a reply may be, whose tree would take
// more than its budget, whose parse takes more than its time (ParseClock),
// or with an element of more than 256 attributes, is an error of kind
// TooLarge; one that is not well-formed, of kind Parse, as soon as the
// parser sees it.
//
// It may be made on one thread, given the body on another, and read on the
// first again once end() has returned there; interrupt() may come from any
// thread at any time.
class DocumentParser : public BodySink {
public:
    // maxTreeBytes is what the parse may take in memory; shared, when
    // given, the budget of the parses under way beside it, which must
    // outlive this parser.
    explicit DocumentParser(const QString &source, qint64 maxTreeBytes = ParseBudget::kMaxBytes,
                            SharedParseBudget *shared = nullptr);
    ~DocumentParser() override;
    DocumentParser(const DocumentParser &) = delete;
    DocumentParser &operator=(const DocumentParser &) = delete;

    // transportCharset is the charset a server declared, if any.
    void begin(const QByteArray &transportCharset) override;
    void take(QByteArrayView bytes) override;
    void end() override;
    // The step under way stops at its parser's next callback and throws,
    // as every step after it does.
    void interrupt() override;

    // The document's root element, once end() has returned.
    XmlNode documentElement() const { return root_; }

private:
    friend std::shared_ptr<xmlDoc> ParseEditableXml(const QByteArray &bytes, const QString &source,
                                                    const QByteArray &transportCharset);

    struct Parse;
    enum class Tree { Compact, Libxml2 };

    DocumentParser(const QString &source, Tree tree);
    void startParser();
    void feed(QByteArrayView bytes, bool last);
    // The error the parse has come to, if any; halted: libxml2 stopped.
    void throwIfFailed(bool halted);
    void endCompact();
    void endLibxml2();

    QString source_;
    Tree tree_;
    QByteArray transportCharset_;
    QByteArray prefix_; // the first bytes, kept until they tell the encoding
    qint64 taken_ = 0;
    std::atomic<bool> interrupted_{false};
    ParseBudget budget_;
    ParseClock clock_;
    std::unique_ptr<Parse> parse_;
    std::optional<LineBreaks> lineBreaks_;
    XmlNode root_;
    std::shared_ptr<xmlDoc> libxml2Document_;
};

// Parses the bytes of a whole document, as DocumentParser does; the root
// element.
XmlNode ParseXml(const QByteArray &bytes, const QString &source, const QByteArray &transportCharset = {});

// The same, into libxml2's own tree, which XmlNode can change and
// XmlDocument save: for the watch list, which is edited.
std::shared_ptr<xmlDoc> ParseEditableXml(const QByteArray &bytes, const QString &source,
                                         const QByteArray &transportCharset = {});

} // namespace Tovrel
