#include "app/EngineLoader.h"

#include "core/Error.h"
#include "webview/BrowserEngine.h"

#include <QCoreApplication>
#include <QDir>
#include <QLoggingCategory>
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

// The browser views draw in software and share no OpenGL context with the
// window (webview/WebEngine.cpp). Qt WebEngine 6.4 reads that context to
// describe its graphics set-up as it starts, a message it logs unless told
// not to, and crashes without one: that message stays off, whatever the
// logging rules say.
QLoggingCategory::CategoryFilter rulesBefore = nullptr;

void KeepGraphicsSetUpUntold(QLoggingCategory *category)
{
    // Called for every category there is as it is installed, before the
    // rules it takes over are known: those categories keep their state.
    if (rulesBefore)
        rulesBefore(category);
    if (qstrcmp(category->categoryName(), "qt.webenginecontext") == 0)
        category->setEnabled(QtInfoMsg, false);
}

// Without that context, Qt WebEngine also warns, as its module loads, that
// it has none, and, as it first draws, that it draws without one: both are
// as meant here, and are not passed on.
QtMessageHandler handlerBefore = nullptr;

void PassOnAllButGraphicsWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg
        && (message.startsWith(QLatin1String("Qt WebEngine seems to be initialized from a plugin"))
            || message.trimmed() == QLatin1String("No suitable graphics backend found")))
        return;
    handlerBefore(type, context, message);
}

bool QuietenEngineGraphics()
{
    rulesBefore = QLoggingCategory::installFilter(KeepGraphicsSetUpUntold);
    handlerBefore = qInstallMessageHandler(PassOnAllButGraphicsWarnings);
    return true;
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
    // Once, however often the module fails to load.
    [[maybe_unused]] static const bool quietened = QuietenEngineGraphics();
    auto *engine = qobject_cast<BrowserEngine *>(loader.instance());
    if (!engine)
        throw Error(Error::Kind::File,
                    EngineText::tr("The web page views cannot be shown: %1").arg(loader.errorString()),
                    loader.fileName(), loader.errorString());
    return *engine;
}

} // namespace Tovrel
