#include "xml/ParseBudget.h"

#include <QCoreApplication>
#include <algorithm>
#include <cstring>
#include <libxml/SAX2.h>
#include <libxml/entities.h>
#include <limits>

namespace Tovrel {

namespace {

struct BudgetText {
    Q_DECLARE_TR_FUNCTIONS(Tovrel::Parse)
};

// Past this many entities within entities the expansion counts as without
// end; libxml2 itself refuses far fewer.
constexpr int kMaxDepth = 64;
constexpr qint64 kWithoutEnd = std::numeric_limits<qint64>::max() / 4;

bool startsName(char c)
{
    return c == '_' || c == ':' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c & 0x80);
}

} // namespace

ParseBudget::ParseBudget(xmlParserCtxtPtr context, qint64 documentBytes)
    : document_(context), maxExpansion_(std::max(documentBytes, kMinExpansion))
{
    // Entities parsed for the first time get a parser of their own that
    // shares this one's handlers, and so the budget.
    context->sax->_private = this;
    context->sax->getEntity = countedEntity;
    context->sax->startElementNs = countedElement;
}

ParseBudget &ParseBudget::of(void *context)
{
    return *static_cast<ParseBudget *>(static_cast<xmlParserCtxtPtr>(context)->sax->_private);
}

xmlEntityPtr ParseBudget::countedEntity(void *context, const xmlChar *name)
{
    auto *parser = static_cast<xmlParserCtxtPtr>(context);
    xmlEntityPtr entity = xmlSAX2GetEntity(context, name);
    if (entity && entity->etype == XML_INTERNAL_GENERAL_ENTITY) {
        ParseBudget &budget = of(context);
        if (!budget.spend(budget.expansionOf(parser->myDoc, entity, 0), parser))
            return nullptr;
    }
    return entity;
}

void ParseBudget::countedElement(void *context, const xmlChar *localName, const xmlChar *prefix, const xmlChar *uri,
                                 int namespaceCount, const xmlChar **namespaces, int attributeCount, int defaultedCount,
                                 const xmlChar **attributes)
{
    auto *parser = static_cast<xmlParserCtxtPtr>(context);
    ParseBudget &budget = of(context);
    // An entity's elements are counted where the entity is referenced.
    if (parser == budget.document_ && !budget.spend({0, 1}, parser))
        return;
    xmlSAX2StartElementNs(context, localName, prefix, uri, namespaceCount, namespaces, attributeCount, defaultedCount,
                          attributes);
}

ParseBudget::Expansion ParseBudget::expansionOf(xmlDocPtr document, xmlEntityPtr entity, int depth)
{
    if (const auto known = expansions_.constFind(entity); known != expansions_.constEnd())
        return *known;
    if (depth > kMaxDepth || !entity->content)
        return {depth > kMaxDepth ? kWithoutEnd : 0, 0};
    Expansion total;
    const auto *text = reinterpret_cast<const char *>(entity->content);
    const qint64 length = entity->length;
    for (qint64 at = 0; at < length && total.characters < kWithoutEnd; ++at) {
        if (text[at] == '&' && at + 1 < length && text[at + 1] != '#') {
            const auto *end = static_cast<const char *>(std::memchr(text + at, ';', size_t(length - at)));
            if (end) {
                const QByteArray name(text + at + 1, end - text - at - 1);
                xmlEntityPtr inner = xmlGetDocEntity(document, reinterpret_cast<const xmlChar *>(name.constData()));
                if (inner && inner->etype == XML_INTERNAL_GENERAL_ENTITY) {
                    const Expansion added = expansionOf(document, inner, depth + 1);
                    total.characters = std::min(total.characters + added.characters, kWithoutEnd);
                    total.elements = std::min(total.elements + added.elements, kWithoutEnd);
                    at = end - text;
                    continue;
                }
            }
        }
        if (text[at] == '<' && at + 1 < length && startsName(text[at + 1]))
            ++total.elements;
        ++total.characters;
    }
    expansions_.insert(entity, total);
    return total;
}

bool ParseBudget::spend(const Expansion &expansion, xmlParserCtxtPtr context)
{
    expansion_ = std::min(expansion_ + expansion.characters, kWithoutEnd);
    elements_ = std::min(elements_ + expansion.elements, kWithoutEnd);
    if (exceeded_.isEmpty() && expansion_ > maxExpansion_)
        exceeded_ = BudgetText::tr("its entities expand to more than %1 characters").arg(maxExpansion_);
    else if (exceeded_.isEmpty() && elements_ > kMaxElements)
        exceeded_ = BudgetText::tr("it holds more than %1 elements").arg(kMaxElements);
    if (exceeded_.isEmpty())
        return true;
    // Stopped, and never well-formed: libxml2 looks an entity up itself when
    // the handler finds none in a document that is still well-formed.
    xmlStopParser(context);
    context->wellFormed = 0;
    return false;
}

} // namespace Tovrel
