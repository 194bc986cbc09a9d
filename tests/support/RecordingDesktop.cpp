#include "RecordingDesktop.h"

#include "app/ListBox.h"

#include <QtTest>

QStringList RecordingDesktop::errors() const
{
    QStringList texts;
    for (const Box &box : boxes)
        if (box.kind == QLatin1String("error"))
            texts << box.text;
    return texts;
}

QList<Tovrel::Error::Kind> RecordingDesktop::errorKinds() const
{
    QList<Tovrel::Error::Kind> kinds;
    for (const Tovrel::Error &error : errorsShown)
        kinds << error.kind();
    return kinds;
}

void ClickLine(Tovrel::LineListView *list, int row)
{
    const QModelIndex index = list->model()->index(row, 0);
    list->scrollTo(index);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
}
