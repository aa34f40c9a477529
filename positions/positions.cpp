/*
 * Reads the layout of the positions sheet back from the workbook. scanSumRow finds the row
 * labelled SumLabel and derives the block count from it. ParsePrintAreaRows takes the first and
 * last row out of an A1 print-area address. Both turn text into pieces with splitPieces, which
 * also drops quotes and empty pieces.
 */
#include "positions.h"

#include <excel/cellvalue.h>

#include <QStringList>

namespace positions
{

namespace
{

// Splits at the delimiter and at line breaks; a part enclosed in single or
// double quotation marks is kept whole, without its quotes. Empty pieces are
// dropped.
QStringList splitPieces(const QString &text, QChar delimiter)
{
    QStringList pieces;
    QString current;
    QChar quote;
    auto finish = [&] {
        if (!current.isEmpty())
            pieces.append(current);
        current.clear();
    };
    for (const QChar c : text) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                current.append(c);
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == delimiter || c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            finish();
        } else {
            current.append(c);
        }
    }
    finish();
    return pieces;
}

qint32 rowOf(const QString &corner, qint32 fallback)
{
    // "$A$1" splits into "A" and "1", giving 1; "A1" has no dollar sign, so it gives one piece and
    // the fallback.
    const QStringList parts = splitPieces(corner, QLatin1Char('$'));
    if (parts.size() < 2)
        return fallback;
    bool ok = false;
    const qint32 row = parts.at(1).toInt(&ok, 10);
    return ok ? row : fallback;
}

} // namespace

void scanSumRow(excel::Workbook &workbook, const QLocale &locale, qint32 &nextPasteRow,
                qint32 &positions)
{
    const std::shared_ptr<excel::Worksheet> sheet = workbook.worksheets(SheetName);
    const int rowCount = sheet->usedRangeRowCount();
    for (int row = 1; row <= rowCount; ++row) {
        const QString label =
            excel::trimmed(excel::valueToText(sheet->cells(row, LabelColumn)->value(), locale));
        if (label == SumLabel) {
            nextPasteRow = row;
            break;
        }
    }
    // Without a matching label nextPasteRow keeps its value; a sum row at 14 gives (14 - 2) / 6 =
    // 2 positions.
    if (nextPasteRow > FirstSumRow)
        positions = (nextPasteRow - firstRowOfBlock(1)) / BlockRows;
}

void ParsePrintAreaRows(const QString &address, qint32 &firstRow, qint32 &lastRow)
{
    firstRow = 1;
    lastRow = 50;
    if (address.isEmpty())
        return;
    const QStringList corners = splitPieces(address, QLatin1Char(':'));
    // Several areas joined by commas split into more than two pieces, so the defaults stay.
    if (corners.size() != 2)
        return;
    firstRow = rowOf(corners.at(0), 1);
    lastRow = rowOf(corners.at(1), 50);
}

} // namespace positions
