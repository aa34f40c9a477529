#pragma once

// What adding a position block does to the empty invoice template, as a
// typed GoogleTest suite run on every backend of the spreadsheet seam: a
// backend's test program instantiates it with
//
//     INSTANTIATE_TYPED_TEST_SUITE_P(Name, PositionBlockSuite, MyTemplate);
//
// MyTemplate is default-constructed for each case and offers
//     // A fresh copy of the empty invoice template, open in application().
//     std::shared_ptr<excel::Workbook> openTemplate();
//     excel::Application &application();
//     // The sheet of the workbook as the backend holds it now.
//     positionstest::StoredSheet stored(excel::Workbook &, const QString &sheetName);
//     // Whether a pasted formula's relative references move with it, as
//     // Calc's do; the double copies formulas verbatim.
//     static constexpr bool PasteShiftsReferences;
//
// The template: block 1 in rows 2 to 7 of "MoreInvoicePositions", formatted
// in at least five ways, its line total in K5 a formula of row 5; the sum row
// 8; rows 1 to 50 as the page; no manual page break; neither sheet
// protected; L36 of "Invoice", the net total, pointing at the sum.
//
// Only what every backend shows is here: the calls in their order and
// injected failures are the double's, the office's formula language is
// Calc's; those stay with the backend's own tests.

#include "storedsheet.h"

#include <positions/positionblock.h>
#include <positions/positions.h>
#include <tests/support/countingclipboard.h>

#include <gtest/gtest.h>

#include <QLocale>
#include <QSet>

#include <memory>
#include <utility>

