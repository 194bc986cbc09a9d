#include "feed/PageFile.h"

#include "core/AtomicFile.h"
#include "core/FileError.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

namespace Tovrel {

namespace {

struct PageFileText {
    Q_DECLARE_TR_FUNCTIONS(Tovrel::PageFile)
};

QString pageFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
}

} // namespace

QString PageFilePath()
{
    return pageFolder() + QStringLiteral("/rss_qq.html");
}

QUrl PageFileUrl()
{
    return QUrl::fromLocalFile(PageFilePath());
}

void WritePageFile(const QString &body)
{
    const QString folder = pageFolder();
    if (!QDir().mkpath(folder)
        || !QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
        throw FileError(folder, PageFileText::tr("cannot create the folder for the page file"));

    WriteFileAtomically(PageFilePath(), body.toUtf8(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

} // namespace Tovrel
