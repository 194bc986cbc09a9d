#pragma once

#include "store/StoreLimits.h"

#include <QByteArray>
#include <QString>
#include <chrono>
#include <optional>

namespace Tovrel {

// The program's fixed values. The program takes them from the build
// (fromBuild); tests make their own.
struct Settings {
    QString SiteAddress;     // host[:port] of the publisher's site
    QString FeedServiceHost; // host[:port] of the QQ Zone feed service
    QString InitialCaption;
    QString NoticeText;
    std::chrono::milliseconds fetchTimeout{std::chrono::seconds(30)};
    // How long a document fetch waits before its progress window shows:
    // short enough that a stalled network shows at once, long enough that a
    // fetch from a server that answers shows nothing at all.
    std::chrono::milliseconds progressDelay{800};
    // Certificates (PEM) trusted besides the system's: none in the program;
    // tests give their https servers'.
    QByteArray trustedCertificates{};
    // Between the checks of every watched user, unless the user sets
    // another (设置); zero: only when asked, and none at start-up either.
    std::chrono::milliseconds checkInterval{0};
    // The read state's database (an empty path is one that could not be
    // found, which the user is told); none: no read state is kept at all.
    std::optional<QString> entryStorePath{};
    // What the store keeps: entries per feed, its size.
    StoreLimits storeLimits{};
    // The file the user's preferences (设置) and what the user chose of the
    // windows (the archive window's size) are kept in; empty: nothing is
    // kept, and the preferences are the defaults.
    QString preferencesPath{};

    static Settings fromBuild();
};

} // namespace Tovrel
