#pragma once

#include <QString>
#include <functional>

namespace Tovrel {

class Desktop;
class Error;

// The application's title; it titles the error box.
inline const QString kApplicationTitle = QStringLiteral("Quenlar Tovrel");

// The error box's form of a message: a "." is added to a non-empty message
// whose last character sorts after ".".
QString WithClosingPeriod(const QString &message);

// Runs one handler. An error ends it where it happened, keeps what it had
// already changed, and is shown in the error box; a fetch the user cancelled
// ends it silently. Nothing is thrown on into the event loop.
void RunGuarded(Desktop &desktop, const std::function<void()> &handler);

// Shows an error that came after its handler ended (a web browser that
// did not start, say) as RunGuarded shows a handler's.
void ReportError(Desktop &desktop, const Error &error);

} // namespace Tovrel
