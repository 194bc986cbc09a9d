#include "app/ErrorGuard.h"

#include "app/Desktop.h"
#include "xml/Error.h"

#include <exception>

QString WithClosingPeriod(const QString &message)
{
    if (!message.isEmpty() && message.back() > QLatin1Char('.'))
        return message + QLatin1Char('.');
    return message;
}

void RunGuarded(Desktop &desktop, const std::function<void()> &handler)
{
    QString message;
    try {
        handler();
        return;
    } catch (const Error &error) {
        message = error.message();
    } catch (const std::exception &error) {
        message = QString::fromLocal8Bit(error.what());
    } catch (...) {
        message = QStringLiteral("An unexpected error occurred");
    }
    desktop.ShowError(WithClosingPeriod(message), kApplicationTitle);
}
