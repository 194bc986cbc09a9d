// A "list.xml" as a user may have left it, put through what the program does
// with it: open it, read the watch view's lines, add one user and save, then
// open the saved file again. A file that cannot be opened is an Error, the
// expected answer. Once a file has opened, the save must give a file that
// opens again, keeps every earlier line and holds the new entry as it was
// added: otherwise the user's watch list is lost, and the target aborts.
//
// Input: the new entry's name and number, each ended by a lone backslash
// (libFuzzer's FuzzedDataProvider strings), then the bytes of "list.xml".

#include "InputParts.h"
#include "core/Error.h"
#include "watchlist/WatchList.h"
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

void fail(const char *what)
{
    std::fprintf(stderr, "watch list lost: %s\n", what);
    std::abort();
}

// The files live in memory when the machine offers it: a save syncs to disk.
QString listFile()
{
    static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists()
                                 ? QStringLiteral("/dev/shm/tovrel-fuzz-XXXXXX")
                                 : QDir::tempPath() + QStringLiteral("/tovrel-fuzz-XXXXXX"));
    if (!dir.isValid())
        fail("no temporary folder");
    return dir.filePath(QStringLiteral("list.xml"));
}

void writeFile(const QString &path, const std::vector<uint8_t> &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)
        || file.write(reinterpret_cast<const char *>(bytes.data()), qint64(bytes.size())) != qint64(bytes.size()))
        fail("cannot write the input");
}

// The watch view's lines; null when reading them fails, as it does for an
// entry whose Name holds markup (the program shows that error and goes on).
std::optional<QStringList> viewLines(const XmlDocument &document)
{
    QStringList lines;
    try {
        for (XmlNode entry = document.DocumentElement().FirstChild(); entry; entry = entry.NextSibling())
            lines << WatchLine(entry);
    } catch (const Error &) {
        return std::nullopt;
    }
    return lines;
}

// A text kept as typed, but for characters a document cannot hold, which
// may come back as U+FFFD.
bool keptAsTyped(const QString &kept, const QString &typed)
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
QString asReadBack(const QString &text)
{
    for (const QChar c : text)
        if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r')
            return text;
    return QString();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    InputParts input(data, size);
    const QString name = QString::fromStdString(input.ConsumeRandomLengthString(64));
    const QString number = QString::fromStdString(input.ConsumeRandomLengthString(16));
    const QString path = listFile();
    writeFile(path, input.ConsumeRemainingBytes());

    XmlDocument watchList;
    try {
        watchList.Open(path);
    } catch (const Error &error) {
        if (error.message().isEmpty())
            fail("a blank error message");
        return 0;
    }
    const std::optional<QStringList> before = viewLines(watchList);

    XmlNode entry;
    try {
        entry = watchList.DocumentElement().AddChild(QStringLiteral("qq"));
        SetChildText(entry, QStringLiteral("Name"), name);
        SetChildText(entry, QStringLiteral("num"), number);
    } catch (const Error &) {
        fail("the entry could not be added");
    }
    if (!keptAsTyped(ChildText(entry, QStringLiteral("Name")), name)
        || !keptAsTyped(ChildText(entry, QStringLiteral("num")), number))
        fail("the entry holds other text than was typed");
    const QString keptName = asReadBack(ChildText(entry, QStringLiteral("Name")));
    const QString keptNumber = asReadBack(ChildText(entry, QStringLiteral("num")));
    try {
        watchList.Save();
    } catch (const Error &) {
        fail("the save failed");
    }

    XmlDocument saved;
    try {
        saved.Open(path);
    } catch (const Error &) {
        fail("the saved file does not open");
    }
    XmlNode last = saved.DocumentElement().FirstChild();
    while (last && last.NextSibling())
        last = last.NextSibling();
    if (!last || last.LocalName() != QLatin1String("qq") || ChildText(last, QStringLiteral("Name")) != keptName
        || ChildText(last, QStringLiteral("num")) != keptNumber)
        fail("the new entry is not the last one");
    const std::optional<QStringList> after = viewLines(saved);
    if (before
        && (!after || *after != *before + QStringList{keptName + QLatin1Char('(') + keptNumber + QLatin1Char(')')}))
        fail("the watch view's lines changed");
    return 0;
}
