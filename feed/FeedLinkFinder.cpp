#include "feed/FeedLinkFinder.h"

#include "core/Error.h"

#include <QCoreApplication>
#include <libxml/HTMLparser.h>
#include <libxml/parserInternals.h>

namespace Tovrel {

namespace {

struct FinderText {
    Q_DECLARE_TR_FUNCTIONS(Tovrel::FeedLinkFinder)
};

constexpr qint64 kMaxMarkupBytes = 1024 * 1024;
constexpr int kMaxElements = 20000;
constexpr int kMaxDepth = 256;
constexpr qsizetype kMaxLinks = 64;
// The parser is given at most this much at a time, so that the clock is
// looked at between steps.
constexpr qsizetype kStepBytes = 16 * 1024;
// Where a page names its charset, if it does (as browsers look for it).
constexpr qsizetype kPrefixBytes = 1024;

bool Is(const char *name, const char *wanted)
{
    return xmlStrcasecmp(reinterpret_cast<const xmlChar *>(name), reinterpret_cast<const xmlChar *>(wanted)) == 0;
}

QString Value(const char **attributes, const char *name)
{
    for (const char **at = attributes; at && at[0]; at += 2) {
        if (Is(at[0], name))
            return at[1] ? QString::fromUtf8(at[1]).trimmed() : QString();
    }
    return {};
}

// Whether rel, a list of words, holds "alternate".
bool IsAlternate(const QString &rel)
{
    return rel.simplified().split(u' ').contains(QLatin1String("alternate"), Qt::CaseInsensitive);
}

QString FeedType(const QString &type)
{
    const QString mediaType = type.section(u';', 0, 0).trimmed().toLower();
    if (mediaType == QLatin1String("application/rss+xml") || mediaType == QLatin1String("application/atom+xml"))
        return mediaType;
    return {};
}

void Ignore(void *, xmlErrorPtr)
{
}

Error Stopped(const QUrl &page)
{
    return Error(Error::Kind::Cancelled, FinderText::tr("Searching the page for feeds was stopped."),
                 page.toDisplayString());
}

// Bytes that do not decode are reported outside the parser's context:
// while the page is parsed they are dropped with its other errors.
class QuietErrors {
public:
    QuietErrors() : previous_(xmlStructuredError), previousContext_(xmlStructuredErrorContext)
    {
        xmlSetStructuredErrorFunc(nullptr, Ignore);
    }
    ~QuietErrors() { xmlSetStructuredErrorFunc(previousContext_, previous_); }
    QuietErrors(const QuietErrors &) = delete;
    QuietErrors &operator=(const QuietErrors &) = delete;

private:
    xmlStructuredErrorFunc previous_;
    void *previousContext_;
};

} // namespace

struct FeedLinkFinderCallbacks {
    static void startElement(void *finder, const xmlChar *name, const xmlChar **attributes)
    {
        static_cast<FeedLinkFinder *>(finder)->startElement(reinterpret_cast<const char *>(name),
                                                            reinterpret_cast<const char **>(attributes));
    }
    static void endElement(void *finder, const xmlChar *) { static_cast<FeedLinkFinder *>(finder)->endElement(); }
};

struct FeedLinkFinder::Parse {
    htmlParserCtxtPtr context = nullptr;
    ~Parse() { htmlFreeParserCtxt(context); }
};

FeedLinkFinder::FeedLinkFinder(const QUrl &pageAddress) : base_(pageAddress)
{
}

FeedLinkFinder::~FeedLinkFinder() = default;

void FeedLinkFinder::begin(const QByteArray &charset)
{
    charset_ = charset;
}

void FeedLinkFinder::interrupt()
{
    interrupted_.store(true, std::memory_order_relaxed);
}

void FeedLinkFinder::take(QByteArrayView bytes)
{
    const ParseClock::Running running(clock_);
    if (interrupted_.load(std::memory_order_relaxed))
        throw Stopped(base_);
    if (parse_)
        return feedInSteps(bytes);
    prefix_.append(bytes);
    if (prefix_.size() >= kPrefixBytes)
        startParser();
}

void FeedLinkFinder::end()
{
    const ParseClock::Running running(clock_);
    if (!parse_)
        startParser();
    feed({}, true);
    parse_.reset();
}

void FeedLinkFinder::feedInSteps(QByteArrayView bytes)
{
    for (qsizetype at = 0; at < bytes.size() && !stopped_; at += kStepBytes)
        feed(bytes.sliced(at, std::min(kStepBytes, bytes.size() - at)), false);
}

void FeedLinkFinder::startParser()
{
    const QByteArray prefix = std::exchange(prefix_, {});
    htmlSAXHandler sax{};
    sax.initialized = XML_SAX2_MAGIC; // errors go to serror, which drops them
    sax.serror = Ignore;
    sax.startElement = FeedLinkFinderCallbacks::startElement;
    sax.endElement = FeedLinkFinderCallbacks::endElement;
    parse_ = std::make_unique<Parse>();
    parse_->context = htmlCreatePushParserCtxt(&sax, this, nullptr, 0, nullptr, XML_CHAR_ENCODING_NONE);
    if (!parse_->context)
        throw std::bad_alloc();
    htmlCtxtUseOptions(parse_->context, HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING);
    // The server's charset first, then the page's own; a page that names
    // none is read as UTF-8, as pages are written today, rather than as
    // libxml2's Latin-1.
    const bool namesCharset = prefix.toLower().contains("charset");
    const QByteArray charset = !charset_.isEmpty() ? charset_ : namesCharset ? QByteArray() : QByteArray("UTF-8");
    if (!charset.isEmpty()) {
        if (const xmlCharEncodingHandlerPtr handler = xmlFindCharEncodingHandler(charset.constData()))
            xmlSwitchToEncoding(parse_->context, handler);
    }
    feedInSteps(prefix);
}

void FeedLinkFinder::feed(QByteArrayView bytes, bool last)
{
    if (interrupted_.load(std::memory_order_relaxed))
        throw Stopped(base_);
    if (stopped_)
        return;
    bytes = bytes.first(std::min(bytes.size(), kMaxMarkupBytes - taken_));
    taken_ += bytes.size();
    const QuietErrors quiet;
    const bool ending = last || taken_ >= kMaxMarkupBytes;
    htmlParseChunk(parse_->context, bytes.data(), int(bytes.size()), ending);
    if (overTime_ || clock_.over(taken_))
        throw Error(
            Error::Kind::TooLarge,
            FinderText::tr("%1: the page took too long to read for the feeds it names.").arg(base_.toDisplayString()),
            base_.toDisplayString());
    if (ending)
        stopped_ = true;
}

void FeedLinkFinder::stop()
{
    stopped_ = true;
    xmlStopParser(parse_->context);
}

void FeedLinkFinder::startElement(const char *name, const char **attributes)
{
    if (stopped_)
        return;
    if (++elements_ > kMaxElements || ++depth_ > kMaxDepth)
        return stop();
    if (clock_.over(taken_)) {
        overTime_ = true;
        return stop();
    }
    // Only the first <base> counts, as in a browser.
    if (Is(name, "base") && !baseSeen_) {
        const QString href = Value(attributes, "href");
        if (!href.isEmpty()) {
            baseSeen_ = true;
            base_ = base_.resolved(QUrl(href));
        }
        return;
    }
    if (!Is(name, "link") || !IsAlternate(Value(attributes, "rel")))
        return;
    const QString type = FeedType(Value(attributes, "type"));
    const QString href = Value(attributes, "href");
    if (type.isEmpty() || href.isEmpty())
        return;
    const QUrl url = base_.resolved(QUrl(href));
    if (!url.isValid())
        return;
    for (const FeedLink &link : std::as_const(links_)) {
        if (link.url == url)
            return;
    }
    links_.append({Value(attributes, "title"), url, type});
    if (links_.size() >= kMaxLinks)
        stop();
}

void FeedLinkFinder::endElement()
{
    --depth_;
}

} // namespace Tovrel
