#pragma once

#include "app/Settings.h"

#include <chrono>

// The window's settings for a benchmark run: both services are the
// benchmark's feed server.
inline Tovrel::Settings BenchSettings(const QString &serverHost)
{
    return {serverHost, serverHost, QStringLiteral("Quenlar Tovrel benchmark"), QStringLiteral("benchmark"),
            std::chrono::minutes(2)};
}
