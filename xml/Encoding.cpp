#include "xml/Encoding.h"

#include <QRegularExpression>
#include <QString>

namespace Tovrel {

namespace {

// A byte order mark names the encoding whatever the declaration says (XML
// 1.0, Appendix F). The UTF-32 little-endian mark begins with the UTF-16
// one, so it is looked for first.
Encoding MarkedEncoding(const QByteArray &bytes)
{
    static const struct {
        QByteArrayView mark;
        const char *name;
    } kMarks[] = {{QByteArrayView("\x00\x00\xFE\xFF", 4), "UTF-32BE"},
                  {QByteArrayView("\xFF\xFE\x00\x00", 4), "UTF-32LE"},
                  {QByteArrayView("\xEF\xBB\xBF", 3), "UTF-8"},
                  {QByteArrayView("\xFE\xFF", 2), "UTF-16BE"},
                  {QByteArrayView("\xFF\xFE", 2), "UTF-16LE"}};
    for (const auto &[mark, name] : kMarks)
        if (bytes.startsWith(mark))
            return {name, mark.size()};
    return {};
}

// Without a mark, UTF-16 and UTF-32 show themselves by the zero bytes of the
// first character, "<" or white space (Appendix F): no other encoding a
// document may be in has a zero byte there. A label that only says "UTF-16"
// cannot tell the byte order; the bytes can.
QByteArray WideEncoding(const QByteArray &bytes)
{
    if (bytes.size() < 4)
        return {};
    const auto zero = [&bytes](int at) { return bytes.at(at) == '\0'; };
    if (zero(0) && zero(1) && zero(2) && !zero(3))
        return "UTF-32BE";
    if (!zero(0) && zero(1) && zero(2) && zero(3))
        return "UTF-32LE";
    if (zero(0) && !zero(1))
        return "UTF-16BE";
    if (!zero(0) && zero(1))
        return "UTF-16LE";
    return {};
}

QByteArray DeclaredEncoding(const QByteArray &bytes)
{
    static const QRegularExpression kDeclaration(
        QStringLiteral(R"(^<\?xml[^>]*?\sencoding\s*=\s*["']([A-Za-z0-9._:-]+)["'])"));
    const auto match = kDeclaration.match(QString::fromLatin1(bytes.left(200)));
    return match.hasMatch() ? match.captured(1).toLatin1() : QByteArray();
}

// Feeds labelled GB2312 or GBK often hold characters only GBK has; GB18030
// is the superset of both and decodes them all.
QByteArray Widened(const QByteArray &label)
{
    const QByteArray lower = label.toLower();
    if (lower == "gb2312" || lower == "gbk" || lower == "x-gbk" || lower == "cp936")
        return "GB18030";
    return label;
}

} // namespace

Encoding ChosenEncoding(const QByteArray &bytes, const QByteArray &transportCharset)
{
    if (const Encoding marked = MarkedEncoding(bytes); !marked.name.isEmpty())
        return marked;
    if (const QByteArray wide = WideEncoding(bytes); !wide.isEmpty())
        return {wide};
    const QByteArray declared = DeclaredEncoding(bytes);
    if (!declared.isEmpty())
        return {Widened(declared) == declared ? QByteArray() : Widened(declared)};
    if (!transportCharset.isEmpty())
        return {Widened(transportCharset)};
    return {};
}

} // namespace Tovrel
