#include "app/EngineLoader.h"

#include "core/Error.h"
#include "webview/BrowserEngine.h"

#include <QCoreApplication>
#include <QDir>
#include <QOpenGLContext>
#include <QPluginLoader>

QT_BEGIN_NAMESPACE
// Qt's shared graphics context, which the browser engine draws with.
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext *context);
Q_GUI_EXPORT QOpenGLContext *qt_gl_global_share_context();
QT_END_NAMESPACE

namespace Tovrel {

namespace {

struct EngineText {
    Q_DECLARE_TR_FUNCTIONS(Tovrel::Engine)
};

QString modulePath()
{
    const QString named = qEnvironmentVariable("TOVREL_BROWSER_ENGINE");
    if (!named.isEmpty())
        return named;
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral(TOVREL_ENGINE_MODULE));
}

// The engine's views draw with graphics contexts shared with Qt's. Qt makes
// the shared context when the application object is created, if asked to
// then, and that takes about a tenth of a second before any window can
// appear; made here, it is made when the engine starts, once the window is
// on screen. It lasts until the application's own clean-up, after the
// engine's.
void ShareGraphicsContexts()
{
    static QOpenGLContext *shared = nullptr;
    if (shared || qt_gl_global_share_context())
        return;
    shared = new QOpenGLContext;
    shared->create();
    qt_gl_set_global_share_context(shared);
    qAddPostRoutine([] {
        qt_gl_set_global_share_context(nullptr);
        delete shared;
    });
}

} // namespace

BrowserEngine &LoadBrowserEngine()
{
    static QPluginLoader loader;
    if (!loader.isLoaded()) {
        ShareGraphicsContexts();
        loader.setFileName(modulePath());
        // The engine is not unloaded while the program runs.
        loader.setLoadHints(QLibrary::PreventUnloadHint);
    }
    auto *engine = qobject_cast<BrowserEngine *>(loader.instance());
    if (!engine)
        throw Error(Error::Kind::File,
                    EngineText::tr("The web page views cannot be shown: %1").arg(loader.errorString()),
                    loader.fileName(), loader.errorString());
    return *engine;
}

} // namespace Tovrel
