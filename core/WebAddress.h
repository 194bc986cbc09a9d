#pragma once

#include <QString>
#include <QUrl>

namespace Tovrel {

// The one rule for the addresses the program fetches, follows or hands to
// the user's web browser: a valid http or https address with a host. Any
// other scheme (file, javascript, ftp…) could reach what a feed must not.
bool IsWebAddress(const QUrl &url);
bool IsWebAddress(const QString &address);

// An address as the program shows it in a message: a user name or password
// it carries stays out of sight.
QString ShownAddress(const QUrl &url);
QString ShownAddress(const QString &address);

} // namespace Tovrel
