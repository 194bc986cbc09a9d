// The entry list and the entry view of the real window on the display:
// filling and emptying the list, and showing an entry to its first frame.

#include "bench/Figures.h"
#include "bench/Report.h"

namespace Tovrel {

namespace {

// One instance holds the samples of one feed size, all in milliseconds. The first three vectors
// gain one sample per repetition, the last three gain one per click, so three per repetition.
struct SizeFigures {
    int entries = 0;
    std::vector<double> fill, replace, clear;
    std::vector<double> handler, firstFrame, look;
};

// The first, middle and last lines in turn: each click shows a body of
// another colour than the one on screen.
void MeasureClicks(WindowProcess &window, int repetitions, SizeFigures &figures)
{
    const int lines[] = {0, figures.entries / 2, figures.entries - 1};
    NumbersIn(window.ask("show " + QByteArray::number(lines[1])), "shown", 3);
    for (int i = 0; i < repetitions; ++i) {
        for (const int line : lines) {
            // The reply carries its three numbers in a fixed order: handler, first frame, one
            // look.
            const std::vector<double> shown = NumbersIn(window.ask("show " + QByteArray::number(line)), "shown", 3);
            figures.handler.push_back(shown[0]);
            figures.firstFrame.push_back(shown[1]);
            figures.look.push_back(shown[2]);
        }
    }
}

void MeasureFill(WindowProcess &window, int repetitions, SizeFigures &figures)
{
    // One round runs before the loop and its numbers are dropped, which keeps first-time costs out
    // of the samples.
    NumbersIn(window.ask("fill"), "filled", 3);
    for (int i = 0; i < repetitions; ++i) {
        // A single request times all three steps, so samples at the same index in the three
        // vectors come from the same round.
        const std::vector<double> filled = NumbersIn(window.ask("fill"), "filled", 3);
        figures.fill.push_back(filled[0]);
        figures.replace.push_back(filled[1]);
        figures.clear.push_back(filled[2]);
    }
}

void PrintFill(const std::vector<SizeFigures> &sizes)
{
    Report::Table table("Filling and emptying the entry list (ListBox1 of the real window), ms",
                        {"entries", "fill", "replace", "clear", "goal"});
    for (const SizeFigures &size : sizes) {
        // The goals are set for the largest feed, 100 000 entries.
        table.row({std::to_string(size.entries), Report::Spread(size.fill, 3), Report::Spread(size.replace, 3),
                   Report::Spread(size.clear, 3),
                   size.entries < 100000 ? ""
                                         : "fill " + Report::Goal(Median(size.fill), 1, " ms") + ", clear "
                           + Report::Goal(Median(size.clear), 1, " ms")});
    }
    table.print({
        "ListBox1->setLines() of one fresh line per entry into the empty list (fill) and over a full list",
        "(replace, as a listing over a listing does), and ListBox1->clear() of the full list, each call",
        "alone, timed inside the window process; the listing's own lines are put back after.",
    });
}

void PrintClicks(const std::vector<SizeFigures> &sizes)
{
    Report::Table table("Showing an entry: from the click on its line to the body's first frame, ms",
                        {"entries", "handler", "first frame", "one look", "goal"});
    // Unlike the fill table, the goal of 80 ms is applied to the median at every size.
    for (const SizeFigures &size : sizes)
        table.row({std::to_string(size.entries), Report::Spread(size.handler, 2), Report::Spread(size.firstFrame, 1),
                   Report::Spread(size.look, 2), "first frame " + Report::Goal(Median(size.firstFrame), 80, " ms")});
    table.print({
        "Clicks on the first, middle and last line in turn, in the real window on the display with the",
        "browser engine running.",
        "handler: from the click to the end of ListBox1Click (labels, page file written, view pointed at it).",
        "first frame: from the click until the entry view shows the body: each generated body gives its",
        "  page a colour of its own, and the pixel at the view's (4, 4) is read back from the display",
        "  server about every millisecond, the event loop running in between, until it has that colour.",
        "one look: what one read-back costs; the first frame may be seen up to that much late.",
    });
}

} // namespace

// Each size gets a feed server and a window process of its own, so nothing loaded for one size
// carries over to the next. Printing waits until all sizes are measured, as each table has one row
// per size.
void MeasureEntryDisplay(Bench &bench)
{
    std::vector<SizeFigures> sizes;
    for (const int entries : bench.options().sizes) {
        // Declared before the window, the server is destroyed after it and outlives the process
        // that was given its host.
        const FeedServer server(bench.feed(entries).file);
        WindowProcess window(server.host(), entries, WindowProcess::Engine::On);
        // The reference is good only until the next emplace_back, which may move the elements; it
        // is used within this pass alone.
        SizeFigures &figures = sizes.emplace_back();
        figures.entries = entries;
        MeasureFill(window, bench.options().repetitions, figures);
        MeasureClicks(window, bench.options().repetitions, figures);
        window.finish();
    }
    PrintFill(sizes);
    PrintClicks(sizes);
}

} // namespace Tovrel
