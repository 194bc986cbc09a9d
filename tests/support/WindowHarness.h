#pragma once

// What window tests share: a desktop that records instead of showing, a
// private working folder for "list.xml", feed fixtures, and settings that
// point the window at a test server.

#include "TestServer.h"
#include "app/Desktop.h"
#include "app/Settings.h"

#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

struct Box {
    QString kind; // "notice" or "error"
    QString text;
    QString title;
    bool operator==(const Box &) const = default;
};

class RecordingDesktop : public Desktop {
public:
    QList<Box> boxes;
    QList<QUrl> opened;
    bool browserStarts = true;

    void ShowNotice(const QString &text, const QString &title) override { boxes.append({"notice", text, title}); }
    void ShowError(const QString &message, const QString &title) override { boxes.append({"error", message, title}); }
    bool OpenUrl(const QUrl &url) override
    {
        if (browserStarts)
            opened.append(url);
        return browserStarts;
    }
    QStringList errors() const
    {
        QStringList messages;
        for (const Box &box : boxes)
            if (box.kind == QLatin1String("error"))
                messages << box.text;
        return messages;
    }
};

// A temporary working folder for the duration of a test.
class Workspace {
public:
    explicit Workspace(const QByteArray &listXml = "<list/>")
    {
        previous_ = QDir::currentPath();
        QDir::setCurrent(dir_.path());
        if (!listXml.isNull())
            write("list.xml", listXml);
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

private:
    QTemporaryDir dir_;
    QString previous_;
};

inline Settings SettingsFor(const TestServer &server)
{
    return {server.host(), server.host(), QStringLiteral("Initial caption"), QStringLiteral("A notice"),
            std::chrono::seconds(10)};
}

struct Entry {
    QString title;
    QString link;
    QString description;
    QString pubDate;
};

// An RSS 2.0 document: `leading` channel children (the first the title,
// unless title is null) before the entries. itemsXml is appended as is.
inline QByteArray RssFeed(const QString &title, const QList<Entry> &entries, int leading = 9,
                          const QByteArray &itemsXml = {})
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rss version=\"2.0\"><channel>";
    int written = 0;
    if (!title.isNull()) {
        xml += "<title>" + title.toHtmlEscaped().toUtf8() + "</title>";
        ++written;
    }
    for (; written < leading; ++written)
        xml += "<meta" + QByteArray::number(written) + ">x</meta" + QByteArray::number(written) + ">";
    for (const Entry &entry : entries) {
        xml += "<item><title>" + entry.title.toHtmlEscaped().toUtf8() + "</title><link>"
            + entry.link.toHtmlEscaped().toUtf8() + "</link><description><![CDATA[" + entry.description.toUtf8()
            + "]]></description><pubDate>" + entry.pubDate.toUtf8() + "</pubDate></item>\n";
    }
    xml += itemsXml + "</channel></rss>";
    return xml;
}

inline QList<Entry> NumberedEntries(const QString &prefix, int count)
{
    QList<Entry> entries;
    for (int i = 0; i < count; ++i) {
        const QString n = QString::number(i);
        entries.append({prefix + n, QStringLiteral("http://blog.example/") + prefix + n,
                        QStringLiteral("<p>") + prefix + n + QStringLiteral(" 正文</p>"),
                        QStringLiteral("2026-01-0") + n});
    }
    return entries;
}

inline QStringList LinesOf(const QListWidget *list)
{
    QStringList lines;
    for (int i = 0; i < list->count(); ++i)
        lines << list->item(i)->text();
    return lines;
}

#define TOVREL_WINDOW_TEST_MAIN(TestClass)                                                                             \
    int main(int argc, char *argv[])                                                                                   \
    {                                                                                                                  \
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);                                                    \
        QApplication application(argc, argv);                                                                          \
        QCoreApplication::setApplicationName(QStringLiteral("tovrel-test"));                                           \
        QStandardPaths::setTestModeEnabled(true);                                                                      \
        TestClass test;                                                                                                \
        return QTest::qExec(&test, argc, argv);                                                                        \
    }
