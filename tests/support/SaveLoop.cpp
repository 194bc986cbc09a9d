// A helper of save_kill_test: adds one watch-list entry after another to
// FILE and saves after each, until it is killed. Entry n is named PREFIXn,
// with number n. Prints "saving n" before and "saved n" after each save, so
// the test knows where the kill landed.
//
//   save_loop FILE PREFIX

#include "core/Error.h"
#include "xml/XmlDocument.h"

#include <cstdio>

int main(int argc, char *argv[])
{
    using namespace Tovrel;
    if (argc != 3) {
        std::fprintf(stderr, "usage: save_loop FILE PREFIX\n");
        return 2;
    }
    const QString prefix = QString::fromLocal8Bit(argv[2]);
    XmlDocument watchList;
    try {
        watchList.Open(QString::fromLocal8Bit(argv[1]));
        for (int n = 0;; ++n) {
            XmlNode entry = watchList.DocumentElement().AddChild(QStringLiteral("qq"));
            SetChildText(entry, QStringLiteral("Name"), prefix + QString::number(n));
            SetChildText(entry, QStringLiteral("num"), QString::number(n));
            std::printf("saving %d\n", n);
            std::fflush(stdout);
            watchList.Save();
            std::printf("saved %d\n", n);
            std::fflush(stdout);
        }
    } catch (const Error &error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.message()));
        return 1;
    }
}
