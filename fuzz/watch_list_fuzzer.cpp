// A "list.xml" as a user may have left it, put through what the program does
// with it: open it, read the watch view's lines, add one user and save, then
// open the saved file again; then rename one entry and remove one, each
// saved. A file that cannot be opened is an Error, the expected answer. Once
// a file has opened, each save must give a file that opens again and reads
// back as the document in memory holds it, and the addition must keep every
// earlier line and hold the new entry as it was added: otherwise the user's
// watch list is lost, or the view no longer shows what the file holds, and
// the target aborts.
//
// Input: the new entry's name and number, each ended by a lone backslash
// (libFuzzer's FuzzedDataProvider strings), then the bytes of "list.xml".
// The renamed entry is the one at the number's length, the name its new
// name; the removed entry is the one at the name's length (each counted
// round the list).

#include "InputParts.h"
#include "core/Error.h"
#include "watchlist/WatchList.h"
#include "watchlist/WatchListEdits.h"
#include "xml/XmlDocument.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

using namespace Tovrel;

namespace {

void Fail(const char *what)
{
    std::fprintf(stderr, "watch list lost: %s\n", what);
    std::abort();
}

// The files live in memory when the machine offers it: a save syncs to disk.
QString ListFile()
{
    static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists()
                                 ? QStringLiteral("/dev/shm/tovrel-fuzz-XXXXXX")
                                 : QDir::tempPath() + QStringLiteral("/tovrel-fuzz-XXXXXX"));
    if (!dir.isValid())
        Fail("no temporary folder");
    return dir.filePath(QStringLiteral("list.xml"));
}

void WriteFile(const QString &path, const std::vector<uint8_t> &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)
        || file.write(reinterpret_cast<const char *>(bytes.data()), qint64(bytes.size())) != qint64(bytes.size()))
        Fail("cannot write the input");
}

// The watch view's lines; null when reading them fails, as it does for an
// entry whose Name holds markup (the program shows that error and goes on).
std::optional<QStringList> ViewLines(const XmlDocument &document)
{
    QStringList lines;
    try {
        for (XmlNode entry = document.DocumentElement().FirstChild(); entry; entry = entry.NextSibling())
            lines << ReadWatchEntry(entry).line();
    } catch (const Error &) {
        return std::nullopt;
    }
    return lines;
}

// A text kept as typed, but for characters a document cannot hold, which
// may come back as U+FFFD.
bool KeptAsTyped(const QString &kept, const QString &typed)
{
    if (kept.size() != typed.size())
        return false;
    for (qsizetype i = 0; i < kept.size(); ++i)
        if (kept[i] != typed[i] && kept[i] != QChar::ReplacementCharacter)
            return false;
    return true;
}

// A text as the saved file gives it back: reading drops whitespace-only text,
// as it does between elements.
QString AsReadBack(const QString &text)
{
    for (const QChar c : text)
        if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r')
            return text;
    return QString();
}

// Every child of the root as a reread gives it: its name, and its Name and
// num, or its own text when it is no element.
QStringList Children(const XmlDocument &document)
{
    QStringList read;
    for (XmlNode child = document.DocumentElement().FirstChild(); child; child = child.NextSibling()) {
        QString line = child.NodeName() + QLatin1String(": ");
        try {
            line += child.IsElement() ? AsReadBack(ChildText(child, QStringLiteral("Name"))) + QLatin1Char('|')
                    + AsReadBack(ChildText(child, QStringLiteral("num")))
                                      : child.Text();
        } catch (const Error &) {
            line += QLatin1String("(unreadable)");
        }
        read << line;
    }
    return read;
}

// The file, opened again, reads back as the document holds it.
void ExpectReadBack(const XmlDocument &document, const QString &path)
{
    XmlDocument saved;
    try {
        saved.Open(path);
    } catch (const Error &) {
        Fail("the saved file does not open");
    }
    if (Children(saved) != Children(document))
        Fail("the saved file reads back other than the document holds it");
}

void RenameOne(XmlDocument &watchList, const QString &path, const QString &name, qsizetype at)
{
    const qsizetype count = Children(watchList).size();
    if (count == 0)
        return;
    const int row = int(at % count);
    try {
        if (RenameWatchEntry(watchList, row, name)
            && !KeptAsTyped(ChildText(watchList.DocumentElement().ChildAt(row), QStringLiteral("Name")),
                            name.trimmed()))
            Fail("the new name is not the one typed");
    } catch (const Error &) {
        // A name holding markup is not renamed, nor is any entry whose save
        // fails: the list stays as it was, which the reread checks.
    }
    ExpectReadBack(watchList, path);
}

void RemoveOne(XmlDocument &watchList, const QString &path, qsizetype at)
{
    const QStringList before = Children(watchList);
    if (before.isEmpty())
        return;
    const int row = int(at % before.size());
    SharedState state;
    try {
        RemoveWatchEntry(watchList, state, row);
        if (Children(watchList).size() >= before.size())
            Fail("nothing was removed");
    } catch (const Error &) {
        if (Children(watchList) != before)
            Fail("a failed removal changed the list");
    }
    ExpectReadBack(watchList, path);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    InputParts input(data, size);
    const QString name = QString::fromStdString(input.consumeRandomLengthString(64));
    const QString number = QString::fromStdString(input.consumeRandomLengthString(16));
    const QString path = ListFile();
    WriteFile(path, input.consumeRemainingBytes());

    XmlDocument watchList;
    try {
        watchList.Open(path);
    } catch (const Error &error) {
        if (error.message().isEmpty())
            Fail("a blank error message");
        return 0;
    }
    const std::optional<QStringList> before = ViewLines(watchList);

    XmlNode entry;
    try {
        entry = watchList.DocumentElement().AddChild(QStringLiteral("qq"));
        SetChildText(entry, QStringLiteral("Name"), name);
        SetChildText(entry, QStringLiteral("num"), number);
    } catch (const Error &) {
        Fail("the entry could not be added");
    }
    if (!KeptAsTyped(ChildText(entry, QStringLiteral("Name")), name)
        || !KeptAsTyped(ChildText(entry, QStringLiteral("num")), number))
        Fail("the entry holds other text than was typed");
    const QString keptName = AsReadBack(ChildText(entry, QStringLiteral("Name")));
    const QString keptNumber = AsReadBack(ChildText(entry, QStringLiteral("num")));
    try {
        watchList.Save();
    } catch (const Error &) {
        Fail("the save failed");
    }

    XmlDocument saved;
    try {
        saved.Open(path);
    } catch (const Error &) {
        Fail("the saved file does not open");
    }
    XmlNode last = saved.DocumentElement().FirstChild();
    while (last && last.NextSibling())
        last = last.NextSibling();
    if (!last || last.LocalName() != QLatin1String("qq") || ChildText(last, QStringLiteral("Name")) != keptName
        || ChildText(last, QStringLiteral("num")) != keptNumber)
        Fail("the new entry is not the last one");
    const std::optional<QStringList> after = ViewLines(saved);
    if (before
        && (!after || *after != *before + QStringList{keptName + QLatin1Char('(') + keptNumber + QLatin1Char(')')}))
        Fail("the watch view's lines changed");
    ExpectReadBack(watchList, path);

    RenameOne(watchList, path, name, number.size());
    RemoveOne(watchList, path, name.size());
    return 0;
}
