#pragma once

#include <QString>

QString DefaultFeedAddress(const QString &SiteAddress);
// The blog feed of a QQ user. The number is sent as typed, percent-encoded
// as the value of uin so that no typed text can add to the address.
QString FeedAddressFor(const QString &FeedServiceHost, const QString &number);
QString ProductBanner(const QString &SiteAddress);
