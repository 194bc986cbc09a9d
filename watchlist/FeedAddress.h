#pragma once

#include <QString>

namespace Tovrel {

// A feed's address as two watch lines of it compare: the scheme and host in
// lower case, a default port dropped, the fragment dropped. Empty for what
// is no http or https address.
QString NormalizedFeedAddress(const QString &address);

} // namespace Tovrel
