/*
 * Adds one position block to the positions sheet through the automation seam. It reads the print
 * area and row heights to decide on a page break, copies the model block over the old sum row,
 * writes a new sum row, and points the invoice's total cell at it. The caller's nextPasteRow and
 * positions counters carry the state from one call to the next; each call moves them on by one
 * block. After a page break, and again at the end, the clipboard is emptied and the code pauses.
 */
#include "positionblock.h"

#include "positions.h"

#include <QString>

namespace positions
{

namespace
{

const QString ModelBlock = QStringLiteral("A2:L7");
// Block 1's data row (dataRowOfBlock(1) is 5) in the line-total column; its format is what the new
// sum row gets.
const QString ModelLineTotal = QStringLiteral("K5");
const QString DefaultPrintArea = QStringLiteral("$A$1:$Z$50");
const QString NoPassword;
// firstRowOfBlock(1) = 6 - 4 = 2, the top of the model block.
const qint32 ModelFirstRow = qint32(firstRowOfBlock(1));
// The page-break test looks down to this many rows above the print area's
// last row.
constexpr int PrintAreaMargin = 6;
constexpr int ClipboardWaitMs = 300;

QString cell(char column, qint32 row)
{
    return QLatin1Char(column) + QString::number(row);
}

void emptyClipboardAndWait(Clipboard &clipboard)
{
    clipboard.empty();
    clipboard.wait(ClipboardWaitMs);
}

// Whether the printed page still holds a block of blockHeight points from
// row `row` on: the rows from there down to the limit row, summed until they
// reach the block's height.
bool pageHoldsBlock(excel::Worksheet &sheet, qint32 row, qint32 limitRow, double blockHeight)
{
    // With rows of 12.75 points and limit row 44, starting at row 39 gives six rows of 76.5,
    // enough for a block of 76.5; starting at row 40 leaves only 63.75. A start below the limit
    // row sums nothing.
    double freeHeight = 0;
    for (qint32 k = row; k <= limitRow; ++k) {
        freeHeight += sheet.rows(k)->rowHeight();
        if (freeHeight >= blockHeight)
            break;
    }
    return freeHeight >= blockHeight;
}

} // namespace

void addPositionBlock(excel::Application &application, excel::Workbook &workbook,
                      Clipboard &clipboard, const TotalCell &total, qint32 &nextPasteRow,
                      qint32 &positions)
{
    const qint32 row = nextPasteRow;
    const std::shared_ptr<excel::Worksheet> sheet = workbook.worksheets(SheetName);
    // Unprotected only when protected, but the end of the function protects the sheet whatever its
    // state was on entry.
    if (sheet->protectContents())
        sheet->unprotect(NoPassword);
    sheet->rows(row)->clear();

    QString printArea = sheet->printArea();
    if (printArea.isEmpty())
        printArea = DefaultPrintArea;
    qint32 firstRow = 1;
    qint32 lastRow = 50;
    ParsePrintAreaRows(printArea, firstRow, lastRow);
    // Six rows above the print area's end, but never above its first row: rows 1 to 50 give 44,
    // rows 30 to 33 give 30.
    const qint32 limitRow =
        lastRow - PrintAreaMargin < firstRow ? firstRow : lastRow - PrintAreaMargin;
    double blockHeight = 0;
    for (qint32 k = ModelFirstRow; k < ModelFirstRow + BlockRows; ++k)
        blockHeight += sheet->rows(k)->rowHeight();
    // The break goes above row, so the new block starts the next page.
    if (!pageHoldsBlock(*sheet, row, limitRow, blockHeight)) {
        sheet->addHPageBreak(row);
        emptyClipboardAndWait(clipboard);
    }

    const std::shared_ptr<excel::Range> model = sheet->range(ModelBlock);
    const std::shared_ptr<excel::Range> target = sheet->range(cell('A', row));
    model->copy();
    target->pasteSpecial(excel::xlPasteAll);
    model->copy();
    target->pasteSpecial(excel::xlPasteColumnWidths);
    for (qint32 k = 0; k < BlockRows; ++k) {
        const double height = sheet->rows(ModelFirstRow + k)->rowHeight();
        sheet->rows(row + k)->setRowHeight(height);
    }

    // The counters move only here, after the heights are copied: from row 8 they become 14 and 2.
    nextPasteRow = row + BlockRows;
    positions += 1;
    const qint32 sumRow = nextPasteRow;
    // A(sumRow - 3) is the new block's data row, dataRowOfBlock(positions): A11 for block 2.
    sheet->range(cell('A', sumRow - 3))->setValue(QString::number(positions));

    const QString label = cell('J', sumRow);
    const QString sum = cell('K', sumRow);
    const QString currency = cell('L', sumRow);
    // scanSumRow trims before comparing with SumLabel, so the trailing blank still matches.
    sheet->range(label)->setValue(QStringLiteral("Summe: "));
    // In the language-independent form: a local "=SUMME(...)" is an error in
    // an office whose formula language is not German.
    sheet->range(sum)->setFormula(QStringLiteral("=SUM(K2:K%1)").arg(sumRow - 1));
    sheet->range(currency)->setValue(QStringLiteral("EUR"));
    sheet->range(ModelLineTotal)->copy();
    for (const QString &address : {label, sum, currency})
        sheet->range(address)->pasteSpecial(excel::xlPasteFormats);

    // With the sum in K14 this is "=MoreInvoicePositions!K14".
    const QString netTotal = QStringLiteral("=") + SheetName + QStringLiteral("!") + sum;
    if (workbook.worksheets(total.sheet)->protectContents()) {
        workbook.worksheets(total.sheet)->unprotect(NoPassword);
        workbook.worksheets(total.sheet)->range(total.address)->setFormula(netTotal);
        workbook.worksheets(total.sheet)->protect(NoPassword);
    } else {
        workbook.worksheets(total.sheet)->range(total.address)->setFormula(netTotal);
    }

    application.setCutCopyMode(false);
    sheet->protect(NoPassword);
    // A clipboard failure here comes after the sheet is protected again and the counters have
    // moved.
    emptyClipboardAndWait(clipboard);
}

} // namespace positions
