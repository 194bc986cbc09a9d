#include "app/EngineSurface.h"

#include "app/Accessibility.h"

#include <QOpenGLContext>
#include <QOpenGLWidget>

namespace Tovrel {

void PrepareForEngineViews(QWidget *window)
{
    const QOpenGLContext *shared = QOpenGLContext::globalShareContext();
    if (!shared || !shared->isValid())
        return;
    auto *surface = new QOpenGLWidget(window);
    surface->setObjectName(QStringLiteral("EngineSurface"));
    surface->setGeometry(0, 0, 0, 0);
    surface->hide();
    HideFromAccessibility(surface);
}

} // namespace Tovrel
