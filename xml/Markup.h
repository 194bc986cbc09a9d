#pragma once

#include "xml/CompactTree.h"

#include <QByteArray>
#include <libxml/tree.h>

namespace Tovrel {

// What an element holds, written as markup in UTF-8 (XmlNode::InnerXml).
QByteArray CompactInnerXml(const CompactTree &tree, CompactTree::Index element);
QByteArray Libxml2InnerXml(xmlNodePtr element);

} // namespace Tovrel
