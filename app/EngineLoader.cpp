#include "app/EngineLoader.h"

#include "core/Error.h"
#include "webview/BrowserEngine.h"

#include <QCoreApplication>
#include <QDir>
#include <QPluginLoader>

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

} // namespace

BrowserEngine &LoadBrowserEngine()
{
    static QPluginLoader loader;
    if (!loader.isLoaded()) {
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
