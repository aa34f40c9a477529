// Adding a position block on the in-memory double: the suite every backend
// passes (positionblocksuite.h), and what only the double shows - the calls
// in their order, failures injected at any of them, any print area and row
// heights, and state the seam does not hand out.

#include "positionblocksuite.h"

#include <tests/support/fakeexcel.h>

#include <functional>

namespace
{

using excel::Variant;
using testsupport::FakeCell;

// The positions sheet's name as positions::SheetName has it.
const QString Positions = QStringLiteral("MoreInvoicePositions");
// Where the new sum is pointed; the template's L36 starts out referring to K8.
const positions::TotalCell NetTotal{QStringLiteral("Invoice"), QStringLiteral("L36")};

// A cell with its value, its format name and, for formula cells, the formula the double keeps
// beside the value.
FakeCell formatted(const Variant &value, const char *format, const char *formula = "")
{
    FakeCell cell;
    cell.value = value;
    cell.formula = QString::fromUtf8(formula);
    cell.format = QString::fromUtf8(format);
    return cell;
}

// One call a line, for a readable difference.
std::string lines(const QStringList &calls)
{
    return calls.join(QLatin1Char('\n')).toStdString();
}

Variant text(const char *t)
{
    return Variant::text(QString::fromUtf8(t));
}

// The empty invoice template in memory as the workbook file path: block 1
// in rows 2 to 7 with its own formats, column widths and row heights, the
// sum row in row 8, the print area of rows 1 to 50, and L36 of "Invoice"
// pointing at the sum.
std::shared_ptr<testsupport::FakeWorkbook> addEmptyTemplate(testsupport::FakeAutomation &automation,
                                                            const QString &path)
{
    auto file = automation.addWorkbook(path);
    auto invoice = file->addSheet(QStringLiteral("Invoice"));
    invoice->setCell(QStringLiteral("L36"), formatted(text("=MoreInvoicePositions!K8"), "amount",
                                                      "=MoreInvoicePositions!K8"));
    auto sheet = file->addSheet(Positions);
    sheet->setCell(QStringLiteral("A1"), formatted(text("Positionsaufstellung"), "title"));
    const char *headings[] = {"Pos.", "Menge", "Einheit", "Art.-Nr.",    "Bezeichnung", "",
                              "",     "",      "",        "Einzelpreis", "Gesamt",      "USt %"};
    // Row 4 holds the headings and row 7 the "end" format over all twelve columns; column n gets
    // width 4 + n, 5 for A up to 16 for L.
    for (int column = 1; column <= 12; ++column) {
        if (*headings[column - 1])
            sheet->setCell(4, column, formatted(text(headings[column - 1]), "heading"));
        sheet->setCell(7, column, formatted(Variant(), "end"));
        sheet->setColumnWidth(column, 4.0 + column);
    }
    sheet->setCell(QStringLiteral("A5"), formatted(Variant::real(1), "number"));
    sheet->setCell(QStringLiteral("E5"), formatted(Variant(), "item"));
    sheet->setCell(QStringLiteral("J5"), formatted(Variant(), "amount"));
    // Row 5 is block 1's data row: K5 holds the line formula and lends its format to each new sum
    // row.
    sheet->setCell(QStringLiteral("K5"), formatted(text("=B5*J5"), "amount", "=B5*J5"));
    sheet->setCell(QStringLiteral("L5"), formatted(Variant::real(19), "rate"));
    sheet->setCell(QStringLiteral("E6"), formatted(Variant(), "note"));
    sheet->setCell(QStringLiteral("J8"), formatted(text("Summe:"), "label"));
    // Row 8 is the first sum row, FirstSumRow, with K8 summing block 1.
    sheet->setCell(QStringLiteral("K8"), formatted(text("=SUM(K2:K7)"), "sum", "=SUM(K2:K7)"));
    sheet->setCell(QStringLiteral("L8"), formatted(text("EUR"), "label"));
    // Rows 1 to 50, so the page-break limit row is 44.
    sheet->setPrintArea(QStringLiteral("$A$1:$L$50"));
    return file;
}

// The template as the position-block suite takes it: a fresh copy in a new
// double for each case, read back from the double's state.
class FakeTemplate
{
public:
    // The double's value of the flag that the Calc template sets to true.
    static constexpr bool PasteShiftsReferences = false;

