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

// Qt asks for every object, the browser engine's own too, whose classes are
// built without type information: an object is not touched (not even cast)
// until its class name says it is one of ours, and then it is that class.
QAccessibleInterface *WindowAccessibility(const QString &className, QObject *object)
{
    const auto is = [&className](const QMetaObject &ours) { return className == QLatin1String(ours.className()); };
    if (is(TForm1::staticMetaObject))
        return new DecoratedWidget(static_cast<TForm1 *>(object), QAccessible::Window);
    if (is(ClientArea::staticMetaObject))
        return new DecoratedWidget(static_cast<ClientArea *>(object), QAccessible::Client);
    if (is(StatusLine::staticMetaObject))
        return new StatusLineAccessibility(static_cast<StatusLine *>(object));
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
