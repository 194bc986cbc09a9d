// A helper of save_kill_test: adds one watch-list entry after another to
// FILE and saves after each. Entry n is named PREFIXn, with number n. At
// the step STEP (0 the new file open, 1 half written, 2 written, 3 in the
// old one's place) of save number SAVE it kills itself (SIGKILL), as a
// power cut or the system's end of the process would end it there.
//
//   save_loop FILE PREFIX STEP SAVE

#include "core/AtomicFile.h"
#include "core/Error.h"
#include "xml/XmlDocument.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace {

int killStep = -1;
bool killThisSave = false;

void KillAt(Tovrel::SaveStep step)
{
    if (killThisSave && int(step) == killStep)
        std::raise(SIGKILL);
}

} // namespace

int main(int argc, char *argv[])
{
    using namespace Tovrel;
    if (argc != 5) {
        std::fprintf(stderr, "usage: save_loop FILE PREFIX STEP SAVE\n");
        return 2;
    }
    const QString prefix = QString::fromLocal8Bit(argv[2]);
    killStep = std::atoi(argv[3]);
    const int killSave = std::atoi(argv[4]);
    SetSaveStepHook(KillAt);
    XmlDocument watchList;
    try {
        watchList.Open(QString::fromLocal8Bit(argv[1]));
        for (int n = 0; n <= killSave; ++n) {
            XmlNode entry = watchList.DocumentElement().AddChild(QStringLiteral("qq"));
            SetChildText(entry, QStringLiteral("Name"), prefix + QString::number(n));
            SetChildText(entry, QStringLiteral("num"), QString::number(n));
            killThisSave = n == killSave;
            watchList.Save();
        }
    } catch (const Error &error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.message()));
        return 1;
    }
    std::fprintf(stderr, "save_loop: save %d ended without reaching step %d\n", killSave, killStep);
    return 1;
}
