#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

// A temporary working folder for the duration of a test, holding
// "list.xml" unless listXml is null.
class Workspace {
public:
    explicit Workspace(const QByteArray &listXml = "<list/>")
    {
        previous_ = QDir::currentPath();
        QDir::setCurrent(dir_.path());
        if (!listXml.isNull())
            write(QStringLiteral("list.xml"), listXml);
    }
    ~Workspace() { QDir::setCurrent(previous_); }
    Workspace(const Workspace &) = delete;
    Workspace &operator=(const Workspace &) = delete;

    QString path(const QString &name) const { return dir_.filePath(name); }
    void write(const QString &name, const QByteArray &bytes) const
    {
        QFile file(path(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write the test file");
    }
    QByteArray read(const QString &name) const
    {
        QFile file(path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The names of the files in the folder.
    QStringList files() const { return QDir(dir_.path()).entryList(QDir::Files); }

private:
    QTemporaryDir dir_;
    QString previous_;
};
