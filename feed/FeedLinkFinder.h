#pragma once

#include "core/HttpFetch.h"
#include "xml/ParseClock.h"

#include <QList>
#include <QString>
#include <QUrl>
#include <atomic>
#include <memory>

namespace Tovrel {

// A feed a web page names for itself.
struct FeedLink {
    QString title; // as the page gives it; may be empty
    QUrl url;      // resolved against the page's address and <base href>
    QString type;  // "application/rss+xml" or "application/atom+xml"

    friend bool operator==(const FeedLink &, const FeedLink &) = default;
};

// Finds the feeds a web page names in its <link rel="alternate"
// type="application/rss+xml|application/atom+xml" href=...> tags, as its
// bytes arrive, through libxml2's HTML parser: only start and end tags are
// looked at and no tree is built. The search stops, keeping what it found,
// after the first MiB of markup, 20000 elements, elements nested 256 deep
// or 64 feeds, since pages name their feeds near their start; a page that
// takes the parser longer than its time (ParseClock) is an Error of kind
// TooLarge. An interrupted search ends with an Error of kind Cancelled.
//
// Made on one thread, given the body on another, read on the first again
// once end() has returned; interrupt() may come from any thread.
class FeedLinkFinder : public BodySink {
public:
    explicit FeedLinkFinder(const QUrl &pageAddress);
    ~FeedLinkFinder() override;
    FeedLinkFinder(const FeedLinkFinder &) = delete;
    FeedLinkFinder &operator=(const FeedLinkFinder &) = delete;

    void begin(const QByteArray &charset) override;
    void take(QByteArrayView bytes) override;
    void end() override;
    void interrupt() override;

    // The feeds found, in the page's order, each address once.
    const QList<FeedLink> &links() const { return links_; }

private:
    struct Parse;
    friend struct FeedLinkFinderCallbacks;

    // Made once the first bytes tell whether the page names its charset;
    // given them.
    void startParser();
    void feedInSteps(QByteArrayView bytes);
    void feed(QByteArrayView bytes, bool last);
    void startElement(const char *name, const char **attributes);
    void endElement();
    void stop();

    QUrl base_;
    QByteArray charset_;
    QByteArray prefix_; // the first bytes, kept until the parser is made
    std::unique_ptr<Parse> parse_;
    ParseClock clock_;
    qint64 taken_ = 0;
    int elements_ = 0;
    int depth_ = 0;
    bool baseSeen_ = false;
    bool stopped_ = false;
    bool overTime_ = false;
    std::atomic<bool> interrupted_{false};
    QList<FeedLink> links_;
};

} // namespace Tovrel
