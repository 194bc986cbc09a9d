#include "bench/Floors.h"

#include <QFile>
#include <cstring>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlreader.h>
#include <pugixml.hpp>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct Fields {
    std::string title, link, description, pubDate;
    std::vector<std::string> titles;
};

// Which of the four fields a name is; none for any other.
std::string *fieldNamed(Fields &fields, const char *name)
{
    if (std::strcmp(name, "title") == 0)
        return &fields.title;
    if (std::strcmp(name, "link") == 0)
        return &fields.link;
    if (std::strcmp(name, "description") == 0)
        return &fields.description;
    if (std::strcmp(name, "pubDate") == 0)
        return &fields.pubDate;
    return nullptr;
}

int readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.readAll().isEmpty())
        throw std::runtime_error("cannot read the feed file");
    return -1;
}

struct Window {
    const char *next;
    qsizetype left;
};

int readWindow(void *context, char *buffer, int length)
{
    auto *window = static_cast<Window *>(context);
    const int count = int(std::min<qsizetype>(length, window->left));
    std::memcpy(buffer, window->next, size_t(count));
    window->next += count;
    window->left -= count;
    return count;
}

int libxmlDom(const QByteArray &bytes)
{
    Window window{bytes.constData(), bytes.size()};
    const xmlDocPtr document = xmlReadIO(readWindow, nullptr, &window, "feed.xml", nullptr,
                                         XML_PARSE_NOENT | XML_PARSE_NONET | XML_PARSE_NOBLANKS);
    if (!document)
        throw std::runtime_error("the libxml2 floor could not parse the feed");
    Fields fields;
    const xmlNodePtr channel = xmlFirstElementChild(xmlDocGetRootElement(document));
    xmlNodePtr item = channel ? xmlFirstElementChild(channel) : nullptr;
    while (item && std::strcmp(reinterpret_cast<const char *>(item->name), "item") != 0)
        item = xmlNextElementSibling(item);
    for (; item; item = xmlNextElementSibling(item)) {
        for (xmlNodePtr child = xmlFirstElementChild(item); child; child = xmlNextElementSibling(child)) {
            if (std::string *field = fieldNamed(fields, reinterpret_cast<const char *>(child->name))) {
                const xmlNodePtr text = child->children;
                field->assign(text && text->content ? reinterpret_cast<const char *>(text->content) : "");
            }
        }
        fields.titles.push_back(fields.title);
    }
    xmlFreeDoc(document);
    return int(fields.titles.size());
}

int libxmlReader(const QByteArray &bytes)
{
    const xmlTextReaderPtr reader = xmlReaderForMemory(bytes.constData(), int(bytes.size()), "feed.xml", nullptr,
                                                       XML_PARSE_NONET | XML_PARSE_NOBLANKS);
    if (!reader)
        throw std::runtime_error("the reader floor could not start");
    Fields fields;
    int status = 0;
    while ((status = xmlTextReaderRead(reader)) == 1) {
        if (xmlTextReaderNodeType(reader) != XML_READER_TYPE_ELEMENT)
            continue;
        const char *name = reinterpret_cast<const char *>(xmlTextReaderConstLocalName(reader));
        if (xmlTextReaderDepth(reader) == 2 && std::strcmp(name, "item") == 0) {
            fields.titles.emplace_back();
        } else if (xmlTextReaderDepth(reader) == 3 && !fields.titles.empty()) {
            if (std::string *field = fieldNamed(fields, name)) {
                xmlChar *text = xmlTextReaderReadString(reader);
                field->assign(text ? reinterpret_cast<const char *>(text) : "");
                xmlFree(text);
                if (field == &fields.title)
                    fields.titles.back() = fields.title;
            }
        }
    }
    xmlFreeTextReader(reader);
    if (status != 0)
        throw std::runtime_error("the reader floor could not parse the feed");
    return int(fields.titles.size());
}

int pugixml(const QByteArray &bytes)
{
    pugi::xml_document document;
    if (!document.load_buffer(bytes.constData(), size_t(bytes.size()), pugi::parse_default, pugi::encoding_utf8))
        throw std::runtime_error("the pugixml floor could not parse the feed");
    Fields fields;
    pugi::xml_node item = document.document_element().first_child().child("item");
    for (; item; item = item.next_sibling()) {
        for (pugi::xml_node child = item.first_child(); child; child = child.next_sibling())
            if (std::string *field = fieldNamed(fields, child.name()))
                field->assign(child.child_value());
        fields.titles.push_back(fields.title);
    }
    return int(fields.titles.size());
}

} // namespace

const char *FloorName(Floor floor)
{
    switch (floor) {
    case Floor::ReadFile: return "read file";
    case Floor::LibxmlDom: return "libxml2 DOM";
    case Floor::LibxmlReader: return "xmlTextReader";
    case Floor::Pugixml: return "pugixml";
    }
    return "";
}

int ListWith(Floor floor, const QByteArray &bytes, const QString &path)
{
    switch (floor) {
    case Floor::ReadFile: return readFile(path);
    case Floor::LibxmlDom: return libxmlDom(bytes);
    case Floor::LibxmlReader: return libxmlReader(bytes);
    case Floor::Pugixml: return pugixml(bytes);
    }
    return 0;
}
