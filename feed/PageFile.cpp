#include "feed/PageFile.h"

#include "xml/Error.h"

#include <QDir>
#include <QSaveFile>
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

    QSaveFile file(PageFilePath());
    const QByteArray bytes = body.toUtf8();
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        || file.write(bytes) != bytes.size() || !file.commit())
        throw Error(QStringLiteral("%1: %2").arg(PageFilePath(), file.errorString()));
}
