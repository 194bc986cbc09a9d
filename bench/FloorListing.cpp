#include "bench/FloorListing.h"

#include <cstring>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

bool named(xmlNodePtr node, const char *name)
{
    return std::strcmp(reinterpret_cast<const char *>(node->name), name) == 0;
}

void copyText(xmlNodePtr element, std::string &into)
{
    const xmlNodePtr text = element->children;
    into.assign(text && text->content ? reinterpret_cast<const char *>(text->content) : "");
}

} // namespace

int FloorListing(const QByteArray &bytes)
{
    const xmlDocPtr document = xmlReadMemory(bytes.constData(), int(bytes.size()), "feed.xml", nullptr, 0);
    if (!document)
        throw std::runtime_error("the floor parse failed");
    const xmlNodePtr channel = xmlFirstElementChild(xmlDocGetRootElement(document));
    xmlNodePtr item = channel ? xmlFirstElementChild(channel) : nullptr;
    while (item && !named(item, "item"))
        item = xmlNextElementSibling(item);

    std::vector<std::string> titles;
    std::string title, link, description, pubDate;
    for (; item; item = xmlNextElementSibling(item)) {
        for (xmlNodePtr child = xmlFirstElementChild(item); child; child = xmlNextElementSibling(child)) {
            if (named(child, "title"))
                copyText(child, title);
            else if (named(child, "link"))
                copyText(child, link);
            else if (named(child, "description"))
                copyText(child, description);
            else if (named(child, "pubDate"))
                copyText(child, pubDate);
        }
        titles.push_back(title);
    }
    xmlFreeDoc(document);
    return int(titles.size());
}
