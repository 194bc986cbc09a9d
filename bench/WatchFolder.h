#pragma once

#include <QString>
#include <QTemporaryDir>

namespace Tovrel {

// The number of watched user index of the benchmark's watch lists.
QString UserNumber(int index);

// A working folder of a window's own, as the user's is: a watch list of
// users users ("list.xml", numbered by UserNumber) and the place of a
// read-state store, which is there only once a window or the benchmark has
// made it, or copied in.
class WatchFolder {
public:
    explicit WatchFolder(int users);

    QString path() const { return dir_.path(); }
    QString storePath() const { return dir_.filePath(QStringLiteral("entries.sqlite")); }
    // Puts a copy of the closed store at source in place of the folder's,
    // so that each window started from it finds the same marks.
    void copyStore(const QString &source) const;

private:
    QTemporaryDir dir_;
};

} // namespace Tovrel
