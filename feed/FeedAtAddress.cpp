#include "feed/FeedAtAddress.h"

#include "feed/BodyKind.h"
#include "feed/ListedFeed.h"
#include "xml/XmlParse.h"

#include <QUrl>
#include <memory>
#include <mutex>

namespace Tovrel {

namespace {

// How much of a body is looked at before it is known to be a page or a
// document: a page shows its <html> or <!DOCTYPE html> within it.
constexpr qsizetype kSniffBytes = 4096;

// Hands the body to a feed's parser or to a page's feed finder, whichever
// its first bytes call for; they are held back until then.
class FeedOrPage : public BodySink {
public:
    explicit FeedOrPage(const QString &address) : address_(address) {}

    void begin(const QByteArray &charset) override { charset_ = charset; }
    void take(QByteArrayView bytes) override
    {
        if (chosen_) {
            chosen_->take(bytes);
            return;
        }
        held_.append(bytes);
        if (held_.size() >= kSniffBytes)
            choose();
    }
    void end() override
    {
        if (!chosen_)
            choose();
        chosen_->end();
    }
    void interrupt() override
    {
        // From any thread: the sink chosen is made under the lock, and a
        // request that comes before it is passed on once it is.
        const std::lock_guard lock(mutex_);
        interrupted_ = true;
        if (chosen_)
            chosen_->interrupt();
    }

    XmlNode feed() const { return parser_ ? parser_->documentElement() : XmlNode(); }
    QList<FeedLink> links() const { return finder_ ? finder_->links() : QList<FeedLink>(); }

private:
    void choose()
    {
        {
            const std::lock_guard lock(mutex_);
            if (IsHtmlPage({}, held_)) {
                finder_ = std::make_unique<FeedLinkFinder>(QUrl(address_));
                chosen_ = finder_.get();
            } else {
                parser_ = std::make_unique<DocumentParser>(address_);
                chosen_ = parser_.get();
            }
            if (interrupted_)
                chosen_->interrupt();
        }
        chosen_->begin(charset_);
        chosen_->take(held_);
        held_.clear();
    }

    QString address_;
    QByteArray charset_;
    QByteArray held_;
    std::mutex mutex_;
    bool interrupted_ = false;
    std::unique_ptr<DocumentParser> parser_;
    std::unique_ptr<FeedLinkFinder> finder_;
    BodySink *chosen_ = nullptr;
};

} // namespace

FeedAtAddress FetchFeedAtAddress(const QString &address, const FetchPolicy &policy)
{
    FeedOrPage body(address);
    HttpGet(address, policy, body);
    const XmlNode root = body.feed();
    if (root)
        return {AsListedFeed(root, QUrl(address)), {}};
    return {XmlNode(), body.links()};
}

} // namespace Tovrel
