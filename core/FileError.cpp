#include "core/FileError.h"

#include <QCoreApplication>
#include <cerrno>

namespace Tovrel {

namespace {

struct FileText {
    Q_DECLARE_TR_FUNCTIONS(Tovrel::File)
};

} // namespace

Error FileError(const QString &path, const QString &reason)
{
    return Error(Error::Kind::File, FileText::tr("%1: %2").arg(path, reason), path, reason);
}

QString SystemErrorText(int errnum)
{
    switch (errnum) {
    case ENOENT: return FileText::tr("there is no such file or folder");
    case EACCES:
    case EPERM: return FileText::tr("permission denied");
    case EISDIR: return FileText::tr("it is a folder, not a file");
    case ENOTDIR: return FileText::tr("part of the path is not a folder");
    case ENOSPC: return FileText::tr("the disk is full");
    case EDQUOT: return FileText::tr("the disk quota is used up");
    case EFBIG: return FileText::tr("the file would be too large");
    case EROFS: return FileText::tr("the disk is read-only");
    case ELOOP: return FileText::tr("the path holds a symbolic link that may not be followed");
    case EEXIST: return FileText::tr("it exists already");
    case ENAMETOOLONG: return FileText::tr("the name is too long");
    case EMFILE:
    case ENFILE: return FileText::tr("too many files are open");
    case EIO: return FileText::tr("the disk could not be read or written");
    case ENXIO: return FileText::tr("it is not a file that can be read");
    default: return qt_error_string(errnum);
    }
}

} // namespace Tovrel