namespace positionstest
{

template <typename Template> class PositionBlockSuite : public testing::Test
{
protected:
    void SetUp() override { reopen(); }

    void TearDown() override { close(); }

    // Starts again on a fresh copy of the template.
    void reopen()
    {
        close();
        bind(backend.openTemplate());
    }

    // Works on the workbook from now on, with the counters of one block.
    void bind(std::shared_ptr<excel::Workbook> opened)
    {
        workbook = std::move(opened);
        ASSERT_TRUE(workbook);
        sheet = workbook->worksheets(positions::SheetName);
        invoice = workbook->worksheets(QStringLiteral("Invoice"));
        clipboard = testsupport::CountingClipboard();
        nextPasteRow = positions::FirstSumRow;
        blocks = positions::FirstPositions;
    }

    // Closes the workbook without saving, if one is open.
    void close()
    {
        if (!workbook)
            return;
        try {
            workbook->close(false);
        } catch (const excel::Error &) {
        }
        workbook.reset();
    }

    void click()
    {
        positions::addPositionBlock(backend.application(), *workbook, clipboard,
                                    {QStringLiteral("Invoice"), QStringLiteral("L36")},
                                    nextPasteRow, blocks);
    }

    StoredSheet stored(const QString &sheetName) { return backend.stored(*workbook, sheetName); }

    excel::Variant valueAt(const char *address)
    {
        return sheet->range(QLatin1String(address))->value();
    }

    Template backend;
    std::shared_ptr<excel::Workbook> workbook;
    std::shared_ptr<excel::Worksheet> sheet;
    std::shared_ptr<excel::Worksheet> invoice;
    testsupport::CountingClipboard clipboard;
    qint32 nextPasteRow = positions::FirstSumRow;
    qint32 blocks = positions::FirstPositions;
};

TYPED_TEST_SUITE_P(PositionBlockSuite);

inline QString address(char column, int row)
{
    return QLatin1Char(column) + QString::number(row);
}

TYPED_TEST_P(PositionBlockSuite, theFirstClickCopiesBlockOneWholeAndWritesTheSumRowBelowIt)
{
    // Rows of different heights, so that each one must land where it belongs.
    for (int row = 2; row <= 7; ++row)
        this->sheet->rows(row)->setRowHeight(10.0 + 2.5 * row);
    this->sheet->range(QStringLiteral("E5"))->setValue(QStringLiteral("Spannpratze"));
    const StoredSheet before = this->stored(positions::SheetName);

    this->click();

    EXPECT_EQ(this->nextPasteRow, 14);
    EXPECT_EQ(this->blocks, 2);
    const StoredSheet after = this->stored(positions::SheetName);
    QSet<QString> modelStyles;
    for (int k = 0; k < 6; ++k) {
        SCOPED_TRACE(testing::Message() << "row " << 2 + k << " and " << 8 + k);
        EXPECT_EQ(after.rowHeight(8 + k), after.rowHeight(2 + k));
        EXPECT_NEAR(after.rowHeight(2 + k), 10.0 + 2.5 * (2 + k), 0.1);
        for (char column = 'A'; column <= 'L'; ++column) {
            SCOPED_TRACE(column);
            const StoredCell model = after.cell(address(column, 2 + k));
            const StoredCell copied = after.cell(address(column, 8 + k));
            modelStyles.insert(model.style);
            EXPECT_EQ(copied.style, model.style);
            QString formula = model.formula;
            if (TypeParam::PasteShiftsReferences)
                formula.replace(QStringLiteral("5"), QStringLiteral("11"));
            EXPECT_EQ(copied.formula, formula);
            if (column == 'A' && k == 3) {
                EXPECT_EQ(copied.value, QStringLiteral("2"));
            } else if (formula.isEmpty()) {
                EXPECT_EQ(copied.value, model.value);
            }
        }
    }
    EXPECT_GE(modelStyles.size(), 5) << "block 1 has formats of its own to copy";
    EXPECT_EQ(after.cell(QStringLiteral("E11")).value, QStringLiteral("Spannpratze"));
    EXPECT_EQ(after.columnWidths, before.columnWidths);
    EXPECT_EQ(after.manualBreaks, QList<int>());

    const QString lineTotalStyle = after.cell(QStringLiteral("K5")).style;
    for (const char *cell : {"J14", "K14", "L14"})
        EXPECT_EQ(after.cell(QLatin1String(cell)).style, lineTotalStyle) << cell;
    EXPECT_EQ(after.cell(QStringLiteral("J14")),
              (StoredCell{lineTotalStyle, QString(), QStringLiteral("Summe: ")}));
    EXPECT_EQ(after.cell(QStringLiteral("K14")).formula, QStringLiteral("SUM(K2:K13)"));
    EXPECT_EQ(after.cell(QStringLiteral("L14")),
              (StoredCell{lineTotalStyle, QString(), QStringLiteral("EUR")}));
    EXPECT_EQ(after.cell(QStringLiteral("J8")), after.cell(QStringLiteral("J2")))
        << "the old sum row is block 2's first row";
    EXPECT_EQ(this->stored(QStringLiteral("Invoice")).cell(QStringLiteral("L36")).formula,
              QStringLiteral("MoreInvoicePositions!K14"));

    EXPECT_EQ(this->valueAt("A11"), excel::Variant::real(2));
    EXPECT_EQ(this->valueAt("J14"), excel::Variant::text(QStringLiteral("Summe: ")));
    EXPECT_TRUE(this->sheet->protectContents());
    // Protected without a password: the empty one lifts it.
    this->sheet->unprotect(QString());
    EXPECT_FALSE(this->sheet->protectContents());
    EXPECT_EQ(this->clipboard.emptied, 1);
    EXPECT_EQ(this->clipboard.waits, QList<int>({300}));
}

TYPED_TEST_P(PositionBlockSuite, threeClicksGiveFourBlocksAndTheSumInRow26)
{
    this->click();
    this->click();
    this->click();

    EXPECT_EQ(this->nextPasteRow, 26);
    EXPECT_EQ(this->blocks, 4);
    for (const auto &[cell, number] : {std::pair{"A5", 1}, {"A11", 2}, {"A17", 3}, {"A23", 4}})
        EXPECT_EQ(this->valueAt(cell), excel::Variant::real(number)) << cell;
    const StoredSheet after = this->stored(positions::SheetName);
    for (const int oldSumRow : {8, 14, 20}) {
        for (const char column : {'J', 'K', 'L'}) {
            EXPECT_EQ(after.cell(address(column, oldSumRow)), after.cell(address(column, 2)))
                << "the old sum row " << oldSumRow << " is a block's first row: " << column;
        }
    }
    EXPECT_EQ(after.cell(QStringLiteral("J26")).value, QStringLiteral("Summe: "));
    EXPECT_EQ(after.cell(QStringLiteral("K26")).formula, QStringLiteral("SUM(K2:K25)"));
    EXPECT_EQ(after.cell(QStringLiteral("L26")).value, QStringLiteral("EUR"));
    EXPECT_EQ(this->stored(QStringLiteral("Invoice")).cell(QStringLiteral("L36")).formula,
              QStringLiteral("MoreInvoicePositions!K26"));
    EXPECT_EQ(this->clipboard.waits, QList<int>({300, 300, 300}));

    // The scan of the workbook as it is now finds the same counters.
    qint32 next = positions::FirstSumRow, count = positions::FirstPositions;
    positions::scanSumRow(*this->workbook, QLocale::c(), next, count);
    EXPECT_EQ(next, 26);
    EXPECT_EQ(count, 4);
}

// The page is rows 1 to 50: it holds the blocks at rows 8 to 38; from row
// 44 on each block starts a new page.
TYPED_TEST_P(PositionBlockSuite, aPageBreakStandsAboveEveryBlockThatNoLongerFitsThePage)
{
    for (int click = 0; click < 8; ++click)
        this->click();

    EXPECT_EQ(this->nextPasteRow, 56);
    const StoredSheet eight = this->stored(positions::SheetName);
    EXPECT_EQ(eight.manualBreaks, QList<int>({44, 50}));
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(eight.rowHeight(50 + k), eight.rowHeight(2 + k)) << 50 + k;
    // Each break empties the clipboard and waits once more.
    EXPECT_EQ(this->clipboard.waits.size(), 8 + 2);
}

TYPED_TEST_P(PositionBlockSuite, thePositionsSheetEndsProtectedAndTheInvoiceKeepsItsProtection)
{
    const struct {
        bool positionsProtected;
        bool invoiceProtected;
    } cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "positions " << c.positionsProtected << ", invoice " << c.invoiceProtected);
        this->reopen();
        if (c.positionsProtected)
            this->sheet->protect(QString());
        if (c.invoiceProtected)
            this->invoice->protect(QString());
        ASSERT_EQ(this->sheet->protectContents(), c.positionsProtected);
        ASSERT_EQ(this->invoice->protectContents(), c.invoiceProtected);

        this->click();
        this->click();

        EXPECT_TRUE(this->sheet->protectContents());
        EXPECT_EQ(this->invoice->protectContents(), c.invoiceProtected);
        EXPECT_EQ(this->stored(QStringLiteral("Invoice")).cell(QStringLiteral("L36")).formula,
                  QStringLiteral("MoreInvoicePositions!K20"));
        // Protected without a password: the empty one lifts it.
        this->sheet->unprotect(QString());
        this->invoice->unprotect(QString());
        EXPECT_FALSE(this->sheet->protectContents());
        EXPECT_FALSE(this->invoice->protectContents());
    }
}

REGISTER_TYPED_TEST_SUITE_P(PositionBlockSuite,
                            theFirstClickCopiesBlockOneWholeAndWritesTheSumRowBelowIt,
                            threeClicksGiveFourBlocksAndTheSumInRow26,
                            aPageBreakStandsAboveEveryBlockThatNoLongerFitsThePage,
                            thePositionsSheetEndsProtectedAndTheInvoiceKeepsItsProtection);

} // namespace positionstest
