#pragma once

#include <QString>
#include <optional>

namespace Tovrel {

// A QQ number as a user or a file writes it: full-width digits taken as
// digits, blanks dropped; then 5 to 11 ASCII digits, not beginning with 0.
// Anything else is no QQ number: none.
std::optional<QString> QqNumber(const QString &written);

} // namespace Tovrel
