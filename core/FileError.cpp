#include "core/FileError.h"

#include <QCoreApplication>

namespace Tovrel {

Error FileError(const QString &path, const QString &reason)
{
    return Error(Error::Kind::File, QCoreApplication::translate("Tovrel::File", "%1: %2").arg(path, reason), path,
                 reason);
}

} // namespace Tovrel
