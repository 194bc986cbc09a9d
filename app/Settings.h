#pragma once

#include <QByteArray>
#include <QString>
#include <chrono>

namespace Tovrel {

// The program's fixed values. The program takes them from the build
// (FromBuild); tests make their own.
struct Settings {
    QString SiteAddress;     // host[:port] of the publisher's site
    QString FeedServiceHost; // host[:port] of the QQ Zone feed service
    QString InitialCaption;
    QString NoticeText;
    std::chrono::milliseconds fetchTimeout{std::chrono::seconds(30)};
    // Certificates (PEM) trusted besides the system's: none in the program;
    // tests give their https servers'.
    QByteArray trustedCertificates{};

    static Settings FromBuild();
};

} // namespace Tovrel
