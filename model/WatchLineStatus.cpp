/*
 * Words a watch line's status from the parts that apply, unread count before failure; the checking
 * flag adds nothing.
 */
#include "model/WatchLineStatus.h"

#include <QCoreApplication>
#include <QStringList>

namespace Tovrel {

namespace {

// Gives tr() its translation context, since WatchLineStatus is no QObject.
struct LineText {
    Q_DECLARE_TR_FUNCTIONS(Tovrel::WatchLine)
};

} // namespace

QString WatchLineStatus::description() const
{
    QStringList said;
    if (unread > 0)
        said << QStringLiteral("%1 篇未读").arg(unread);
    if (!failure.isEmpty()) {
        QString failed = QStringLiteral("上次检查失败：") + failure;
        if (retryAt.isValid())
            failed +=
                LineText::tr(", trying again after %1").arg(retryAt.toLocalTime().toString(QStringLiteral("HH:mm")));
        said << failed;
    }
    // With nothing unread and no failure this is empty; a single part gets no separator.
    return said.join(QStringLiteral("；"));
}

} // namespace Tovrel
