#include "xml/XmlParse.h"

#include "core/Error.h"
#include "xml/ParseBudget.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <algorithm>
#include <cstring>
#include <libxml/parser.h>
#include <libxml/xmlerror.h>
#include <limits>

namespace Tovrel {

namespace {

struct ParseText {
    Q_DECLARE_TR_FUNCTIONS(Tovrel::Parse)
};

// Documents come from the network: nothing they name outside themselves is
// fetched or opened.
xmlParserInputPtr refuseExternalResource(const char *, const char *, xmlParserCtxtPtr)
{
    return nullptr;
}

void installEntityLoader()
{
    static const bool installed = [] {
        xmlInitParser();
        xmlSetExternalEntityLoader(refuseExternalResource);
        return true;
    }();
    Q_UNUSED(installed);
}

// The encoding the parser is to read a document in.
struct Encoding {
    QByteArray name;         // forced on the parser; empty: the parser follows the document
    qsizetype markBytes = 0; // a byte order mark, which the parser is not given
};

// A byte order mark names the encoding whatever the declaration says (XML
// 1.0, Appendix F). The UTF-32 little-endian mark begins with the UTF-16
// one, so it is looked for first.
Encoding markedEncoding(const QByteArray &bytes)
{
    static const struct {
        QByteArrayView mark;
        const char *name;
    } marks[] = {{QByteArrayView("\x00\x00\xFE\xFF", 4), "UTF-32BE"},
                 {QByteArrayView("\xFF\xFE\x00\x00", 4), "UTF-32LE"},
                 {QByteArrayView("\xEF\xBB\xBF", 3), "UTF-8"},
                 {QByteArrayView("\xFE\xFF", 2), "UTF-16BE"},
                 {QByteArrayView("\xFF\xFE", 2), "UTF-16LE"}};
    for (const auto &[mark, name] : marks)
        if (bytes.startsWith(mark))
            return {name, mark.size()};
    return {};
}

// Without a mark, UTF-16 and UTF-32 show themselves by the zero bytes of the
// first character, "<" or white space (Appendix F): no other encoding a
// document may be in has a zero byte there. A label that only says "UTF-16"
// cannot tell the byte order; the bytes can.
QByteArray wideEncoding(const QByteArray &bytes)
{
    if (bytes.size() < 4)
        return {};
    const auto zero = [&bytes](int at) { return bytes.at(at) == '\0'; };
    if (zero(0) && zero(1) && zero(2) && !zero(3))
        return "UTF-32BE";
    if (!zero(0) && zero(1) && zero(2) && zero(3))
        return "UTF-32LE";
    if (zero(0) && !zero(1))
        return "UTF-16BE";
    if (!zero(0) && zero(1))
        return "UTF-16LE";
    return {};
}

QByteArray declaredEncoding(const QByteArray &bytes)
{
    static const QRegularExpression declaration(
        QStringLiteral(R"(^<\?xml[^>]*?\sencoding\s*=\s*["']([A-Za-z0-9._:-]+)["'])"));
    const auto match = declaration.match(QString::fromLatin1(bytes.left(200)));
    return match.hasMatch() ? match.captured(1).toLatin1() : QByteArray();
}

// Feeds labelled GB2312 or GBK often hold characters only GBK has; GB18030
// is the superset of both and decodes them all.
QByteArray widened(const QByteArray &label)
{
    const QByteArray lower = label.toLower();
    if (lower == "gb2312" || lower == "gbk" || lower == "x-gbk" || lower == "cp936")
        return "GB18030";
    return label;
}

// The byte order mark first, then the zero bytes of UTF-16 or UTF-32, then
// the declaration, then the charset the server gave, then UTF-8.
Encoding chosenEncoding(const QByteArray &bytes, const QByteArray &transportCharset)
{
    if (const Encoding marked = markedEncoding(bytes); !marked.name.isEmpty())
        return marked;
    if (const QByteArray wide = wideEncoding(bytes); !wide.isEmpty())
        return {wide};
    const QByteArray declared = declaredEncoding(bytes);
    if (!declared.isEmpty())
        return {widened(declared) == declared ? QByteArray() : widened(declared)};
    if (!transportCharset.isEmpty())
        return {widened(transportCharset)};
    return {};
}

// Two text nodes, or two CDATA sections, side by side: a saved document
// holds them as one run of characters, which the parser reads back as one
// node.
bool mergesWithPrevious(xmlNodePtr node)
{
    return node->prev && node->prev->type == node->type
        && (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE);
}

// The parser leaves out most whitespace-only text itself (NOBLANKS), which
// spares a large feed the making and freeing of a node between every two
// elements; its rule keeps some, and this removes the rest. The nodes left
// side by side are joined as reading the document back would join them, so
// that what is in memory is what a saved copy gives again.
void dropBlankText(xmlNodePtr node)
{
    xmlNodePtr child = node->children;
    while (child) {
        xmlNodePtr next = child->next;
        if (child->type == XML_TEXT_NODE && xmlIsBlankNode(child)) {
            xmlUnlinkNode(child);
            xmlFreeNode(child);
        } else if (mergesWithPrevious(child)) {
            xmlNodeAddContent(child->prev, child->content);
            xmlUnlinkNode(child);
            xmlFreeNode(child);
        } else if (child->type == XML_ELEMENT_NODE && child->children) {
            dropBlankText(child);
        }
        child = next;
    }
}

// The first error is the one that tells the user what is wrong; those after
// it mostly follow from it.
struct FirstError {
    QString text; // the parser's own words
    int code = 0;
    QString name;  // the element, attribute or entity concerned, when the parser says
    QString other; // a second one, such as the tag that closed another
    int number = 0;
    int line = 0;
    int column = 0;
};

QString fromXml(const char *text)
{
    return text ? QString::fromUtf8(text) : QString();
}

// The first error in the user's words. The parser's own text, kept in the
// error's details, is English and meant for programmers.
QString describedCause(const FirstError &error)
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
    case XML_ERR_ENTITY_LOOP: return ParseText::tr("an entity refers to itself");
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

void keepFirstError(void *userData, xmlErrorPtr error)
{
    auto *first = static_cast<FirstError *>(static_cast<xmlParserCtxtPtr>(userData)->_private);
    if (!first->text.isEmpty() || !error || error->level < XML_ERR_ERROR || !error->message)
        return;
    first->text = QString::fromUtf8(error->message).trimmed();
    first->code = error->code;
    first->name = fromXml(error->str1);
    first->other = fromXml(error->str2);
    first->number = error->int1;
    first->line = error->line;
    first->column = error->int2;
}

// libxml2 reports bytes that do not decode in the document's encoding
// outside the parser's context, before the parse error they lead to. While
// one document is parsed, such reports go where the parser's own go.
class ConversionErrorsTo {
public:
    explicit ConversionErrorsTo(xmlParserCtxtPtr context)
        : previous_(xmlStructuredError), previousContext_(xmlStructuredErrorContext)
    {
        xmlSetStructuredErrorFunc(context, keepFirstError);
    }
    ~ConversionErrorsTo() { xmlSetStructuredErrorFunc(previousContext_, previous_); }
    ConversionErrorsTo(const ConversionErrorsTo &) = delete;
    ConversionErrorsTo &operator=(const ConversionErrorsTo &) = delete;

private:
    xmlStructuredErrorFunc previous_;
    void *previousContext_;
};

Error parseError(const QString &source, const QString &message, const QString &detail = {}, int line = 0,
                 int column = 0)
{
    return Error(Error::Kind::Parse, message, Error::Details{source, detail, 0, line, column});
}

Error describe(const FirstError &error, const QString &source)
{
    if (error.text.isEmpty())
        return parseError(source, ParseText::tr("%1: not a well-formed XML document").arg(source));
    const QString cause = describedCause(error);
    if (error.line > 0)
        return parseError(source,
                          ParseText::tr("%1: line %2, column %3: %4")
                              .arg(source, QString::number(error.line), QString::number(error.column), cause),
                          error.text, error.line, error.column);
    return parseError(source, ParseText::tr("%1: %2").arg(source, cause), error.text);
}

// The parser reads the bytes through this, a window at a time, as it reads
// a file: given them in memory, libxml2 would first copy them whole, and a
// large feed would be in memory twice while it is parsed.
struct BytesReader {
    const char *next;
    qsizetype left;
};

int readBytes(void *context, char *buffer, int length)
{
    auto *reader = static_cast<BytesReader *>(context);
    const int count = int(std::min<qsizetype>(length, reader->left));
    std::memcpy(buffer, reader->next, size_t(count));
    reader->next += count;
    reader->left -= count;
    return count;
}

} // namespace

std::shared_ptr<xmlDoc> ParseXml(const QByteArray &bytes, const QString &source, const QByteArray &transportCharset)
{
    installEntityLoader();
    if (bytes.isEmpty())
        throw parseError(source, ParseText::tr("%1: the document is empty").arg(source));
    if (bytes.size() > std::numeric_limits<int>::max())
        throw Error(Error::Kind::TooLarge, ParseText::tr("%1: the document is too large").arg(source), source);

    std::unique_ptr<xmlParserCtxt, decltype(&xmlFreeParserCtxt)> context(xmlNewParserCtxt(), xmlFreeParserCtxt);
    if (!context)
        throw Error(Error::Kind::Internal, ParseText::tr("%1: out of memory").arg(source), source);
    FirstError firstError;
    context->_private = &firstError;
    context->sax->serror = keepFirstError;
    const Encoding encoding = chosenEncoding(bytes, transportCharset);
    const QByteArray sourceName = source.toUtf8();
    const ConversionErrorsTo conversionErrors(context.get());
    const ParseBudget budget(context.get(), bytes.size());
    // An encoding chosen here holds for the whole document: the parser reads
    // it a window at a time, and would otherwise switch to the declared one
    // for the rest.
    BytesReader reader{bytes.constData() + encoding.markBytes, bytes.size() - encoding.markBytes};
    const bool forced = !encoding.name.isEmpty();
    xmlDocPtr parsed = xmlCtxtReadIO(context.get(), readBytes, nullptr, &reader, sourceName.constData(),
                                     forced ? encoding.name.constData() : nullptr,
                                     XML_PARSE_NOENT | XML_PARSE_NONET | XML_PARSE_NOWARNING | XML_PARSE_NOERROR
                                         | XML_PARSE_NOBLANKS | (forced ? XML_PARSE_IGNORE_ENC : 0));
    std::shared_ptr<xmlDoc> document(parsed, xmlFreeDoc);
    if (!budget.exceeded().isEmpty())
        throw Error(Error::Kind::TooLarge,
                    ParseText::tr("%1: the document is too large: %2").arg(source, budget.exceeded()), source,
                    budget.exceeded());
    if (!document || !context->wellFormed || !xmlDocGetRootElement(parsed))
        throw describe(firstError, source);
    dropBlankText(reinterpret_cast<xmlNodePtr>(parsed));
    return document;
}

} // namespace Tovrel
