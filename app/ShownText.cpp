#include "app/ShownText.h"

#include <QTextDocument>

namespace Tovrel {

namespace {

// A cut that does not split a surrogate pair.
qsizetype Whole(const QString &text, qsizetype at)
{
    return at > 0 && at < text.size() && text.at(at).isLowSurrogate() ? at - 1 : at;
}

} // namespace

QString ShownText(const QString &text)
{
    if (text.size() <= kMaxShownCharacters)
        return text;
    // The end stays in sight too: a watch line ends with its number.
    const qsizetype tail = 100;
    const qsizetype headEnd = Whole(text, kMaxShownCharacters - tail);
    const qsizetype tailStart = Whole(text, text.size() - tail);
    return text.left(headEnd) + QChar(0x2026) + text.mid(tailStart);
}

QString ToolTipText(const QString &text)
{
    return text.isEmpty() ? QString() : Qt::convertFromPlainText(ShownText(text), Qt::WhiteSpaceNormal);
}

} // namespace Tovrel
