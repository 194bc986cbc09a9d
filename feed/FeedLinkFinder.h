#pragma once

#include "core/HttpFetch.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>
#include <atomic>

namespace Tovrel {

// A feed a web page names for itself.
struct FeedLink {
    QString title; // as the page gives it; may be empty
    QUrl url;      // resolved against the page's address and <base href>
    QString type;  // "application/rss+xml" or "application/atom+xml"

    friend bool operator==(const FeedLink &, const FeedLink &) = default;
};

// Finds the feeds a web page names in its <link rel="alternate"
// type="application/rss+xml|application/atom+xml" href=...> tags. The
// page's first MiB is kept as it arrives (pages name their feeds near their
// start; the rest is not kept), then read in the charset the server names,
// else the one the page names in its first KiB, else UTF-8, and searched in
// one pass of HtmlLexer, whose work grows with the text whatever it holds:
// no tree is built, and no tag, however many attributes it has, costs more
// than its length. At most 64 feeds are kept. An interrupted search ends
// with an Error of kind Cancelled.
//
// Made on one thread, given the body on another, read on the first again
// once end() has returned; interrupt() may come from any thread.
class FeedLinkFinder : public BodySink {
public:
    explicit FeedLinkFinder(const QUrl &pageAddress);

    void begin(const QByteArray &charset) override;
    void take(QByteArrayView bytes) override;
    void end() override;
    void interrupt() override;

    // The feeds found, in the page's order, each address once.
    const QList<FeedLink> &links() const { return links_; }

private:
    void throwIfInterrupted() const;
    void search(QStringView html);

    QUrl page_;
    QByteArray charset_;
    QByteArray kept_; // the page's first bytes
    std::atomic<bool> interrupted_{false};
    QList<FeedLink> links_;
};

} // namespace Tovrel
