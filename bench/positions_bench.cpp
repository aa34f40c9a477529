// What a click on "New position" costs as the positions sheet grows, on the
// empty template in a real LibreOffice Calc.
//
// For the five clicks that add blocks 2 to 6, 10 to 14, 50 to 54 and 100 to
// 104 it prints the median click's time beyond its own waits (the 300 ms
// after each emptying of the clipboard, counted here instead of slept), those
// waits and the time spent waiting for Calc's answers, and the fewest and
// most calls into Calc a click made. The goal is a number of calls per click
// that does not grow with the blocks, and at most 150 ms per click beyond the
// waits at 100 blocks.

#include "benchoffice.h"

#include <einvoice/cellmap.h>
#include <positions/positionblock.h>
#include <positions/positions.h>

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace
{

// The headless office keeps its clipboard to itself: nothing to empty, and
// the waits are added up instead of slept.
class CountedWaits : public positions::Clipboard
{
public:
    qint64 waitedMs = 0;
    void empty() override {}
    void wait(int milliseconds) override { waitedMs += milliseconds; }
};

struct Click {
    qint64 nanoseconds;
    qint64 waitedMs;
    qint64 calls;
    qint64 inCalc;
};

constexpr int Samples = 5;
const positions::TotalCell NetTotal{einvoice::InvoiceSheetName,
                                    einvoice::addressOf(einvoice::InvoiceCell::NetTotal)};

} // namespace

int main()
{
    BenchOffice office;
    const auto &statistics = office.statistics;
    const auto &app = office.app;
    const auto &workbook = office.workbook;
    CountedWaits clipboard;
    qint32 nextPasteRow = 8;
    qint32 blocks = 1;

    std::printf("%8s %10s %16s %10s %10s %14s\n", "blocks", "sum rows", "ms beyond waits",
                "waits ms", "calls", "ms in Calc");
    for (const int first : {2, 10, 50, 100}) {
        while (blocks < first - 1)
            positions::addPositionBlock(*app, *workbook, clipboard, NetTotal, nextPasteRow, blocks);

        // The click in the middle of Samples clicks, by its time: a machine
        // busy with other work makes single clicks slow at random.
        std::vector<Click> clicks;
        for (int i = 0; i < Samples; ++i) {
            const qint64 callsBefore = statistics->calls;
            const qint64 inCalcBefore = statistics->nanoseconds;
            const qint64 waitedBefore = clipboard.waitedMs;
            QElapsedTimer timer;
            timer.start();
            positions::addPositionBlock(*app, *workbook, clipboard, NetTotal, nextPasteRow, blocks);
            clicks.push_back({timer.nsecsElapsed(), clipboard.waitedMs - waitedBefore,
                              statistics->calls - callsBefore,
                              statistics->nanoseconds - inCalcBefore});
        }
        std::sort(clicks.begin(), clicks.end(),
                  [](const Click &a, const Click &b) { return a.nanoseconds < b.nanoseconds; });
        const Click &median = clicks[Samples / 2];
        qint64 fewestCalls = clicks.front().calls, mostCalls = clicks.front().calls;
        for (const Click &click : clicks) {
            fewestCalls = std::min(fewestCalls, click.calls);
            mostCalls = std::max(mostCalls, click.calls);
        }
        std::printf("%4d-%-3d %4d-%-5d %16.1f %10lld %5lld-%-4lld %14.1f\n", first,
                    first + Samples - 1, 6 * first + 2, nextPasteRow, median.nanoseconds / 1e6,
                    static_cast<long long>(median.waitedMs), static_cast<long long>(fewestCalls),
                    static_cast<long long>(mostCalls), median.inCalc / 1e6);
    }
    workbook->close(false);
    app->quit();
    return 0;
}
