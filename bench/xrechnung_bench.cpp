// How building the XRechnung document scales with the number of position
// blocks, read through a real LibreOffice Calc.
//
// For 1, 10, 100 and 500 blocks it prints the time per document and per
// block, the number of calls into Calc, and the tool's own share: the time
// spent outside those calls against the time spent waiting for their
// answers. The document reads each sheet in one call, so the calls stay the
// same for every block count; the goal is a document of 10 blocks in under
// 60 ms and one of 500 in under 250 ms.

#include "benchoffice.h"

#include <einvoice/ciidocument.h>
#include <positions/positions.h>

#include <QElapsedTimer>

#include <cstdio>

namespace
{

// Writes block n's data and note rows, as the positions sheet lays them out.
void fillBlock(excel::Worksheet &sheet, int n)
{
    const int data = 6 * n - 1;
    auto put = [&](const char *column, int row, const QString &text) {
        sheet.range(QLatin1String(column) + QString::number(row))->setValue(text);
    };
    put("A", data, QString::number(n));
    put("B", data, QStringLiteral("3"));
    put("D", data, QStringLiteral("ART-%1").arg(n));
    put("E", data, QStringLiteral("Artikel %1").arg(n));
    put("J", data, QStringLiteral("12.5"));
    put("K", data, QStringLiteral("37.5"));
    put("L", data, QStringLiteral("19"));
    put("E", data + 1, QStringLiteral("Beschreibung der Position %1").arg(n));
}

} // namespace

int main()
{
    BenchOffice office;
    const auto &statistics = office.statistics;
    const auto &workbook = office.workbook;
    auto invoice = workbook->worksheets(QStringLiteral("Invoice"));
    auto positionsSheet = workbook->worksheets(positions::SheetName);
    const QLocale locale(QLocale::German, QLocale::Germany);

    std::printf("%8s %12s %12s %10s %14s %10s\n", "blocks", "ms/document", "ms/block", "calls",
                "ms in Calc", "own share");
    int filled = 0;
    for (const int blocks : {1, 10, 100, 500}) {
        while (filled < blocks)
            fillBlock(*positionsSheet, ++filled);

        const qint64 callsBefore = statistics->calls;
        const qint64 waitBefore = statistics->nanoseconds;
        QElapsedTimer timer;
        timer.start();
        const QString document = einvoice::BuildXRechnungXml(
            {workbook.get(), invoice.get(), positionsSheet.get(), blocks}, locale,
            [](const QString &text) { std::fprintf(stderr, "%s\n", qPrintable(text)); });
        const qint64 total = timer.nsecsElapsed();
        const qint64 calls = statistics->calls - callsBefore;
        const qint64 waiting = statistics->nanoseconds - waitBefore;
        if (document.isEmpty())
            return 1;

        std::printf("%8d %12.1f %12.3f %10lld %14.1f %9.1f%%\n", blocks, total / 1e6,
                    total / 1e6 / blocks, static_cast<long long>(calls), waiting / 1e6,
                    100.0 * double(total - waiting) / double(waiting));
    }
    return 0;
}
