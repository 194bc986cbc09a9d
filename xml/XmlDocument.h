#pragma once

#include "core/HttpFetch.h"
#include "xml/XmlNode.h"

#include <QString>
#include <memory>

namespace Tovrel {

// A document loaded from an http(s) address or a file. Loading replaces the
// document; a failed load leaves it inactive. Nodes taken from an earlier
// document stay valid (see XmlNode).
class XmlDocument {
public:
    // fetchPolicy is how loading by address waits.
    explicit XmlDocument(FetchPolicy fetchPolicy = {}) : fetchPolicy_(fetchPolicy) {}

    void Load(const QString &address);
    // Records the file name for Save() and loads the document from it.
    void Open(const QString &fileName);
    // Writes the document to the recorded file name, atomically: the old
    // file stays whole until the new one is complete.
    void Save();

    bool Active() const { return document_ != nullptr; }
    XmlNode DocumentElement() const;

private:
    FetchPolicy fetchPolicy_;
    std::shared_ptr<xmlDoc> document_;
    QString fileName_;
    QString loadError_;
};

} // namespace Tovrel
