// The store's own figures (tovrel_store_figures), each a figure of the
// benchmark: measured by that program, which needs no display and no
// window, with as many turns as the benchmark repeats.

#include "bench/Figures.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <cstdio>
#include <stdexcept>

namespace Tovrel {

namespace {

void MeasureWithStoreFigures(Bench &bench, const char *figure)
{
    std::fflush(stdout);
    QProcess figures;
    figures.setProcessChannelMode(QProcess::ForwardedChannels);
    figures.start(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("tovrel_store_figures")),
                  {QString::number(bench.options().repetitions), QString::fromLatin1(figure)});
    if (!figures.waitForFinished(-1) || figures.exitStatus() != QProcess::NormalExit || figures.exitCode() != 0)
        throw std::runtime_error(std::string("tovrel_store_figures ") + figure + " failed");
}

} // namespace

void MeasureStoreMarks(Bench &bench)
{
    MeasureWithStoreFigures(bench, "marks");
}

void MeasureStoreRecording(Bench &bench)
{
    MeasureWithStoreFigures(bench, "recording");
}

void MeasureStoreLateness(Bench &bench)
{
    MeasureWithStoreFigures(bench, "lateness");
}

void MeasureStoreGrowth(Bench &bench)
{
    MeasureWithStoreFigures(bench, "growth");
}

void MeasureStoreArchive(Bench &bench)
{
    MeasureWithStoreFigures(bench, "archive");
}

} // namespace Tovrel
