/*
 * Tests, on the in-memory fake automation, the scan that recovers the block counters from a
 * workbook and the parser of print-area rows. Each table case rebuilds the fixture's workbook with
 * only the listed cells. It then runs scanSumRow from the fresh template's counters and compares
 * both outputs. Only an exact "Summe:" in column J counts, after surrounding whitespace is
 * trimmed; the uppermost match wins.
 */
#include <positions/positions.h>

#include <tests/support/fakeexcel.h>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace
{

using excel::Variant;

struct ScanCase {
    const char *name;
    std::vector<std::pair<QString, Variant>> cells;
    qint32 nextPasteRow;
    qint32 positions;
};

class SumRowScan : public testing::Test
{
protected:
    std::shared_ptr<testsupport::FakeWorksheet>
    sheetWith(const std::vector<std::pair<QString, Variant>> &cells)
    {
        // Points the fixture at a new workbook on every call, so a case never sees the cells of
        // the one before.
        workbook = automation.addWorkbook(QStringLiteral("/w.xlsx"));
        auto sheet = workbook->addSheet(positions::SheetName);
        for (const auto &[address, value] : cells)
            sheet->setCell(address, value);
        return sheet;
    }

    testsupport::FakeAutomation automation;
    std::shared_ptr<testsupport::FakeWorkbook> workbook;
};

Variant text(const char *t)
{
    return Variant::text(QString::fromUtf8(t));
}

TEST_F(SumRowScan, findsTheUppermostExactLabel)
{
    const ScanCase cases[] = {
        {"fresh template", {{"A1", text("Pos.")}, {"J8", text("Summe:")}}, 8, 1},
        {"three blocks", {{"A1", text("Pos.")}, {"J20", text("Summe:")}}, 20, 3},
        {"no label", {{"A1", text("Pos.")}, {"J8", text("Total:")}}, 8, 1},
        {"written with a blank", {{"A1", text("x")}, {"J14", text("Summe: ")}}, 14, 2},
        {"blanks and tabs around", {{"A1", text("x")}, {"J14", text(" \tSumme:\r\n")}}, 14, 2},
        {"capitals", {{"A1", text("x")}, {"J14", text("SUMME:")}}, 8, 1},
        {"blank before the colon", {{"A1", text("x")}, {"J14", text("Summe :")}}, 8, 1},
        {"two labels",
         {{"A1", text("x")}, {"J14", text("Summe:")}, {"J26", text("Summe:")}},
         14,
         2},
        {"label in row 5", {{"A1", text("x")}, {"J5", text("Summe:")}}, 5, 1},
        {"label in row 10", {{"A1", text("x")}, {"J10", text("Summe:")}}, 10, 1},
        {"label in row 1", {{"J1", text("Summe:")}, {"J20", text("Summe:")}}, 1, 1},
        {"other column", {{"A1", text("x")}, {"K14", text("Summe:")}}, 8, 1},
        // The used range begins in row 20, so only rows 1 to 2 are looked at.
        {"used range below row 1", {{"A20", text("x")}, {"J21", text("Summe:")}}, 8, 1},
    };
    for (const ScanCase &c : cases) {
        SCOPED_TRACE(c.name);
        sheetWith(c.cells);
        // In/out counters: when no label is found they come back as given. Rows 14 and 20 give 2
        // and 3, while rows 1, 5 and 10 all give 1.
        qint32 next = 8, count = 1;
        positions::scanSumRow(*workbook, QLocale::c(), next, count);
        EXPECT_EQ(next, c.nextPasteRow);
        EXPECT_EQ(count, c.positions);
    }
}

TEST_F(SumRowScan, aCellThatCannotBeReadStopsTheScanAndKeepsTheCounters)
{
    // The error in J3 lies above the label in J8, so the read fails before the label is reached.
    // Neither counter is half updated.
    sheetWith({{"A1", text("x")}, {"J3", Variant::error(7)}, {"J8", text("Summe:")}});
    qint32 next = 8, count = 1;
    EXPECT_THROW(positions::scanSumRow(*workbook, QLocale::c(), next, count), excel::Error);
    EXPECT_EQ(next, 8);
    EXPECT_EQ(count, 1);
}

TEST_F(SumRowScan, aWorkbookWithoutThePositionsSheetFails)
{
    workbook = automation.addWorkbook(QStringLiteral("/w.xlsx"));
    workbook->addSheet(QStringLiteral("Invoice"));
    qint32 next = 8, count = 1;
    EXPECT_THROW(positions::scanSumRow(*workbook, QLocale::c(), next, count), excel::Error);
}

TEST(PrintAreaRows, readsAbsoluteAreasAndKeepsTheDefaultsOtherwise)
{
    struct Case {
        const char *address;
        qint32 first;
        qint32 last;
    };
    // Only a single absolute area counts, so relative, multi-area or three-part addresses keep 1
    // and 50. A malformed half keeps its default while the other half is still read. Quotes and
    // line breaks are skipped.
    const Case cases[] = {
        {"$A$1:$Z$50", 1, 50},
        {"$A$3:$L$120", 3, 120},
        {"", 1, 50},
        {"A1:L60", 1, 50},
        {"$A$1:$L$60,$A$70:$L$80", 1, 50},
        {"$A$1:$L$60:$A$70", 1, 50},
        {"$A$x:$L$60", 1, 60},
        {"$A$5:$Lzz", 5, 50},
        {"'$A$2':$L$30", 2, 30},
        {"$A$2\n:$L$30", 2, 30},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.address);
        // Starting at -1 shows that both outputs are written even when they end as the defaults.
        qint32 first = -1, last = -1;
        positions::ParsePrintAreaRows(QString::fromUtf8(c.address), first, last);
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(last, c.last);
    }
}

} // namespace
