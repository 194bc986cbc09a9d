#pragma once

#include "xml/XmlNode.h"

#include <QList>
#include <QString>
#include <memory>
#include <vector>

namespace Tovrel {

class TreeBuilder;

// Builds a document of the program's own in code, element by element: for
// a feed read in one shape and given to the listing in another. What it
// builds reads as the same markup parsed would: text of white space alone
// is dropped, and CDATA sections with only such text between them are one.
// Namespaces are declared where they are first used. A call out of order
// (an end with no element open, a document left open) is an Internal
// error.
class XmlBuilder {
public:
    struct Attribute {
        QString name;         // "local" or, in a namespace, "prefix:local"
        QString namespaceURI; // empty: none
        QString value;
    };

    XmlBuilder();
    ~XmlBuilder();
    XmlBuilder(const XmlBuilder &) = delete;
    XmlBuilder &operator=(const XmlBuilder &) = delete;

    // name is "local" or "prefix:local"; namespaceURI empty for none.
    void startElement(const QString &name, const QString &namespaceURI = {}, const QList<Attribute> &attributes = {});
    void endElement();
    void addText(const QString &text);
    void addCdata(const QString &text);
    // The document's root element, once every element has ended; the
    // builder is spent.
    XmlNode finish();

private:
    struct Declared {
        QByteArray prefix;
        QByteArray uri;
        size_t depth;
    };

    // Declares prefix for uri on the element being started, unless an
    // element around it already did.
    void declare(const QByteArray &prefix, const QByteArray &uri, std::vector<Declared> &added);

    std::unique_ptr<TreeBuilder> builder_;
    std::vector<Declared> declared_;
    size_t depth_ = 0;
    bool rootEnded_ = false;
};

} // namespace Tovrel
