#pragma once

// The positions sheet: one block of six rows per invoice position, block n
// in rows 6n-4 to 6n+1 (block 1 in rows 2 to 7), and below the last block
// the sum row with the label "Summe:" in column J.

#include <excel/automation.h>

#include <QLocale>
#include <QString>

namespace positions
{

inline const QString SheetName = QStringLiteral("MoreInvoicePositions");
inline const QString SumLabel = QStringLiteral("Summe:");
constexpr int LabelColumn = 10; // J

// Rows of one block; block n (counted from 1) begins in row 6n-4.
constexpr qint32 BlockRows = 6;
constexpr qint64 firstRowOfBlock(qint64 block)
{
    return BlockRows * block - 4;
}
// The block's data row 6n-1, which holds its line, and its note row 6n below
// it, which holds the line's description.
constexpr qint64 dataRowOfBlock(qint64 block)
{
    return firstRowOfBlock(block) + 3;
}
constexpr qint64 noteRowOfBlock(qint64 block)
{
    return firstRowOfBlock(block) + 4;
}
// The counters of a sheet with its one model block: the sum row 8 below it,
// where the next block goes, and one position.
constexpr qint32 FirstSumRow = 8;
constexpr qint32 FirstPositions = 1;

// Finds the sum row: looks at column J of rows 1 to the used range's row
// count, top down, for a cell whose text, trimmed of blanks and control
// characters, is exactly "Summe:". The first such row becomes nextPasteRow;
// then, if nextPasteRow is beyond FirstSumRow, positions becomes the number
// of blocks above it, (nextPasteRow - 2) / 6.
// Throws excel::Error (missing sheet, application gone, a cell that cannot
// be read as text); the counters keep what they held before the failing
// read.
void scanSumRow(excel::Workbook &workbook, const QLocale &locale, qint32 &nextPasteRow,
                qint32 &positions);

// The first and last row of an absolute A1 area ("$A$1:$Z$50" gives 1 and
// 50). Anything else keeps the defaults 1 and 50 where it cannot be read:
// the empty text, an address without dollar signs, several areas.
void ParsePrintAreaRows(const QString &address, qint32 &firstRow, qint32 &lastRow);

} // namespace positions
