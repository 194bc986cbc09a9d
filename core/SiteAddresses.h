#pragma once

#include <QString>

namespace Tovrel {

// Every address the program builds from its settings. SiteAddress and
// FeedServiceHost are host names, optionally with ":port".

// The application's help-file property: the publisher's site itself.
QString HelpFileAddress(const QString &SiteAddress);
// The publisher's home page, shown in the lower browser view.
QString HomePageAddress(const QString &SiteAddress);
// The publisher's own feed, listed at start-up.
QString DefaultFeedAddress(const QString &SiteAddress);
// The online help page, opened in the user's web browser. The desktop's
// opener does not complete an address, so it carries its scheme.
QString HelpPageAddress(const QString &SiteAddress);
// The blog feed of a QQ user. The number is sent as typed, percent-encoded
// as the value of uin so that no typed text can add to the address.
QString FeedAddressFor(const QString &FeedServiceHost, const QString &number);

// The banner that ends the window caption: "Quenlar(" SiteAddress ")Tovrel".
QString ProductBanner(const QString &SiteAddress);

} // namespace Tovrel
