#include "xml/ParseBudget.h"

#include <cstdlib>
#include <cstring>
#include <libxml/SAX2.h>
#include <libxml/xmlmemory.h>
#include <malloc.h>

namespace Tovrel {

namespace {

// The budget of the parse under way on this thread, if any.
thread_local ParseBudget *current = nullptr;

} // namespace

// libxml2's allocator: the C library's, plus the counting. Blocks are
// counted by the size the C library gave them, on the way in and out.
struct CountingAllocator {
    static void count(const void *block, qint64 sign)
    {
        if (!current || !block)
            return;
        current->spent_ += sign * qint64(malloc_usable_size(const_cast<void *>(block)));
        if (current->spent_ > current->maxBytes_)
            current->exceeded_ = true;
    }
    static void *allocate(size_t size)
    {
        void *block = std::malloc(size);
        count(block, 1);
        return block;
    }
    static void *reallocate(void *block, size_t size)
    {
        count(block, -1);
        void *moved = std::realloc(block, size);
        count(moved ? moved : block, 1);
        return moved;
    }
    static void release(void *block)
    {
        count(block, -1);
        std::free(block);
    }
    static char *duplicate(const char *text)
    {
        const size_t size = std::strlen(text) + 1;
        auto *copy = static_cast<char *>(allocate(size));
        if (copy)
            std::memcpy(copy, text, size);
        return copy;
    }
};

void InstallCountingAllocator()
{
    xmlMemSetup(CountingAllocator::release, CountingAllocator::allocate, CountingAllocator::reallocate,
                CountingAllocator::duplicate);
}

ParseBudget::Spending::Spending(ParseBudget &budget) : previous_(current)
{
    current = &budget;
}

ParseBudget::Spending::~Spending()
{
    current = previous_;
}

namespace {

// Stops the parser once the budget is spent; true when it did. Stopped, a
// document is never well-formed: libxml2 goes on looking an entity up
// itself when the handler finds none in a document that still is.
bool Stopped(void *context)
{
    if (!current || !current->exceeded())
        return false;
    auto *parser = static_cast<xmlParserCtxtPtr>(context);
    xmlStopParser(parser);
    parser->wellFormed = 0;
    return true;
}

void StartElement(void *context, const xmlChar *localName, const xmlChar *prefix, const xmlChar *uri,
                  int namespaceCount, const xmlChar **namespaces, int attributeCount, int defaultedCount,
                  const xmlChar **attributes)
{
    if (!Stopped(context))
        xmlSAX2StartElementNs(context, localName, prefix, uri, namespaceCount, namespaces, attributeCount,
                              defaultedCount, attributes);
}

void Characters(void *context, const xmlChar *text, int length)
{
    if (!Stopped(context))
        xmlSAX2Characters(context, text, length);
}

void CdataBlock(void *context, const xmlChar *text, int length)
{
    if (!Stopped(context))
        xmlSAX2CDataBlock(context, text, length);
}

void Comment(void *context, const xmlChar *text)
{
    if (!Stopped(context))
        xmlSAX2Comment(context, text);
}

void ProcessingInstruction(void *context, const xmlChar *target, const xmlChar *data)
{
    if (!Stopped(context))
        xmlSAX2ProcessingInstruction(context, target, data);
}

xmlEntityPtr Entity(void *context, const xmlChar *name)
{
    return Stopped(context) ? nullptr : xmlSAX2GetEntity(context, name);
}

void EntityDeclaration(void *context, const xmlChar *name, int type, const xmlChar *publicId, const xmlChar *systemId,
                       xmlChar *content)
{
    if (!Stopped(context))
        xmlSAX2EntityDecl(context, name, type, publicId, systemId, content);
}

} // namespace

void ParseBudget::guard(xmlParserCtxtPtr context)
{
    // Parsers of entities share these handlers, and so the guard.
    xmlSAXHandlerPtr sax = context->sax;
    sax->startElementNs = StartElement;
    sax->characters = Characters;
    sax->cdataBlock = CdataBlock;
    sax->comment = Comment;
    sax->processingInstruction = ProcessingInstruction;
    sax->getEntity = Entity;
    sax->entityDecl = EntityDeclaration;
}

} // namespace Tovrel
