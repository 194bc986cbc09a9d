#include "LineMarks.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QFont>

namespace Tovrel {

QList<bool> BoldLines(const QAbstractItemView *list)
{
    QList<bool> bold;
    for (int row = 0; row < list->model()->rowCount(); ++row)
        bold << list->model()->index(row, 0).data(Qt::FontRole).value<QFont>().bold();
    return bold;
}

QStringList Descriptions(QAbstractItemView *list)
{
    QStringList said;
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(list);
    for (int child = 0; accessible && child < accessible->childCount(); ++child) {
        QAccessibleInterface *line = accessible->child(child);
        if (line && line->role() == QAccessible::ListItem)
            said << line->text(QAccessible::Description);
    }
    return said;
}

} // namespace Tovrel
