#include "feed/FeedEntries.h"

#include "core/Error.h"

#include <QCoreApplication>
#include <algorithm>
#include <optional>

namespace Tovrel {

namespace {

struct FeedText {
    Q_DECLARE_TR_FUNCTIONS(Tovrel::FeedEntries)
};

// The text of a child that is plain text; empty otherwise.
QString PlainChildText(const XmlNode &item, QLatin1String name)
{
    try {
        return ChildText(item, name);
    } catch (const Error &) {
        return {};
    }
}

// The fields of the entries read, in turn, into the blog record. Only the
// titles are converted as the reading goes; the other fields of the entry
// read last are converted when it ends, whether at the last entry or at one
// whose field fails: the record then holds what it would have held had
// every field been converted when it was read.
class BlogFields {
public:
    enum Field { Link, Description, PubDate };

    explicit BlogFields(Tblog_class *blog) : blog_(blog) {}
    BlogFields(const BlogFields &) = delete;
    BlogFields &operator=(const BlogFields &) = delete;
    ~BlogFields()
    {
        if (!blog_)
            return;
        writeInto(blog_->link, kept_[Link]);
        writeInto(blog_->description, kept_[Description]);
        writeInto(blog_->pubDate, kept_[PubDate]);
    }

    void title(const QString &title)
    {
        if (blog_)
            blog_->title = title;
    }
    // Checks a field of item to be plain text; the record now holds it.
    // Whether the field has a text.
    bool read(Field field, const XmlNode &item)
    {
        static const QLatin1String kNames[] = {QLatin1String("link"), QLatin1String("description"),
                                               QLatin1String("pubDate")};
        const XmlNode text = ChildTextNode(item, kNames[field]);
        if (blog_)
            kept_[field] = text;
        return bool(text);
    }

private:
    static void writeInto(QString &field, const std::optional<XmlNode> &text)
    {
        if (text)
            field = *text ? text->Text() : QString();
    }

    Tblog_class *blog_;
    std::optional<XmlNode> kept_[3];
};

} // namespace

QString EntryKey(const XmlNode &item)
{
    if (QString guid = PlainChildText(item, QLatin1String("guid")); !guid.isEmpty())
        return guid;
    if (QString link = PlainChildText(item, QLatin1String("link")); !link.isEmpty())
        return link;
    // Unit separators keep "ab"+"c" and "a"+"bc" apart.
    return PlainChildText(item, QLatin1String("title")) + QChar(0x1F) + PlainChildText(item, QLatin1String("pubDate"));
}

QStringList FeedEntries::titles() const
{
    QStringList titles;
    titles.reserve(entries.size());
    for (const FeedEntry &entry : entries)
        titles.append(entry.title);
    return titles;
}

QString FeedEntry::link() const
{
    return ChildText(item, QLatin1String("link"));
}

QString FeedEntry::description() const
{
    return ChildText(item, QLatin1String("description"));
}

QString FeedEntry::pubDate() const
{
    return ChildText(item, QLatin1String("pubDate"));
}

FeedEntries ReadEntriesFrom(const XmlNode &first, Tblog_class *blog)
{
    FeedEntries read;
    read.root = FeedEntries::Root::Rss;
    qsizetype count = 0;
    for (XmlNode item = first; item && count <= kMaxFeedEntries; item = item.NextSibling())
        ++count;
    read.entries.reserve(std::min(count, kMaxFeedEntries));
    BlogFields fields(blog);
    try {
        for (XmlNode item = first; item; item = item.NextSibling()) {
            if (read.entries.size() == kMaxFeedEntries)
                throw Error(
                    Error::Kind::TooLarge,
                    FeedText::tr("The feed has more than %1 entries; the first %1 are listed").arg(kMaxFeedEntries));
            FeedEntry entry;
            entry.item = item;
            entry.title = ChildText(item, QLatin1String("title"));
            fields.title(entry.title);
            fields.read(BlogFields::Link, item);
            entry.hasDescription = fields.read(BlogFields::Description, item);
            fields.read(BlogFields::PubDate, item);
            entry.key = EntryKey(item);
            read.entries.append(std::move(entry));
        }
    } catch (...) {
        read.failure = std::current_exception();
    }
    return read;
}

bool IsPermissionDenied(const XmlNode &root)
{
    for (XmlNode child = root.FirstChild(); child; child = child.NextSibling())
        if (child.IsElement())
            return false;
    try {
        return root.Text() == kPermissionDenied;
    } catch (const Error &) {
        return false; // what is no plain text is no refusal
    }
}

FeedEntries ReadFeedEntries(const XmlNode &root)
{
    FeedEntries read;
    try {
        if (root.NodeName() != QLatin1String("rss")) {
            read.root = IsPermissionDenied(root) ? FeedEntries::Root::PermissionDenied : FeedEntries::Root::Other;
            return read;
        }
        const XmlNode channel = root.FirstChild();
        if (!channel) {
            read.root = FeedEntries::Root::Rss;
            return read;
        }
        read = ReadEntriesFrom(FindChild(channel, QLatin1String("item")));
        read.title = PlainChildText(channel, QLatin1String("title"));
    } catch (...) {
        read.failure = std::current_exception();
    }
    return read;
}

} // namespace Tovrel
