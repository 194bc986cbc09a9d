#include "app/Accessibility.h"

#include "app/ClientArea.h"
#include "app/StatusLine.h"
#include "app/Unit1.h"

#include <QAccessibleWidget>

namespace Tovrel {

namespace {

const char kDecoration[] = "tovrelDecoration";

// A widget whose children screen readers are told of without its
// decorations. Windows among the children (menus, dialogs) are not told of
// as children either, as Qt leaves them out too.
class DecoratedWidget : public QAccessibleWidget {
public:
    using QAccessibleWidget::QAccessibleWidget;

    int childCount() const override { return int(shownChildren().size()); }

    QAccessibleInterface *child(int index) const override
    {
        const QList<QWidget *> children = shownChildren();
        if (index < 0 || index >= children.size())
            return nullptr;
        return QAccessible::queryAccessibleInterface(children[index]);
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        if (!child)
            return -1;
        return int(shownChildren().indexOf(qobject_cast<QWidget *>(child->object())));
    }

private:
    QList<QWidget *> shownChildren() const
    {
        QList<QWidget *> shown;
        for (QObject *object : widget()->children()) {
            auto *child = qobject_cast<QWidget *>(object);
            if (child && !child->isWindow() && !child->property(kDecoration).toBool())
                shown << child;
        }
        return shown;
    }
};

// A status line: a status bar named by what it says.
class StatusLineAccessibility : public QAccessibleWidget {
public:
    explicit StatusLineAccessibility(StatusLine *line) : QAccessibleWidget(line, QAccessible::StatusBar) {}

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name && widget()->accessibleName().isEmpty())
            return static_cast<const StatusLine *>(widget())->text();
        return QAccessibleWidget::text(kind);
    }
};

QAccessibleInterface *WindowAccessibility(const QString &className, QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    if (!widget)
        return nullptr;
    if (className == QLatin1String(TForm1::staticMetaObject.className()))
        return new DecoratedWidget(widget, QAccessible::Window);
    if (className == QLatin1String(ClientArea::staticMetaObject.className()))
        return new DecoratedWidget(widget, QAccessible::Client);
    if (className == QLatin1String(StatusLine::staticMetaObject.className()))
        return new StatusLineAccessibility(static_cast<StatusLine *>(widget));
    return nullptr;
}

} // namespace

void UseWindowAccessibility()
{
    static const bool kInstalled = [] {
        QAccessible::installFactory(WindowAccessibility);
        return true;
    }();
    Q_UNUSED(kInstalled);
}

void HideFromAccessibility(QWidget *decoration)
{
    decoration->setProperty(kDecoration, true);
}

} // namespace Tovrel
