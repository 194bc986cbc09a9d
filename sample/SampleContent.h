#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <optional>

// The sample service's documents, compiled into it under content/. Every
// "@SERVICE@" in them becomes the service's own address, so that pages and
// feeds link back to it. A document whose XML declaration names GB2312 is
// kept in UTF-8 in the source tree and sent in GB2312.
class SampleContent {
public:
    struct Document {
        QByteArray contentType;
        QByteArray body;
    };

    // Throws std::runtime_error when a document cannot be sent as it says
    // (a character GB2312 lacks in a GB2312 document).
    explicit SampleContent(const QString &address);

    // A document by its name under content/, such as "site/index.html".
    std::optional<Document> find(const QString &name) const;
    // The full version of entry n (counted from 1) of the feed document
    // named feedName, as a web page.
    std::optional<Document> entryPage(const QString &feedName, int n) const;

private:
    QHash<QString, Document> documents_;
    QHash<QString, QString> texts_; // the text of every document
};
