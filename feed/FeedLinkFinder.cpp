#include "feed/FeedLinkFinder.h"

#include "core/Error.h"
#include "feed/HtmlFragment.h"
#include "feed/HtmlLexer.h"

#include <QCoreApplication>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <iconv.h>

namespace Tovrel {

namespace {

struct FinderText {
    Q_DECLARE_TR_FUNCTIONS(Tovrel::FeedLinkFinder)
};

constexpr qsizetype kKeptBytes = 1024 * 1024;
constexpr qsizetype kMaxLinks = 64;
// Where a page names its charset, if it does (as browsers look for it).
constexpr qsizetype kCharsetBytes = 1024;

// The charset the page names in its first bytes: <meta charset=...> or
// the charset= of a <meta http-equiv> content.
QByteArray NamedCharset(QByteArrayView page)
{
    const QByteArray head = page.first(std::min(page.size(), kCharsetBytes)).toByteArray().toLower();
    const qsizetype at = head.indexOf("charset=");
    if (at < 0)
        return {};
    qsizetype start = at + 8;
    while (start < head.size() && (head[start] == '"' || head[start] == '\'' || head[start] == ' '))
        ++start;
    qsizetype end = start;
    while (end < head.size()
           && (std::isalnum(static_cast<unsigned char>(head[end])) || head[end] == '-' || head[end] == '_'
               || head[end] == ':' || head[end] == '.'))
        ++end;
    return head.sliced(start, end - start);
}

// bytes in charset as text; bytes that do not decode are each one U+FFFD.
// A charset iconv does not know reads as UTF-8.
QString Decoded(QByteArrayView bytes, const QByteArray &charset)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.sliced(3));
    const QByteArray from =
        bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF") ? QByteArray("UTF-16") : charset;
    const iconv_t converter = from.isEmpty() ? iconv_t(-1) : iconv_open("UTF-8", from.constData());
    if (converter == iconv_t(-1))
        return QString::fromUtf8(bytes);
    QByteArray utf8(bytes.size() * 4 + 16, Qt::Uninitialized);
    char *in = const_cast<char *>(bytes.data());
    size_t inLeft = size_t(bytes.size());
    char *out = utf8.data();
    size_t outLeft = size_t(utf8.size());
    while (inLeft > 0) {
        if (iconv(converter, &in, &inLeft, &out, &outLeft) != size_t(-1))
            break;
        if (errno != EILSEQ && errno != EINVAL)
            break; // no room left, which four bytes a byte make impossible
        ++in;      // the byte that does not decode
        --inLeft;
        if (outLeft < 3)
            break;
        std::memcpy(out, "\xEF\xBF\xBD", 3);
        out += 3;
        outLeft -= 3;
    }
    iconv_close(converter);
    utf8.truncate(out - utf8.data());
    return QString::fromUtf8(utf8);
}

// A start tag's attribute value, references read; none when it lacks it.
QString Value(const HtmlLexer::Token &tag, QLatin1String name)
{
    for (const HtmlLexer::Attribute &attribute : tag.attributes) {
        if (attribute.name.compare(name, Qt::CaseInsensitive) == 0)
            return WithReferencesRead(attribute.value).trimmed();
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

} // namespace

FeedLinkFinder::FeedLinkFinder(const QUrl &pageAddress) : page_(pageAddress)
{
}

void FeedLinkFinder::begin(const QByteArray &charset)
{
    charset_ = charset;
}

void FeedLinkFinder::interrupt()
{
    interrupted_.store(true, std::memory_order_relaxed);
}

void FeedLinkFinder::throwIfInterrupted() const
{
    if (interrupted_.load(std::memory_order_relaxed))
        throw Error(Error::Kind::Cancelled, FinderText::tr("Searching the page for feeds was stopped."),
                    page_.toDisplayString());
}

void FeedLinkFinder::take(QByteArrayView bytes)
{
    throwIfInterrupted();
    kept_.append(bytes.first(std::min(bytes.size(), kKeptBytes - kept_.size())));
}

void FeedLinkFinder::end()
{
    throwIfInterrupted();
    QByteArray charset = (!charset_.isEmpty() ? charset_ : NamedCharset(kept_)).toLower();
    // Pages that say GB2312 or GBK are written in their superset, as
    // browsers read them.
    if (charset == "gb2312" || charset == "gbk" || charset == "x-gbk")
        charset = "gb18030";
    search(Decoded(std::exchange(kept_, {}), charset.isEmpty() ? QByteArray("utf-8") : charset));
}

void FeedLinkFinder::search(QStringView html)
{
    QUrl base = page_;
    bool baseSeen = false;
    HtmlLexer lexer(html);
    HtmlLexer::Token token;
    while (links_.size() < kMaxLinks && lexer.next(token)) {
        if (token.kind != HtmlLexer::Token::Kind::StartTag)
            continue;
        // Only the first <base> counts, as in a browser.
        if (IsTag(token.text, QLatin1String("base")) && !baseSeen) {
            const QString href = Value(token, QLatin1String("href"));
            if (!href.isEmpty()) {
                baseSeen = true;
                base = page_.resolved(QUrl(href));
            }
            continue;
        }
        if (!IsTag(token.text, QLatin1String("link")) || !IsAlternate(Value(token, QLatin1String("rel"))))
            continue;
        const QString type = FeedType(Value(token, QLatin1String("type")));
        const QString href = Value(token, QLatin1String("href"));
        if (type.isEmpty() || href.isEmpty())
            continue;
        const QUrl url = base.resolved(QUrl(href));
        if (!url.isValid() || url.isRelative())
            continue;
        const bool known =
            std::any_of(links_.cbegin(), links_.cend(), [&](const FeedLink &link) { return link.url == url; });
        if (!known)
            links_.append({Value(token, QLatin1String("title")), url, type});
    }
}

} // namespace Tovrel
