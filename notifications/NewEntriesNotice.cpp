#include "notifications/NewEntriesNotice.h"

#include <algorithm>

namespace Tovrel {

namespace {

const QString kMore = QStringLiteral("…");

bool BreaksTheLine(QChar c)
{
    switch (c.category()) {
    case QChar::Other_Control:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph: return true;
    default: return false;
    }
}

QString OneLine(const QString &text)
{
    QString line = text;
    std::replace_if(line.begin(), line.end(), BreaksTheLine, QChar(u' '));
    line = line.simplified();
    if (line.size() <= kNoticeLineLength)
        return line;
    qsizetype cut = kNoticeLineLength - kMore.size();
    if (line.at(cut - 1).isHighSurrogate())
        --cut;
    return line.left(cut) + kMore;
}

QString Summary(const QList<NewEntries> &users)
{
    if (users.size() == 1)
        return OneLine(users.front().name) + QStringLiteral(" 发表了新日志");
    return QString::number(users.size()) + QStringLiteral(" 位关注的用户发表了新日志");
}

// Round by round, each user's next title, so that with several users the
// lines show as many of them as fit.
QString Body(const QList<NewEntries> &users)
{
    qsizetype titles = 0;
    qsizetype rounds = 0;
    for (const NewEntries &user : users) {
        titles += user.titles.size();
        rounds = std::max(rounds, user.titles.size());
    }
    QStringList lines;
    for (qsizetype round = 0; round < rounds && lines.size() < kNoticeTitleLines; ++round) {
        for (const NewEntries &user : users) {
            if (round < user.titles.size() && lines.size() < kNoticeTitleLines)
                lines << OneLine(user.titles.at(round));
        }
    }
    if (titles > lines.size())
        lines << kMore;
    return lines.join(QLatin1Char('\n'));
}

} // namespace

Notice NewEntriesNotice(const QList<NewEntries> &users)
{
    if (users.isEmpty())
        return {};
    return {Summary(users), Body(users)};
}

} // namespace Tovrel
