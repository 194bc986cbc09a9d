#include "bench/ProcessMemory.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <stdexcept>

namespace {

// The number after "name:" in a /proc file of "name: value kB" lines.
qint64 fieldOf(const QString &file, const QByteArray &name)
{
    QFile status(file);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(name + ':'))
            return line.mid(name.size() + 1).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

qint64 statusField(const QByteArray &name)
{
    return fieldOf(QStringLiteral("/proc/self/status"), name);
}

// The parent of every process there is.
QHash<qint64, qint64> parentsOfAll()
{
    QHash<qint64, qint64> parents;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!isPid || !stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (command) state ppid ...": the command may hold spaces and
        // parentheses, so the fields are counted from its closing one.
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1)
            parents.insert(pid, fields.at(1).toLongLong());
    }
    return parents;
}

qint64 pssKiB(qint64 pid)
{
    return fieldOf(QStringLiteral("/proc/%1/smaps_rollup").arg(pid), "Pss");
}

} // namespace

qint64 PeakResidentKiB()
{
    return statusField("VmHWM");
}

qint64 ResidentKiB()
{
    return statusField("VmRSS");
}

ProcessTreeMemory ProcessTreePss(qint64 pid)
{
    ProcessTreeMemory memory;
    memory.mainPssKiB = pssKiB(pid);
    if (memory.mainPssKiB < 0)
        throw std::runtime_error("cannot read the memory of process " + std::to_string(pid));
    const QHash<qint64, qint64> parents = parentsOfAll();
    QList<qint64> tree{pid};
    for (qsizetype i = 0; i < tree.size(); ++i)
        for (auto process = parents.begin(); process != parents.end(); ++process)
            if (process.value() == tree.at(i))
                tree << process.key();
    for (qsizetype i = 1; i < tree.size(); ++i) {
        // A helper that ended meanwhile holds nothing.
        if (const qint64 pss = pssKiB(tree.at(i)); pss >= 0) {
            memory.helpersPssKiB += pss;
            ++memory.helpers;
        }
    }
    return memory;
}
