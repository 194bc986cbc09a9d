/*
 * Joins the unread count and last failure into one text, empty with neither; checking is left out.
 */
#include "model/WatchLineStatus.h"

#include <QStringList>

namespace Tovrel {

QString WatchLineStatus::description() const
{
    QStringList said;
    if (unread > 0)
        said << QStringLiteral("%1 篇未读").arg(unread);
    if (!failure.isEmpty())
        said << QStringLiteral("上次检查失败：") + failure;
    return said.join(QStringLiteral("；"));
}

} // namespace Tovrel
