/*
 * Builds a synthetic RSS feed of any requested length in which everything about an entry is
 * computed from its index alone, so the same count gives the same bytes on every run. GenerateFeed
 * writes a fixed channel header, then joins title, link, body and date for each index. The body's
 * page colour comes from EntryColour, so code that knows an index can work out the colour its page
 * will show.
 */
#include "bench/FeedGenerator.h"

namespace Tovrel {

namespace {

const char *const kWeekdays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
const char *const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

QByteArray EntryLink(int index)
{
    return "http://user.qzone.qq.com/10001/blog/" + QByteArray::number(1200000000 + index);
}

// An entry body in the markup a blog editor produces: a page colour,
// paragraphs, an image, a little inline formatting; the index keeps every
// body distinct, its colour included.
QByteArray EntryBody(int index)
{
    const QByteArray n = QByteArray::number(index);
    return "<body bgcolor=#" + QByteArray::number(EntryColour(index), 16).rightJustified(6, '0') + "><p>今天是第" + n
        + "天。早上去公园散步，看见很多人在打太极拳，空气很新鲜。</p>"
          "<p>Day "
        + n
        + ": walked <b>5 km</b>, read two chapters &amp; cooked dinner.</p>"
          "<p><img src=\"http://b.qpic.cn/blog/"
        + n + ".jpg\" alt=\"照片\"/>下午去图书馆借书，晚上和朋友聊天，很开心。</p>";
}

QByteArray Escaped(const QByteArray &html)
{
    QByteArray text = html;
    // The ampersand must go first, or the ones brought in by &lt; and &gt; would be escaped again.
    // An &amp; already in the body becomes &amp;amp; and is restored by one round of XML parsing.
    return text.replace('&', "&amp;").replace('<', "&lt;").replace('>', "&gt;");
}

QByteArray PubDate(int index)
{
    // Days stop at 28, so they exist in every month, and a year spans 336 entries. Index 400 gives
    // day 9, month 2 (Mar), year 2006 and minute 40.
    const int day = index % 28 + 1;
    const int month = index / 28 % 12;
    const int year = 2005 + index / (28 * 12);
    return QByteArray(kWeekdays[index % 7]) + ", " + QByteArray::number(day).rightJustified(2, '0') + ' '
        + kMonths[month] + ' ' + QByteArray::number(year)
        + " 21:" + QByteArray::number(index % 60).rightJustified(2, '0') + ":00 +0800";
}

} // namespace

unsigned EntryColour(int index)
{
    // A multiplicative hash spreads neighbouring indexes over the colours;
    // each channel keeps away from black and white.
    const unsigned hash = unsigned(index) * 2654435761u;
    // The result lies between 32 and 223, so the colour always fills six hex digits.
    const auto channel = [hash](int shift) { return 32 + (hash >> shift & 0xFFu) % 192; };
    return channel(24) << 16 | channel(16) << 8 | channel(8);
}

QString EntryTitle(int index)
{
    return QStringLiteral("第%1篇日志：春天的公园 Spring walk").arg(index);
}

QByteArray GenerateFeed(int entries)
{
    QByteArray xml;
    // Widening before the multiplication keeps large counts from overflowing int; the reserve
    // spares repeated reallocation while appending.
    xml.reserve(qsizetype(entries) * 700 + 4096);
    xml += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<rss version=\"2.0\">\n"
           "<channel>\n"
           "  <title>小林的空间 Kobayashi's space</title>\n"
           "  <link>http://user.qzone.qq.com/10001</link>\n"
           "  <description>生活点滴 Notes from daily life</description>\n"
           "  <language>zh-cn</language>\n"
           "  <copyright>Copyright 2005-2026 10001</copyright>\n"
           "  <lastBuildDate>Sun, 01 Mar 2026 08:00:00 +0800</lastBuildDate>\n"
           "  <ttl>60</ttl>\n"
           "  <image><url>http://qlogo.example/10001.png</url><title>小林的空间</title>"
           "<link>http://user.qzone.qq.com/10001</link></image>\n";
    for (int i = 0; i < entries; ++i) {
        const QByteArray link = EntryLink(i);
        const QByteArray body = EntryBody(i);
        // Even entries carry the body as CDATA and odd ones as escaped text, so a reader has to
        // handle both forms. The CDATA form relies on the body never containing its end mark.
        xml += "<item>\n<title>" + EntryTitle(i).toUtf8() + "</title>\n<link>" + link + "</link>\n<description>"
            + (i % 2 == 0 ? "<![CDATA[" + body + "]]>" : Escaped(body)) + "</description>\n<pubDate>" + PubDate(i)
            + "</pubDate>\n<guid>" + link + "</guid>\n</item>\n";
    }
    xml += "</channel>\n</rss>\n";
    return xml;
}

} // namespace Tovrel
