#include "app/Settings.h"

#include "BuildSettings.h"

namespace Tovrel {

Settings Settings::FromBuild()
{
    return {QString::fromUtf8(kSiteAddress), QString::fromUtf8(kFeedServiceHost), QString::fromUtf8(kInitialCaption),
            QString::fromUtf8(kNoticeText), std::chrono::seconds(kFetchTimeoutSeconds)};
}

} // namespace Tovrel