    std::shared_ptr<excel::Workbook> openTemplate()
    {
        // Each call adds a new file, /Rechnung-1.xlsx, /Rechnung-2.xlsx and so on, and opens it in
        // a new application.
        const QString path = QStringLiteral("/Rechnung-%1.xlsx").arg(++m_copies);
        addEmptyTemplate(m_automation, path);
        m_application = m_automation.addApplication();
        return m_application->workbooksOpen(path);
    }

    excel::Application &application() { return *m_application; }

    positionstest::StoredSheet stored(excel::Workbook &workbook, const QString &sheetName)
    {
        // A reference cast: a workbook that is not the double's throws std::bad_cast.
        const auto sheet = dynamic_cast<testsupport::FakeWorkbook &>(workbook).sheet(sheetName);
        positionstest::StoredSheet stored;
        for (const auto &[at, cell] : sheet->usedCells()) {
            const auto &[row, column] = at;
            // Values as the xlsx reader gives them: text as it is, an empty cell as the empty
            // text, any other value as its real number, so 35 becomes "35".
            const QString value = cell.value.type() == Variant::Type::Text ? cell.value.textValue()
                                  : cell.value.isEmpty()                   ? QString()
                                                         : QString::number(cell.value.realValue());
            QString formula = cell.formula;
            // Without the "=", as a formula is stored in the file.
            if (formula.startsWith(u'='))
                formula.remove(0, 1);
            stored.cells[testsupport::formatA1({row, column, row, column})] = {cell.format, formula,
                                                                               value};
        }
        stored.defaultRowHeight = testsupport::kDefaultRowHeight;
        // Every row up to 128 and every column up to 64 is listed, also those at the default.
        for (int row = 1; row <= 128; ++row)
            stored.rowHeights[row] = sheet->rowHeightAt(row);
        for (int column = 1; column <= 64; ++column)
            stored.columnWidths[column] = sheet->columnWidth(column);
        // The rows above which the double holds a manual break, the form manualBreaks expects.
        stored.manualBreaks = sheet->hPageBreaks();
        return stored;
    }

private:
    testsupport::FakeAutomation m_automation;
    std::shared_ptr<testsupport::FakeApplication> m_application;
    int m_copies = 0;
};

} // namespace

namespace positionstest
{
INSTANTIATE_TYPED_TEST_SUITE_P(Double, PositionBlockSuite, FakeTemplate);
} // namespace positionstest

namespace
{

// The template in a double that logs every call, the clipboard's among them.
class AddingABlock : public testing::Test
{
protected:
    // Also run by table cases to start each row afresh.
    void SetUp() override
    {
        // Called again for each table row: failures, clipboard counts and counters from the row
        // before are reset, and a fresh template is opened.
        automation.clearFailures();
        clipboard = testsupport::CountingClipboard();
        // The counters of the empty template: sum row 8, one position.
        nextPasteRow = 8;
        blocks = 1;
        auto file = addEmptyTemplate(automation, QStringLiteral("/Rechnung.xlsx"));
        invoice = file->sheet(QStringLiteral("Invoice"));
        sheet = file->sheet(Positions);
        application = automation.addApplication();
        workbook = application->workbooksOpen(QStringLiteral("/Rechnung.xlsx"));
        // The clipboard logs into the automation's call list, so its calls appear in order among
        // the spreadsheet's.
        clipboard.log = &automation;
        // Drops the calls made while opening, so the list starts with the click.
        automation.clearCalls();
    }

    void click()
    {
        positions::addPositionBlock(*application, *workbook, clipboard, NetTotal, nextPasteRow,
                                    blocks);
    }

    // What the click reported, empty when it went through.
    QString clickError()
    {
        try {
            click();
        } catch (const std::exception &e) {
            // Any std::exception thrown by the click becomes its message.
            return QString::fromUtf8(e.what());
        }
        return QString();
    }

