#pragma once

#include "app/Settings.h"

#include <chrono>

namespace Tovrel {

// The window's settings for a benchmark run: both services are the
// benchmark's feed server, and a fetch may take as long as a large feed
// needs on a busy machine.
inline Settings BenchSettings(const QString &serverHost)
{
    return {serverHost, serverHost, QStringLiteral("Quenlar Tovrel benchmark"), QStringLiteral("benchmark"),
            std::chrono::minutes(2)};
}

} // namespace Tovrel
