#include "xml/XmlParse.h"

#include "core/Error.h"
#include "xml/Encoding.h"
#include "xml/ParseHandlers.h"
#include "xml/TreeBuilder.h"

#include <QCoreApplication>
#include <algorithm>
#include <cstring>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlerror.h>
#include <malloc.h>
#include <vector>

namespace Tovrel {

namespace {

struct ParseText {
    Q_DECLARE_TR_FUNCTIONS(Tovrel::Parse)
};

// Documents come from the network: nothing they name outside themselves is
// fetched or opened.
xmlParserInputPtr RefuseExternalResource(const char *, const char *, xmlParserCtxtPtr)
{
    return nullptr;
}

void SetUpLibxml2()
{
    static const bool kDone = [] {
        InstallCountingAllocator();
        xmlInitParser();
        xmlSetExternalEntityLoader(RefuseExternalResource);
        return true;
    }();
    Q_UNUSED(kDone);
}

// Whitespace-only text between elements goes, and the nodes it stood
// between, when they are text or CDATA alike, become one: a saved document
// holds them as one run of characters, which the parser reads back as one
// node, and what is in memory must be what a saved copy gives again. Each
// run is joined once, so the work grows with the document, however many
// pieces a run has.
void DropBlankText(xmlNodePtr parent)
{
    for (xmlNodePtr child = parent->children; child;) {
        xmlNodePtr next = child->next;
        if (child->type == XML_TEXT_NODE && xmlIsBlankNode(child)) {
            xmlUnlinkNode(child);
            xmlFreeNode(child);
        }
        child = next;
    }
    for (xmlNodePtr child = parent->children; child; child = child->next) {
        if (child->type == XML_ELEMENT_NODE && child->children) {
            DropBlankText(child);
            continue;
        }
        if (child->type != XML_TEXT_NODE && child->type != XML_CDATA_SECTION_NODE)
            continue;
        xmlNodePtr end = child->next;
        size_t length = child->content ? std::strlen(reinterpret_cast<const char *>(child->content)) : 0;
        for (; end && end->type == child->type; end = end->next)
            length += end->content ? std::strlen(reinterpret_cast<const char *>(end->content)) : 0;
        if (end == child->next)
            continue;
        std::vector<xmlChar> joined;
        joined.reserve(length);
        for (xmlNodePtr piece = child; piece != end; piece = piece->next) {
            if (piece->content)
                joined.insert(joined.end(), piece->content,
                              piece->content + std::strlen(reinterpret_cast<const char *>(piece->content)));
        }
        xmlNodeSetContentLen(child, joined.data(), int(joined.size()));
        while (child->next != end) {
            xmlNodePtr joinedPiece = child->next;
            xmlUnlinkNode(joinedPiece);
            xmlFreeNode(joinedPiece);
        }
    }
}

QString SlowReason()
{
    return ParseText::tr("reading it takes longer than a document of its size may take");
}

QString LongTextReason()
{
    return ParseText::tr("one of its texts is longer than %1 characters").arg(TreeBuilder::kMaxTextBytes);
}

// The first error in the user's words. The parser's own text, kept in the
// error's details, is English and meant for programmers.
QString DescribedCause(const FirstError &error)
{
    switch (error.code) {
    case XML_ERR_DOCUMENT_EMPTY: return ParseText::tr("the document is empty");
    case XML_ERR_DOCUMENT_END:
    case XML_ERR_EXTRA_CONTENT: return ParseText::tr("more follows the end of the document");
    case XML_ERR_TAG_NAME_MISMATCH:
        return ParseText::tr("the element <%1> opened on line %2 is closed by </%3>")
            .arg(error.name, QString::number(error.number), error.other);
    case XML_ERR_TAG_NOT_FINISHED: return ParseText::tr("the element <%1> is never closed").arg(error.name);
    case XML_ERR_GT_REQUIRED: return ParseText::tr("a \">\" is missing");
    case XML_ERR_LT_REQUIRED:
    case XML_ERR_NAME_REQUIRED: return ParseText::tr("a tag is not written as XML requires");
    case XML_ERR_UNDECLARED_ENTITY:
    case XML_WAR_UNDECLARED_ENTITY: return ParseText::tr("the entity &%1; is not declared").arg(error.name);
    // libxml2 says so too of entities that expand far past the document.
    case XML_ERR_ENTITY_LOOP: return ParseText::tr("its entities refer to themselves or expand without measure");
    case XML_ERR_ENTITYREF_SEMICOL_MISSING: return ParseText::tr("an entity reference lacks its \";\"");
    case XML_ERR_INVALID_CHAR:
    case XML_ERR_INVALID_CHARREF:
    case XML_ERR_INVALID_DEC_CHARREF:
    case XML_ERR_INVALID_HEX_CHARREF: return ParseText::tr("it holds a character a document cannot hold");
    case XML_ERR_INVALID_ENCODING: return ParseText::tr("its bytes are not UTF-8, and it names no other encoding");
    case XML_ERR_UNKNOWN_ENCODING:
    case XML_ERR_UNSUPPORTED_ENCODING: return ParseText::tr("its encoding %1 is not known").arg(error.name);
    case XML_I18N_CONV_FAILED: return ParseText::tr("its bytes are not valid in the encoding it names");
    case XML_ERR_ATTRIBUTE_WITHOUT_VALUE: return ParseText::tr("the attribute %1 has no value").arg(error.name);
    case XML_ERR_ATTRIBUTE_REDEFINED: return ParseText::tr("the attribute %1 is given twice").arg(error.name);
    case XML_ERR_ATTRIBUTE_NOT_STARTED:
    case XML_ERR_ATTRIBUTE_NOT_FINISHED: return ParseText::tr("an attribute's value is not quoted");
    case XML_ERR_LT_IN_ATTRIBUTE: return ParseText::tr("an attribute's value holds a \"<\"");
    case XML_ERR_COMMENT_NOT_FINISHED: return ParseText::tr("a comment is never closed");
    case XML_ERR_CDATA_NOT_FINISHED: return ParseText::tr("a CDATA section is never closed");
    case XML_ERR_RESERVED_XML_NAME: return ParseText::tr("the XML declaration is not at the start");
    case XML_NS_ERR_UNDEFINED_NAMESPACE:
        return ParseText::tr("the namespace prefix %1 is not declared").arg(error.name);
    default: return ParseText::tr("it is not well-formed XML (error %1)").arg(error.code);
    }
}

// libxml2 reports bytes that do not decode in the document's encoding
// outside the parser's context, before the parse error they lead to. While
// one document is parsed, such reports go where the parser's own go.
class ConversionErrorsTo {
public:
    explicit ConversionErrorsTo(xmlParserCtxtPtr context)
        : previous_(xmlStructuredError), previousContext_(xmlStructuredErrorContext)
    {
        xmlSetStructuredErrorFunc(context, KeepFirstError);
    }
    ~ConversionErrorsTo() { xmlSetStructuredErrorFunc(previousContext_, previous_); }
    ConversionErrorsTo(const ConversionErrorsTo &) = delete;
    ConversionErrorsTo &operator=(const ConversionErrorsTo &) = delete;

private:
    xmlStructuredErrorFunc previous_;
    void *previousContext_;
};

Error ParseError(const QString &source, const QString &message, const QString &detail = {}, int line = 0,
                 int column = 0)
{
    return Error(Error::Kind::Parse, message, Error::Details{source, detail, 0, line, column});
}

Error Describe(const FirstError &error, const QString &source)
{
    // libxml2 says memory ran out when a text passes the longest it reads.
    if (error.code == XML_ERR_NO_MEMORY)
        return Error(Error::Kind::TooLarge,
                     ParseText::tr("%1: the document is too large: %2").arg(source, LongTextReason()),
                     Error::Details{source, error.text, 0, error.line, error.column});
    if (error.text.isEmpty())
        return ParseError(source, ParseText::tr("%1: not a well-formed XML document").arg(source));
    const QString cause = DescribedCause(error);
    if (error.line > 0)
        return ParseError(source,
                          ParseText::tr("%1: line %2, column %3: %4")
                              .arg(source, QString::number(error.line), QString::number(error.column), cause),
                          error.text, error.line, error.column);
    return ParseError(source, ParseText::tr("%1: %2").arg(source, cause), error.text);
}

Error TooLarge(const QString &source, const QString &reason)
{
    return Error(Error::Kind::TooLarge, ParseText::tr("%1: the document is too large: %2").arg(source, reason), source,
                 reason);
}

// The fetch that interrupted the parse reports its own error instead.
Error Interrupted(const QString &source)
{
    return Error(Error::Kind::Cancelled, ParseText::tr("%1: reading the document was stopped").arg(source), source);
}

// Frees a document's tree. The C library keeps what a large tree gave back
// for itself rather than for the system, and a window that lists a large
// feed again would hold the old tree's memory for good: it is handed back.
struct FreeDocument {
    qint64 treeBytes;

