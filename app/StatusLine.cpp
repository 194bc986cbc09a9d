#include "app/StatusLine.h"

#include <QAccessible>

namespace Tovrel {

StatusLine::StatusLine(QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
}

void StatusLine::setStatus(const QString &text)
{
    // A new text tells screen readers of itself.
    setText(text);
}

void StatusLine::tell(const QString &text)
{
    if (text != this->text()) {
        setText(text);
        return;
    }
    QAccessibleEvent told(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&told);
}

} // namespace Tovrel
