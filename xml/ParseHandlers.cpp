#include "xml/ParseHandlers.h"

#include "xml/ParseBudget.h"
#include "xml/ParseClock.h"
#include "xml/TreeBuilder.h"

#include <QSet>
#include <QVarLengthArray>
#include <libxml/SAX2.h>
#include <libxml/entities.h>
#include <libxml/parserInternals.h>

namespace Tovrel {

namespace {

using Stop = ParseState::Stop;

// Reading the thread's time costs a system call: it is read every so many
// callbacks, none of which takes long on its own (a tag of 256 attributes
// at most, an entity's text).
constexpr unsigned kClockEvery = 1024;

ParseState &StateOf(void *context)
{
    return *static_cast<ParseState *>(static_cast<xmlParserCtxtPtr>(context)->_private);
}

QByteArrayView View(const xmlChar *text)
{
    return text ? QByteArrayView(reinterpret_cast<const char *>(text)) : QByteArrayView();
}

QByteArrayView View(const xmlChar *text, int length)
{
    return QByteArrayView(reinterpret_cast<const char *>(text), length);
}

// Stops the parser that called once the parse must stop; true when it did.
// Stopped, a document is never well-formed: libxml2 goes on looking an
// entity up itself when the handler finds none in a document that still
// is. A parser of an entity's text that stops leaves the document's own to
// stop at its next callback.
bool Stopped(void *context, Stop reason = Stop::None)
{
    ParseState &state = StateOf(context);
    if (state.stop == Stop::None) {
        if (reason != Stop::None)
            state.stop = reason;
        else if (state.interrupted && state.interrupted->load(std::memory_order_relaxed))
            state.stop = Stop::Interrupted;
        else if (state.budget->exceeded())
            state.stop = Stop::Memory;
        else if (++state.callbacks % kClockEvery == 0 && state.clock->over(*state.bytesTaken))
            state.stop = Stop::Time;
    }
    if (state.stop == Stop::None)
        return false;
    auto *parser = static_cast<xmlParserCtxtPtr>(context);
    xmlStopParser(parser);
    parser->wellFormed = 0;
    return true;
}

// Runs a step of the tree's building; memory the system refuses stops the
// parse, since nothing may be thrown through libxml2.
template <typename Step>
void Building(void *context, Step step)
{
    try {
        step(*StateOf(context).builder);
    } catch (...) {
        Stopped(context, Stop::Memory);
    }
}

bool IsXmlPrefix(QByteArrayView prefix)
{
    return prefix == QByteArrayView("xml");
}

// Whether prefix, in an element an entity's text starts, names a namespace
// declared within that text. libxml2 builds an entity's text apart from the
// document and copies it in, so the elements of that text know only the
// namespaces the text itself declares (and "xml", which is always known):
// with any other they come out in no namespace, and without their prefix.
// Read by the same rule here, a document reads as it always has.
bool KnownInEntity(QByteArrayView prefix, const xmlChar **namespaces, int namespaceCount, void *context)
{
    if (IsXmlPrefix(prefix))
        return true;
    for (int i = 0; i < namespaceCount; ++i)
        if (View(namespaces[2 * i]) == prefix && View(namespaces[2 * i]).isNull() == prefix.isNull())
            return true;
    return StateOf(context).builder->declaredIn(prefix, context);
}

void BuildElement(void *context, const xmlChar *localName, const xmlChar *prefix, const xmlChar *uri,
                  int namespaceCount, const xmlChar **namespaces, int attributeCount, const xmlChar **attributes)
{
    const bool inEntity = context != StateOf(context).document;
    // Names of an undeclared prefix are kept whole, "prefix:name", as
    // libxml2 keeps them; kept for the parse, as libxml2's own names are.
    QSet<QByteArray> &wholeNames = StateOf(context).wholeNames;
    const auto wholeName = [&](const xmlChar *namePrefix, const xmlChar *name) {
        return QByteArrayView(*wholeNames.insert(View(namePrefix).toByteArray() + ':' + View(name).toByteArray()));
    };

    QVarLengthArray<TreeBuilder::Declaration, 4> declarations;
    for (int i = 0; i < namespaceCount; ++i) {
        // libxml2 keeps no declaration of "xml", which is always declared.
        if (!IsXmlPrefix(View(namespaces[2 * i])))
            declarations.append({View(namespaces[2 * i]), View(namespaces[2 * i + 1])});
    }

    QByteArrayView elementPrefix = View(prefix);
    QByteArrayView elementName = View(localName);
    QByteArrayView elementUri = View(uri);
    if (prefix && !uri) {
        elementName = wholeName(prefix, localName);
        elementPrefix = {};
    } else if (uri && inEntity && !KnownInEntity(elementPrefix, namespaces, namespaceCount, context)) {
        elementPrefix = {};
        elementUri = {};
    }

    QVarLengthArray<TreeBuilder::AttributeValue, 16> values;
    for (int i = 0; i < attributeCount; ++i) {
        const xmlChar **attribute = attributes + 5 * i;
        TreeBuilder::AttributeValue value{View(attribute[1]), View(attribute[0]), View(attribute[2]),
                                          View(attribute[3], int(attribute[4] - attribute[3]))};
        if (attribute[1] && !attribute[2]) {
            value.localName = wholeName(attribute[1], attribute[0]);
            value.prefix = {};
        } else if (attribute[1] && inEntity && !KnownInEntity(value.prefix, namespaces, namespaceCount, context)) {
            value.prefix = {};
            value.uri = {};
        }
        values.append(value);
    }
    Building(context, [&](TreeBuilder &builder) {
        builder.startElement(elementPrefix, elementName, elementUri, declarations, values, context);
    });
}

void StartElement(void *context, const xmlChar *localName, const xmlChar *prefix, const xmlChar *uri,
                  int namespaceCount, const xmlChar **namespaces, int attributeCount, int defaultedCount,
                  const xmlChar **attributes)
{
    if (Stopped(context))
        return;
    if (namespaceCount + attributeCount > kMaxAttributes) {
        Stopped(context, Stop::Attributes);
        return;
    }
    if (!StateOf(context).builder) {
        xmlSAX2StartElementNs(context, localName, prefix, uri, namespaceCount, namespaces, attributeCount,
                              defaultedCount, attributes);
        return;
    }
    BuildElement(context, localName, prefix, uri, namespaceCount, namespaces, attributeCount, attributes);
}

void EndElement(void *context, const xmlChar *localName, const xmlChar *prefix, const xmlChar *uri)
{
    if (Stopped(context))
        return;
    if (StateOf(context).builder)
        Building(context, [](TreeBuilder &builder) { builder.endElement(); });
    else
        xmlSAX2EndElementNs(context, localName, prefix, uri);
}

void Characters(void *context, const xmlChar *text, int length)
{
    if (Stopped(context))
        return;
    if (!StateOf(context).builder) {
        xmlSAX2Characters(context, text, length);
        return;
    }
    Building(context, [&](TreeBuilder &builder) {
        if (!builder.text(View(text, length)))
            Stopped(context, Stop::LongText);
    });
}

void CdataBlock(void *context, const xmlChar *text, int length)
{
    if (Stopped(context))
        return;
    if (!StateOf(context).builder) {
        xmlSAX2CDataBlock(context, text, length);
        return;
    }
    Building(context, [&](TreeBuilder &builder) {
        if (!builder.cdata(View(text, length)))
            Stopped(context, Stop::LongText);
    });
}

void Comment(void *context, const xmlChar *text)
{
    if (Stopped(context))
        return;
    if (StateOf(context).builder)
        Building(context, [&](TreeBuilder &builder) { builder.comment(View(text)); });
    else
        xmlSAX2Comment(context, text);
}

void ProcessingInstruction(void *context, const xmlChar *target, const xmlChar *data)
{
    if (Stopped(context))
        return;
    if (StateOf(context).builder)
        Building(context, [&](TreeBuilder &builder) { builder.processingInstruction(View(target), View(data)); });
    else
        xmlSAX2ProcessingInstruction(context, target, data);
}

// A reference to an entity that is not declared, in a document whose DTD
// is elsewhere (and never read): libxml2 keeps it as a node of its own.
void Reference(void *context, const xmlChar *name)
{
    if (!Stopped(context))
        Building(context, [&](TreeBuilder &builder) { builder.entityReference(View(name)); });
}

// libxml2 copies an entity's tree at each reference after the first, and
// counts what it copies: copies past ten million bytes and ten times the
// document make it refuse the document. Without a tree of libxml2's, the
// entity's text is parsed again instead; the same count keeps the same
// rule.
bool CopiesTooMuch(ParseState &state, xmlEntityPtr entity)
{
    xmlParserCtxtPtr document = state.document;
    state.entityCopyBytes += entity->length + 5;
    if (state.entityCopyBytes < XML_MAX_TEXT_LENGTH)
        return false;
    qint64 consumed = qint64(document->sizeentities);
    if (document->input)
        consumed += qint64(document->input->consumed) + (document->input->cur - document->input->base);
    return state.entityCopyBytes >= 10 * consumed;
}

xmlEntityPtr Entity(void *context, const xmlChar *name)
{
    if (Stopped(context))
        return nullptr;
    xmlEntityPtr entity = xmlSAX2GetEntity(context, name);
    ParseState &state = StateOf(context);
    const bool copied = entity && entity->etype == XML_INTERNAL_GENERAL_ENTITY && entity->checked != 0;
    if (state.builder && context == state.document && copied && CopiesTooMuch(state, entity)) {
        if (state.firstError.text.isEmpty()) {
            state.firstError.text = QStringLiteral("Detected an entity reference loop");
            state.firstError.code = XML_ERR_ENTITY_LOOP;
            state.firstError.line = state.document->input ? state.document->input->line : 0;
            state.firstError.column = state.document->input ? state.document->input->col : 0;
        }
        xmlStopParser(state.document);
        state.document->wellFormed = 0;
        return nullptr;
    }
    return entity;
}

void EntityDeclaration(void *context, const xmlChar *name, int type, const xmlChar *publicId, const xmlChar *systemId,
                       xmlChar *content)
{
    if (!Stopped(context))
        xmlSAX2EntityDecl(context, name, type, publicId, systemId, content);
}

void AttributeDeclaration(void *context, const xmlChar *element, const xmlChar *name, int type, int defaultType,
                          const xmlChar *defaultValue, xmlEnumerationPtr values)
{
    const bool tooMany = ++StateOf(context).attributeDeclarations > kMaxAttributes;
    if (Stopped(context, tooMany ? Stop::Declarations : Stop::None)) {
        xmlFreeEnumeration(values); // libxml2's handler would have kept it
        return;
    }
    xmlSAX2AttributeDecl(context, element, name, type, defaultType, defaultValue, values);
}

void ElementDeclaration(void *context, const xmlChar *name, int type, xmlElementContentPtr content)
{
    if (!Stopped(context))
        xmlSAX2ElementDecl(context, name, type, content);
}

} // namespace

void KeepFirstError(void *parser, xmlErrorPtr error)
{
    FirstError &first = StateOf(parser).firstError;
    if (!first.text.isEmpty() || !error || error->level < XML_ERR_ERROR || !error->message)
        return;
    first.text = QString::fromUtf8(error->message).trimmed();
    first.code = error->code;
    first.name = error->str1 ? QString::fromUtf8(error->str1) : QString();
    first.other = error->str2 ? QString::fromUtf8(error->str2) : QString();
    first.number = error->int1;
    first.line = error->line;
    first.column = error->int2;
}

void InstallHandlers(xmlParserCtxtPtr context, ParseState &state)
{
    context->_private = &state;
    // Parsers of entities share these handlers, and so the checks.
    xmlSAXHandlerPtr sax = context->sax;
    sax->serror = KeepFirstError;
    sax->startElementNs = StartElement;
    sax->endElementNs = EndElement;
    sax->characters = Characters;
    sax->cdataBlock = CdataBlock;
    sax->comment = Comment;
    sax->processingInstruction = ProcessingInstruction;
    sax->getEntity = Entity;
    sax->entityDecl = EntityDeclaration;
    sax->attributeDecl = AttributeDeclaration;
    sax->elementDecl = ElementDeclaration;
    if (state.builder) {
        // Every text is a text here, white space too: the builder drops
        // what stands alone.
        sax->ignorableWhitespace = Characters;
        sax->reference = Reference;
    }
}

} // namespace Tovrel