    testsupport::FakeAutomation automation;
    std::shared_ptr<testsupport::FakeApplication> application;
    std::shared_ptr<excel::Workbook> workbook;
    std::shared_ptr<testsupport::FakeWorksheet> invoice;
    // The double's sheets, for reading state the seam does not hand out.
    std::shared_ptr<testsupport::FakeWorksheet> sheet;
    testsupport::CountingClipboard clipboard;
    qint32 nextPasteRow = 8;
    qint32 blocks = 1;
};

TEST_F(AddingABlock, theFirstClickMakesItsCallsInTheOrderOfItsSteps)
{
    click();

    // At row 8 with rows of 12.75 points, model rows 2 to 7 are read, then free rows 8 to 13.
    // There 6 × 12.75 = 76.5 reaches the block's height and the loop stops. No page break is due,
    // so the clipboard is called only at the end.
    const QStringList expected = {
        // 1, 2: unprotect when protected, clear the old sum row
        "Workbook.worksheets(MoreInvoicePositions)",
        "Worksheet.protectContents(MoreInvoicePositions)",
        "Worksheet.rows(MoreInvoicePositions, 8)",
        "Range.clear(MoreInvoicePositions!8:8)",
        // 3 to 6: print area, block height, free height down to row 13
        "Worksheet.printArea(MoreInvoicePositions)",
        "Worksheet.rows(MoreInvoicePositions, 2)",
        "Range.rowHeight(MoreInvoicePositions!2:2)",
        "Worksheet.rows(MoreInvoicePositions, 3)",
        "Range.rowHeight(MoreInvoicePositions!3:3)",
        "Worksheet.rows(MoreInvoicePositions, 4)",
        "Range.rowHeight(MoreInvoicePositions!4:4)",
        "Worksheet.rows(MoreInvoicePositions, 5)",
        "Range.rowHeight(MoreInvoicePositions!5:5)",
        "Worksheet.rows(MoreInvoicePositions, 6)",
        "Range.rowHeight(MoreInvoicePositions!6:6)",
        "Worksheet.rows(MoreInvoicePositions, 7)",
        "Range.rowHeight(MoreInvoicePositions!7:7)",
        "Worksheet.rows(MoreInvoicePositions, 8)",
        "Range.rowHeight(MoreInvoicePositions!8:8)",
        "Worksheet.rows(MoreInvoicePositions, 9)",
        "Range.rowHeight(MoreInvoicePositions!9:9)",
        "Worksheet.rows(MoreInvoicePositions, 10)",
        "Range.rowHeight(MoreInvoicePositions!10:10)",
        "Worksheet.rows(MoreInvoicePositions, 11)",
        "Range.rowHeight(MoreInvoicePositions!11:11)",
        "Worksheet.rows(MoreInvoicePositions, 12)",
        "Range.rowHeight(MoreInvoicePositions!12:12)",
        "Worksheet.rows(MoreInvoicePositions, 13)",
        "Range.rowHeight(MoreInvoicePositions!13:13)",
        // 8: the model block, all and then the column widths
        "Worksheet.range(MoreInvoicePositions, A2:L7)",
        "Worksheet.range(MoreInvoicePositions, A8)",
        "Range.copy(MoreInvoicePositions!A2:L7)",
        "Range.pasteSpecial(MoreInvoicePositions!A8, xlPasteAll)",
        "Range.copy(MoreInvoicePositions!A2:L7)",
        "Range.pasteSpecial(MoreInvoicePositions!A8, xlPasteColumnWidths)",
        // 9: the row heights
        "Worksheet.rows(MoreInvoicePositions, 2)",
        "Range.rowHeight(MoreInvoicePositions!2:2)",
        "Worksheet.rows(MoreInvoicePositions, 8)",
        "Range.setRowHeight(MoreInvoicePositions!8:8, 12.75)",
        "Worksheet.rows(MoreInvoicePositions, 3)",
        "Range.rowHeight(MoreInvoicePositions!3:3)",
        "Worksheet.rows(MoreInvoicePositions, 9)",
        "Range.setRowHeight(MoreInvoicePositions!9:9, 12.75)",
        "Worksheet.rows(MoreInvoicePositions, 4)",
        "Range.rowHeight(MoreInvoicePositions!4:4)",
        "Worksheet.rows(MoreInvoicePositions, 10)",
        "Range.setRowHeight(MoreInvoicePositions!10:10, 12.75)",
        "Worksheet.rows(MoreInvoicePositions, 5)",
        "Range.rowHeight(MoreInvoicePositions!5:5)",
        "Worksheet.rows(MoreInvoicePositions, 11)",
        "Range.setRowHeight(MoreInvoicePositions!11:11, 12.75)",
        "Worksheet.rows(MoreInvoicePositions, 6)",
        "Range.rowHeight(MoreInvoicePositions!6:6)",
        "Worksheet.rows(MoreInvoicePositions, 12)",
        "Range.setRowHeight(MoreInvoicePositions!12:12, 12.75)",
        "Worksheet.rows(MoreInvoicePositions, 7)",
        "Range.rowHeight(MoreInvoicePositions!7:7)",
        "Worksheet.rows(MoreInvoicePositions, 13)",
        "Range.setRowHeight(MoreInvoicePositions!13:13, 12.75)",
        // 11, 12: the block's number and the sum row
        "Worksheet.range(MoreInvoicePositions, A11)",
        "Range.setValue(MoreInvoicePositions!A11, 2)",
        "Worksheet.range(MoreInvoicePositions, J14)",
        "Range.setValue(MoreInvoicePositions!J14, Summe: )",
        "Worksheet.range(MoreInvoicePositions, K14)",
        "Range.setFormula(MoreInvoicePositions!K14, =SUM(K2:K13))",
        "Worksheet.range(MoreInvoicePositions, L14)",
        "Range.setValue(MoreInvoicePositions!L14, EUR)",
        // 13: the sum row in the format of K5
        "Worksheet.range(MoreInvoicePositions, K5)",
        "Range.copy(MoreInvoicePositions!K5)",
        "Worksheet.range(MoreInvoicePositions, J14)",
        "Range.pasteSpecial(MoreInvoicePositions!J14, xlPasteFormats)",
        "Worksheet.range(MoreInvoicePositions, K14)",
        "Range.pasteSpecial(MoreInvoicePositions!K14, xlPasteFormats)",
        "Worksheet.range(MoreInvoicePositions, L14)",
        "Range.pasteSpecial(MoreInvoicePositions!L14, xlPasteFormats)",
        // 14: the invoice's net total, the sheet taken anew at each use
        "Workbook.worksheets(Invoice)",
        "Worksheet.protectContents(Invoice)",
        "Workbook.worksheets(Invoice)",
        "Worksheet.range(Invoice, L36)",
        "Range.setFormula(Invoice!L36, =MoreInvoicePositions!K14)",
        // 15 to 17
        "Application.setCutCopyMode(false)",
        "Worksheet.protect(MoreInvoicePositions, )",
        "Clipboard.empty",
        "Clipboard.wait(300)",
    };
    // Joined one call per line, so a mismatch shows as a line-by-line difference.
    EXPECT_EQ(lines(automation.calls()), lines(expected));
}

// What the seam does not hand out: the formulas go in language-independent
// (Calc's own tests show it through an office speaking German), the total
// cell keeps its format, and nothing is left copied.
TEST_F(AddingABlock, leavesNoLocalFormulaNoCopyModeAndTheTotalCellsFormat)
{
    click();

    // Every used cell of the positions sheet is checked, not only the written ones.
    for (const auto &[at, cell] : sheet->usedCells())
        EXPECT_FALSE(cell.localFormula) << at.first << ", " << at.second;
    EXPECT_FALSE(invoice->cell(QStringLiteral("L36")).localFormula);
    // Only L36's formula is set, so its format stays the template's "amount".
    EXPECT_EQ(invoice->cell(QStringLiteral("L36")).format, QStringLiteral("amount"));
    EXPECT_FALSE(application->isCutCopyMode());
}

TEST_F(AddingABlock, aPageBreakGoesAboveTheBlockWhenThePageHasNoRoomLeft)
{
    struct Case {
        const char *name;
        const char *printArea;
        qint32 row;
        // Row heights set before the click, from row to height in points.
        std::vector<std::pair<int, double>> heights;
        bool pageBreak;
    };
    // Rows are 12.75 points high unless given; block 1 is 6 rows high.
    const Case cases[] = {
        {"first block", "$A$1:$L$50", 8, {}, false},
        {"fits exactly above the limit row 44", "$A$1:$L$50", 38, {}, false},
        {"limit row 44 is the last row counted", "$A$1:$L$50", 39, {}, false},
        {"five rows left", "$A$1:$L$50", 40, {}, true},
        {"only row 44 left", "$A$1:$L$50", 44, {}, true},
        {"below the limit row", "$A$1:$L$50", 50, {}, true},
        {"far below", "$A$1:$L$50", 104, {}, true},
        {"no print area is rows 1 to 50", "", 39, {}, false},
        {"no print area, five rows left", "", 40, {}, true},
        {"rows 1 to 120: limit row 114", "$A$1:$L$120", 109, {}, false},
        {"rows 1 to 120, five rows left", "$A$1:$L$120", 110, {}, true},
        {"an address it cannot read is rows 1 to 50", "A1:L120", 40, {}, true},
        {"one tall row holds the block", "$A$1:$L$50", 44, {{44, 80}}, false},
        {"a tall model row needs more room", "$A$1:$L$50", 39, {{3, 20}}, true},
        {"rows shorter than the model's", "$A$1:$L$50", 39, {{41, 5}}, true},
        {"a tall row beyond the limit row does not count", "$A$1:$L$50", 40, {{45, 80}}, true},
        {"the limit row is at least the first row", "$A$30:$L$33", 30, {{30, 80}}, false},
    };
    // With rows 1 to 50 the limit is 44. From row 39, rows 39 to 44 give 76.5, the block's height;
    // from row 40 only 63.75 is left. "A1:L120" has no dollar signs and reads as rows 1 to 50.
    // Rows 30 to 33 give 27, raised to the first row 30, and one row of 80 holds the block. A
    // model row 3 of 20 makes the block 83.75 high; a row 41 of 5 leaves 68.75; row 45 lies beyond
    // the limit.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh template for each row, so breaks and heights from the row before do not carry
        // over.
        SetUp();
        sheet->setPrintArea(QString::fromUtf8(c.printArea));
        for (const auto &[row, height] : c.heights)
            sheet->setRowHeightAt(row, height);
        nextPasteRow = c.row;
        // The block count scanSumRow would derive, (38 - 2) / 6 = 6; integer division gives 6 for
        // 39 too.
        blocks = (c.row - 2) / 6;

        click();

        const QStringList calls = automation.calls();
        if (c.pageBreak) {
            // The break stands above the pasted block's first row.
            EXPECT_EQ(sheet->hPageBreaks(), QList<int>({c.row}));
            // One pause after the break and one at the end.
            EXPECT_EQ(clipboard.waits, QList<int>({300, 300}));
            const qsizetype at = calls.indexOf(
                QStringLiteral("Worksheet.addHPageBreak(MoreInvoicePositions, %1)").arg(c.row));
            ASSERT_GE(at, 0);
            // The clipboard is emptied right after the break and before the model block is taken.
            EXPECT_EQ(lines(calls.mid(at + 1, 3)),
                      lines({"Clipboard.empty", "Clipboard.wait(300)",
                             "Worksheet.range(MoreInvoicePositions, A2:L7)"}));
        } else {
            EXPECT_TRUE(sheet->hPageBreaks().isEmpty());
            // Without a break there is only the final pause.
            EXPECT_EQ(clipboard.waits, QList<int>({300}));
        }
        // Never more rows read than the block needs: 6 model rows, at most
        // 6 free ones, 6 copied.
        EXPECT_LE(calls.filter(QStringLiteral("Range.rowHeight(")).size(), 18);
        // The counters move by one block whether or not a break was added.
        EXPECT_EQ(nextPasteRow, c.row + 6);
    }
}

