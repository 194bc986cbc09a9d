#include "notifications/NewEntriesNotice.h"

#include <QDateTime>
#include <QStringList>
#include <algorithm>

namespace Tovrel {

namespace {

const QString kMore = QStringLiteral("…");
// Between a user's name and a title, as Chinese text sets them apart.
const QString kAfterName = QStringLiteral("：");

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

// A user of the notice, with the name as it shows and when the user last
// published.
struct Poster {
    const NewEntries *user = nullptr;
    QString name;
    QDateTime newest; // invalid: no date could be read
};

QDateTime Newest(const QList<NewEntry> &entries)
{
    QDateTime newest;
    for (const NewEntry &entry : entries) {
        const QDateTime published = QDateTime::fromString(entry.pubDate.trimmed(), Qt::RFC2822Date);
        if (published.isValid() && (!newest.isValid() || published > newest))
            newest = published;
    }
    return newest;
}

QList<Poster> NewestFirst(const QList<NewEntries> &users)
{
    QList<Poster> posters;
    posters.reserve(users.size());
    // Later in the check's order first, so that the stable sort keeps it
    // ahead of a user equally new.
    for (auto user = users.crbegin(); user != users.crend(); ++user)
        posters.append({&*user, OneLine(user->name), Newest(user->entries)});
    std::stable_sort(posters.begin(), posters.end(), [](const Poster &a, const Poster &b) {
        return a.newest.isValid() && (!b.newest.isValid() || a.newest > b.newest);
    });
    return posters;
}

QString Summary(const QList<Poster> &posters)
{
    if (posters.size() == 1)
        return posters.front().name + QStringLiteral(" 发表了新日志");
    return QString::number(posters.size()) + QStringLiteral(" 位关注的用户发表了新日志");
}

// Round by round, each user's next title, so that with several users the
// lines show as many of them as fit; whose each is, the summary says of one
// user, the line of several.
QString Body(const QList<Poster> &posters)
{
    qsizetype titles = 0;
    qsizetype rounds = 0;
    for (const Poster &poster : posters) {
        titles += poster.user->entries.size();
        rounds = std::max(rounds, poster.user->entries.size());
    }
    QStringList lines;
    for (qsizetype round = 0; round < rounds && lines.size() < kNoticeTitleLines; ++round) {
        for (const Poster &poster : posters) {
            const QList<NewEntry> &entries = poster.user->entries;
            if (round >= entries.size() || lines.size() >= kNoticeTitleLines)
                continue;
            const QString title = OneLine(entries.at(round).title);
            lines << (posters.size() == 1 ? title : poster.name + kAfterName + title);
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
    const QList<Poster> posters = NewestFirst(users);
    Notice notice{Summary(posters), Body(posters), {}};
    for (const Poster &poster : posters.first(std::min<qsizetype>(posters.size(), kNoticeUsersOffered)))
        notice.users.append({poster.name, poster.user->feed});
    return notice;
}

} // namespace Tovrel
