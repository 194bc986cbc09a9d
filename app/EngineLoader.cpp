#include "app/EngineLoader.h"

#include "core/Error.h"
#include "webview/BrowserEngine.h"

#include <QCoreApplication>
#include <QDir>
#include <QPluginLoader>
#include <QProcessEnvironment>

namespace Tovrel {

namespace {

struct EngineText {
    Q_DECLARE_TR_FUNCTIONS(Tovrel::Engine)
};

struct SandboxText {
    Q_DECLARE_TR_FUNCTIONS(Tovrel::EngineSandbox)
};

QString ModulePath()
{
    const QString named = qEnvironmentVariable("TOVREL_BROWSER_ENGINE");
    if (!named.isEmpty())
        return named;
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral(TOVREL_ENGINE_MODULE));
}

} // namespace

bool EngineSandboxed(const QProcessEnvironment &environment)
{
    if (environment.contains(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX")))
        return false;
    const QStringList flags = environment.value(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"))
                                  .simplified()
                                  .split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return !flags.contains(QLatin1String("--no-sandbox"));
}

void CheckEngineMayRun(bool administrator, const QProcessEnvironment &environment)
{
    if (administrator && EngineSandboxed(environment))
        throw Error(Error::Kind::Setup,
                    SandboxText::tr("The web page views cannot be shown while the program runs as the system "
                                    "administrator (root). Start Quenlar Tovrel as an ordinary user: from that "
                                    "user's own desktop, or with \"sudo -u USER tovrel\" in a terminal"));
}

BrowserEngine &LoadBrowserEngine()
{
    static QPluginLoader loader;
    if (!loader.isLoaded()) {
        loader.setFileName(ModulePath());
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
