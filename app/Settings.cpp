#include "app/Settings.h"

#include "BuildSettings.h"
#include "app/PreferencesPath.h"
#include "store/EntryStorePath.h"

namespace Tovrel {

Settings Settings::fromBuild()
{
    Settings settings{QString::fromUtf8(kSiteAddress), QString::fromUtf8(kFeedServiceHost),
                      QString::fromUtf8(kInitialCaption), QString::fromUtf8(kNoticeText),
                      std::chrono::seconds(kFetchTimeoutSeconds)};
    settings.checkInterval = std::chrono::minutes(kCheckIntervalMinutes);
    settings.entryStorePath = EntryStorePath();
    settings.storeLimits.entriesPerFeed = kFeedMaxEntries;
    settings.storeLimits.ceilingBytes = qint64(kArchiveMaxMegabytes) * 1024 * 1024;
    settings.preferencesPath = PreferencesPath();
    return settings;
}

} // namespace Tovrel
