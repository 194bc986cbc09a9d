#include "app/ErrorGuard.h"

#include "app/Desktop.h"
#include "core/Error.h"

#include <QCoreApplication>
#include <exception>

namespace Tovrel {

namespace {

struct GuardText {
    Q_DECLARE_TR_FUNCTIONS(Tovrel::ErrorGuard)
};

} // namespace

QString WithClosingPeriod(const QString &message)
{
    if (!message.isEmpty() && message.back() > QLatin1Char('.'))
        return message + QLatin1Char('.');
    return message;
}

void RunGuarded(Desktop &desktop, const std::function<void()> &handler)
{
    std::optional<Error> caught;
    try {
        handler();
        return;
    } catch (const Error &error) {
        caught = error;
    } catch (const std::exception &error) {
        caught = Error(Error::Kind::Internal, QString::fromLocal8Bit(error.what()));
    } catch (...) {
        caught = Error(Error::Kind::Internal, GuardText::tr("An unexpected error occurred"));
    }
    ReportError(desktop, *caught);
}

void ReportError(Desktop &desktop, const Error &error)
{
    if (error.kind() != Error::Kind::Cancelled)
        desktop.showError(WithClosingPeriod(error.message()), kApplicationTitle, error);
}

} // namespace Tovrel
