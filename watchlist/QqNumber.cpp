/*
 * Builds a cleaned copy of the text and judges only that copy, so blanks don't count towards the
 * length.
 */
#include "watchlist/QqNumber.h"

namespace Tovrel {

std::optional<QString> QqNumber(const QString &written)
{
    QString number;
    for (const QChar c : written) {
        if (c.isSpace())
            continue;
        // Full-width digits, as an input method types them.
        if (c.unicode() >= u'０' && c.unicode() <= u'９')
            number += QChar(u'0' + (c.unicode() - u'０'));
        else
            number += c;
    }
    // Size is tested first because front() needs a non-empty string.
    if (number.size() < 5 || number.size() > 11 || number.front() == QLatin1Char('0'))
        return std::nullopt;
    // Digits of other scripts were copied unchanged and fail here.
    for (const QChar c : number)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    return number;
}

} // namespace Tovrel
