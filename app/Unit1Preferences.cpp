// 设置: the preferences the user sets without a rebuild, in a dialog from
// the watch view's menu or Ctrl+,. What the user chooses applies at once
// (the check's timer starts over, the next fetch goes through the proxy
// chosen, notifications stop or start) and is kept in the preferences file.

#include "app/Desktop.h"
#include "app/Unit1.h"
#include "model/ReaderModel.h"

#include <QShortcut>

namespace Tovrel {

void TForm1::connectPreferences()
{
    auto *shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma), this);
    connect(shortcut, &QShortcut::activated, this, [this] { guarded(&TForm1::changePreferences); });
}

void TForm1::changePreferences()
{
    const std::optional<Preferences> chosen = desktop_.askPreferences(preferences_);
    if (!chosen || *chosen == preferences_)
        return;
    applyPreferences(*chosen);
    // Kept or not, what was chosen holds until the program ends.
    WritePreferences(settings_.preferencesPath, *chosen, Preferences::defaultsOf(settings_));
}

void TForm1::applyPreferences(const Preferences &preferences)
{
    preferences_ = preferences;
    XMLDocument1.setFetchPolicy(windowFetchPolicy());
    XMLDocument2.setFetchPolicy(windowFetchPolicy());
    model_->setCheckInterval(preferences.checkInterval);
    model_->setProxy(preferences.proxy);
}

FetchPolicy TForm1::windowFetchPolicy()
{
    return {.timeout = settings_.fetchTimeout,
            .watcher = &fetchProgress,
            .trustedCertificates = settings_.trustedCertificates,
            .proxy = preferences_.proxy};
}

} // namespace Tovrel