    void operator()(xmlDocPtr document) const
    {
        xmlFreeDoc(document);
        if (treeBytes > kTrimAfterBytes)
            malloc_trim(0);
    }

    static constexpr qint64 kTrimAfterBytes = 16 * 1024 * 1024;
};

// Bytes the first parse step gets at once: enough for a byte order mark and
// an XML declaration, which tell how the rest is to be read.
constexpr qsizetype kPrefixBytes = 256;
// Bytes libxml2 is given per step: a handful of curl's pieces.
constexpr qsizetype kStepBytes = 16 * 1024;
// A start tag libxml2 parses only once its ">" has come, and it takes a time
// that grows with the square of the tag's attributes and namespaces to do so:
// a tag of megabytes would hold the window for minutes. One this long is no
// feed's; a tag that has grown past it unparsed ends the document.
constexpr qsizetype kMaxTagBytes = 64 * 1024;

} // namespace

struct DocumentParser::Parse {
    std::unique_ptr<xmlParserCtxt, decltype(&xmlFreeParserCtxt)> context{nullptr, xmlFreeParserCtxt};
    std::unique_ptr<TreeBuilder> builder;
    ParseState state;
};

DocumentParser::DocumentParser(const QString &source, qint64 maxTreeBytes, SharedParseBudget *shared)
    : source_(source), tree_(Tree::Compact), budget_(maxTreeBytes, shared)
{
    SetUpLibxml2();
}

DocumentParser::DocumentParser(const QString &source, Tree tree) : source_(source), tree_(tree)
{
    SetUpLibxml2();
}

DocumentParser::~DocumentParser()
{
    // The parser's unfinished tree and buffers go back to the budget that
    // counted them.
    const ParseBudget::Spending spending(budget_);
    if (parse_ && parse_->context && parse_->context->myDoc)
        xmlFreeDoc(parse_->context->myDoc);
    parse_.reset();
}

void DocumentParser::begin(const QByteArray &transportCharset)
{
    transportCharset_ = transportCharset;
}

void DocumentParser::interrupt()
{
    interrupted_.store(true, std::memory_order_relaxed);
}

void DocumentParser::take(QByteArrayView bytes)
{
    const ParseClock::Running running(clock_);
    taken_ += bytes.size();
    if (taken_ > kMaxBodyBytes)
        throw Error(
            Error::Kind::TooLarge,
            ParseText::tr("%1: the document is larger than %2 MiB").arg(source_).arg(kMaxBodyBytes / (1024 * 1024)),
            source_);
    if (!parse_) {
        prefix_.append(bytes);
        if (prefix_.size() >= kPrefixBytes)
            startParser();
        return;
    }
    for (qsizetype at = 0; at < bytes.size(); at += kStepBytes)
        feed(bytes.sliced(at, std::min(kStepBytes, bytes.size() - at)), false);
}

void DocumentParser::end()
{
    const ParseClock::Running running(clock_);
    if (!parse_)
        startParser();
    feed({}, true);
    if (tree_ == Tree::Compact)
        endCompact();
    else
        endLibxml2();
    parse_.reset();
}

void DocumentParser::endCompact()
{
    std::shared_ptr<const CompactTree> tree;
    {
        const ParseBudget::Spending spending(budget_);
        tree = parse_->builder->finish();
        // libxml2's document held only the DTD, for the entities.
        xmlFreeDoc(std::exchange(parse_->context->myDoc, nullptr));
    }
    const CompactTree::Index root = tree->documentElement();
    if (root == CompactTree::kNone)
        throw Describe(parse_->state.firstError, source_);
    root_ = XmlNode(std::move(tree), root);
}

void DocumentParser::endLibxml2()
{
    xmlParserCtxtPtr context = parse_->context.get();
    std::shared_ptr<xmlDoc> document(std::exchange(context->myDoc, nullptr), FreeDocument{budget_.spent()});
    if (!document || !xmlDocGetRootElement(document.get()))
        throw Describe(parse_->state.firstError, source_);
    {
        const ParseBudget::Spending spending(budget_);
        DropBlankText(reinterpret_cast<xmlNodePtr>(document.get()));
    }
    libxml2Document_ = std::move(document);
}

void DocumentParser::startParser()
{
    if (prefix_.isEmpty())
        throw ParseError(source_, ParseText::tr("%1: the document is empty").arg(source_));
    const Encoding encoding = ChosenEncoding(prefix_, transportCharset_);
    const QByteArray sourceName = source_.toUtf8();
    parse_ = std::make_unique<Parse>();
    const ParseBudget::Spending spending(budget_);
    parse_->context.reset(xmlCreatePushParserCtxt(nullptr, nullptr, nullptr, 0, sourceName.constData()));
    xmlParserCtxtPtr context = parse_->context.get();
    if (!context)
        throw Error(Error::Kind::Internal, ParseText::tr("%1: out of memory").arg(source_), source_);
    // An encoding chosen here holds for the whole document: the parser would
    // otherwise switch to the declared one.
    const bool forced = !encoding.name.isEmpty();
    if (forced)
        xmlCtxtResetPush(context, nullptr, 0, sourceName.constData(), encoding.name.constData());
    // libxml2's tree drops some white space itself (DropBlankText the rest);
    // the program's own drops it as it comes. libxml2's tree answers for an
    // attribute a DTD gives a default value; the program's own keeps such
    // values as attributes.
    const int treeOptions = tree_ == Tree::Libxml2 ? XML_PARSE_NOBLANKS : XML_PARSE_DTDATTR;
    xmlCtxtUseOptions(context,
                      XML_PARSE_NOENT | XML_PARSE_NONET | XML_PARSE_NOWARNING | XML_PARSE_NOERROR | treeOptions
                          | (forced ? XML_PARSE_IGNORE_ENC : 0));
    if (tree_ == Tree::Compact)
        parse_->builder = std::make_unique<TreeBuilder>(&budget_, true);
    ParseState &state = parse_->state;
    state.document = context;
    state.budget = &budget_;
    state.clock = &clock_;
    state.bytesTaken = &taken_;
    state.interrupted = &interrupted_;
    state.builder = parse_->builder.get();
    InstallHandlers(context, state);
    const QByteArray name = forced ? encoding.name : QByteArray();
    lineBreaks_.emplace(name.startsWith("UTF-32") ? 4 : name.startsWith("UTF-16") ? 2 : 1, name.endsWith("BE"));
    const QByteArray prefix = std::exchange(prefix_, {});
    feed(QByteArrayView(prefix).sliced(encoding.markBytes), false);
}

void DocumentParser::feed(QByteArrayView bytes, bool last)
{
    if (interrupted_.load(std::memory_order_relaxed))
        throw Interrupted(source_);
    xmlParserCtxtPtr context = parse_->context.get();
    QByteArray storage;
    const QByteArrayView normalized = lineBreaks_->normalized(bytes, last, storage);
    int result = 0;
    {
        const ParseBudget::Spending spending(budget_);
        const ConversionErrorsTo conversionErrors(context);
        result = xmlParseChunk(context, normalized.data(), int(normalized.size()), last ? 1 : 0);
    }
    // Bytes the encoding cannot convert halt the parser without making the
    // document ill-formed: it reports that only by its result.
    throwIfFailed(result != 0);
    // The callbacks look at the clock too, but a step may make few of them
    // (a long comment, a declaration): each step is timed whatever it holds.
    if (clock_.over(taken_))
        throw TooLarge(source_, SlowReason());
    if (context->instate == XML_PARSER_START_TAG && context->input
        && context->input->end - context->input->cur > kMaxTagBytes)
        throw TooLarge(source_, ParseText::tr("one of its tags is longer than %1 KiB").arg(kMaxTagBytes / 1024));
}

void DocumentParser::throwIfFailed(bool halted)
{
    using Stop = ParseState::Stop;
    const ParseState &state = parse_->state;
    // The budget is looked at first: libxml2 may stop of its own once its
    // allocations fail.
    if (budget_.exceeded() || state.stop == Stop::Memory) {
        if (budget_.sharedRefused())
            throw TooLarge(source_,
                           ParseText::tr("it and the documents read beside it would take more than %1 MiB "
                                         "of memory")
                               .arg(budget_.shared()->maxBytes() / (1024 * 1024)));
        throw TooLarge(
            source_,
            ParseText::tr("its tree would take more than %1 MiB of memory").arg(budget_.maxBytes() / (1024 * 1024)));
    }
    switch (state.stop) {
    case Stop::Interrupted: throw Interrupted(source_);
    case Stop::Time: throw TooLarge(source_, SlowReason());
    case Stop::Attributes:
        throw TooLarge(source_, ParseText::tr("one of its elements has more than %1 attributes").arg(kMaxAttributes));
    case Stop::Declarations:
        throw TooLarge(source_, ParseText::tr("its DTD declares more than %1 attributes").arg(kMaxAttributes));
    case Stop::LongText: throw TooLarge(source_, LongTextReason());
    case Stop::Memory:
    case Stop::None: break;
    }
    if (halted || !parse_->context->wellFormed)
        throw Describe(state.firstError, source_);
}

XmlNode ParseXml(const QByteArray &bytes, const QString &source, const QByteArray &transportCharset)
{
    DocumentParser parser(source);
    parser.begin(transportCharset);
    for (qsizetype at = 0; at < bytes.size(); at += kStepBytes)
        parser.take(QByteArrayView(bytes).sliced(at, std::min(kStepBytes, bytes.size() - at)));
    parser.end();
    return parser.documentElement();
}

std::shared_ptr<xmlDoc> ParseEditableXml(const QByteArray &bytes, const QString &source,
                                         const QByteArray &transportCharset)
{
    DocumentParser parser(source, DocumentParser::Tree::Libxml2);
    parser.begin(transportCharset);
    for (qsizetype at = 0; at < bytes.size(); at += kStepBytes)
        parser.take(QByteArrayView(bytes).sliced(at, std::min(kStepBytes, bytes.size() - at)));
    parser.end();
    return parser.libxml2Document_;
}

} // namespace Tovrel