TEST_F(AddingABlock, unprotectsOnlyTheSheetsThatAreProtected)
{
    struct Case {
        bool positionsProtected;
        bool invoiceProtected;
    };
    // All four combinations of the two sheets' protection.
    for (const Case c :
         {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}}) {
        SCOPED_TRACE(testing::Message()
                     << "positions " << c.positionsProtected << ", invoice " << c.invoiceProtected);
        SetUp();
        sheet->setProtection(c.positionsProtected);
        invoice->setProtection(c.invoiceProtected);

        // Every combination goes through without an error.
        EXPECT_EQ(clickError(), QString());

        const QStringList calls = automation.calls();
        // unprotect is called on a sheet if and only if it was protected.
        EXPECT_EQ(calls.contains(QStringLiteral("Worksheet.unprotect(Invoice, )")),
                  c.invoiceProtected);
        EXPECT_EQ(calls.contains(QStringLiteral("Worksheet.unprotect(MoreInvoicePositions, )")),
                  c.positionsProtected);
    }
}

TEST_F(AddingABlock, aFailureStopsTheStepsAndLeavesWhatWasDone)
{
    struct Case {
        const char *name;
        std::function<void()> arrange;
        const char *message;
        qint32 nextPasteRow;
        qint32 blocks;
        bool positionsProtectedAfter;
        // The call the log should end with, the one that failed.
        const char *lastCall;
    };
    // A wrong password fails at the first unprotect and leaves the sheet protected. The page-break
    // cases start at row 44, where only row 44 is left above the limit, so a break is due. A
    // failure there, with the sheet protected on entry, leaves it unprotected. Until the row
    // heights are set the counters stay put; from the block's number on they have moved to 14 and
    // 2. Only the last case reaches the final protect.
    const Case cases[] = {
        {"a password other than the empty one",
         [this] { sheet->setProtection(true, QStringLiteral("geheim")); },
         "The password you supplied is not correct.", 8, 1, true,
         "Worksheet.unprotect(MoreInvoicePositions, )"},
        {"the spreadsheet has gone",
         [this] { application->setGone(true, QStringLiteral("Calc has gone")); }, "Calc has gone",
         8, 1, false, "Workbook.worksheets(MoreInvoicePositions)"},
        {"the page break is refused",
         [this] {
             sheet->setProtection(true);
             nextPasteRow = 44;
             blocks = 7;
             automation.failOn(QStringLiteral("Worksheet.addHPageBreak"),
                               QStringLiteral("No break here"));
         },
         "No break here", 44, 7, false, "Worksheet.addHPageBreak(MoreInvoicePositions, 44)"},
        {"the clipboard is held after the page break",
         [this] {
             nextPasteRow = 44;
             blocks = 7;
             // The refusal hits the first empty, the one right after the break at row 44.
             clipboard.refusal = QStringLiteral("The clipboard is in use");
         },
         "The clipboard is in use", 44, 7, false, "Clipboard.empty"},
        {"a row height that cannot be set",
         [this] { automation.failOn(QStringLiteral("Range.setRowHeight"), QStringLiteral("No")); },
         "No", 8, 1, false, "Range.setRowHeight(MoreInvoicePositions!8:8, 12.75)"},
        {"the number cannot be written",
         [this] {
             // Written after the counters have moved, so they show 14 and 2 after the failure.
             automation.failOn(QStringLiteral("Range.setValue(MoreInvoicePositions!A11, 2)"),
                               QStringLiteral("Locked"));
         },
         "Locked", 14, 2, false, "Range.setValue(MoreInvoicePositions!A11, 2)"},
        {"a workbook without the invoice sheet",
         [this] {
             automation.failOn(QStringLiteral("Workbook.worksheets(Invoice)"),
                               QStringLiteral("No sheet Invoice"));
         },
         "No sheet Invoice", 14, 2, false, "Workbook.worksheets(Invoice)"},
        {"the clipboard is held at the end",
         [this] { clipboard.refusal = QStringLiteral("The clipboard is in use"); },
         "The clipboard is in use", 14, 2, true, "Clipboard.empty"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // Runs after SetUp, so it changes the fresh template.
        c.arrange();

        EXPECT_EQ(clickError(), QString::fromUtf8(c.message));

        EXPECT_EQ(nextPasteRow, c.nextPasteRow);
        EXPECT_EQ(blocks, c.blocks);
        // Whether the positions sheet is left protected depends on how far the steps got.
        EXPECT_EQ(sheet->isContentsProtected(), c.positionsProtectedAfter);
        // The last logged call is the one that failed; value() gives the empty text for an empty
        // list.
        EXPECT_EQ(automation.calls().value(automation.calls().size() - 1),
                  QString::fromUtf8(c.lastCall))
            << "nothing is called after the failure";
    }
}

} // namespace
