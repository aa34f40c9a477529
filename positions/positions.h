#pragma once

// The positions sheet: one block of six rows per invoice position, block n
// in rows 6n-4 to 6n+1 (block 1 in rows 2 to 7), and below the last block
// the sum row with the label "Summe:" in column J.

#include <automation.h>

#include <QLocale>
#include <QString>

namespace positions
{

inline const QString SheetName = QStringLiteral("MoreInvoicePositions");
inline const QString SumLabel = QStringLiteral("Summe:");
constexpr int LabelColumn = 10; // J

// Finds the sum row: looks at column J of rows 1 to the used range's row
// count, top down, for a cell whose text, trimmed of blanks and control
// characters, is exactly "Summe:". The first such row becomes nextPasteRow;
// then, if nextPasteRow is beyond 8, positions becomes (nextPasteRow - 2) / 6.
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
