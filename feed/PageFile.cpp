#include "feed/PageFile.h"

#include "xml/AtomicFile.h"
#include "xml/Error.h"

#include <QDir>
#include <QStandardPaths>

namespace {

QString pageFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
}

} // namespace

QString PageFilePath()
{
    return pageFolder() + QStringLiteral("/rss_qq.html");
}

void WritePageFile(const QString &body)
{
    const QString folder = pageFolder();
    if (!QDir().mkpath(folder)
        || !QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
        throw Error(QStringLiteral("%1: cannot create the folder for the page file").arg(folder));

    WriteFileAtomically(PageFilePath(), body.toUtf8(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}
