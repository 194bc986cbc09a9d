#pragma once

#include <QString>
#include <functional>

namespace Tovrel {

// One of the things a notification offers to do besides what activating it
// does: the service shows its label (a button, a menu line), and choosing it
// runs chosen.
struct NotificationChoice {
    QString label; // plain text
    std::function<void()> chosen;
};

} // namespace Tovrel
