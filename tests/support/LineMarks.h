#pragma once

#include <QList>
#include <QStringList>

class QAbstractItemView;

namespace Tovrel {

// Which lines of a list are drawn bold.
QList<bool> BoldLines(const QAbstractItemView *list);

// What a screen reader says of each line beside its text, as the list's
// accessibility tree tells it.
QStringList Descriptions(QAbstractItemView *list);

} // namespace Tovrel
