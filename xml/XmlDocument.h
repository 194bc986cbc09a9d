#pragma once

#include "core/HttpFetch.h"
#include "xml/XmlNode.h"

#include <QString>
#include <memory>

namespace Tovrel {

// A document loaded from an http(s) address or a file. Loading replaces the
// document; a failed load leaves it inactive. Nodes taken from an earlier
// document stay valid (see XmlNode). A document loaded is only read; one
// opened can be changed and saved.
class XmlDocument {
public:
    // fetchPolicy is how loading by address waits.
    explicit XmlDocument(FetchPolicy fetchPolicy = {}) : fetchPolicy_(fetchPolicy) {}
    // How the loads from now on fetch: the user may choose another proxy.
    void setFetchPolicy(const FetchPolicy &fetchPolicy) { fetchPolicy_ = fetchPolicy; }

    void Load(const QString &address);
    // Records the file name for Save() and loads the document from it, to
    // be changed.
    void Open(const QString &fileName);
    // Writes the document to the recorded file name, atomically: the old
    // file stays whole until the new one is complete.
    void Save();

    bool Active() const { return root_ || editable_; }
    XmlNode DocumentElement() const;

private:
    void load(const QString &address, bool toBeChanged);

    FetchPolicy fetchPolicy_;
    XmlNode root_;                     // of a document loaded
    std::shared_ptr<xmlDoc> editable_; // a document opened
    QString fileName_;
    QString loadError_;
};

} // namespace Tovrel
