#pragma once

// One invoice position of the positions sheet as a line item of the Cross
// Industry Invoice document.

#include "cellreading.h"
#include "documentwriter.h"

#include <excel/automation.h>

#include <QLocale>
#include <QString>

namespace einvoice
{

// The area of the positions sheet that holds blocks first to last (counted
// from 1), which must lie within the sheet's rows: from the first block's
// data row to the last block's note row, over the columns of PositionCells
// (cellmap.h).
excel::CellArea blocksArea(qint32 first, qint32 last);

// The cells of blocks first to last, read in one call. Throws excel::Error
// when the sheet is null, the last block would lie below the sheet's last
// row, or the spreadsheet fails.
CellValues readBlocks(excel::Worksheet *positionsSheet, qint32 first, qint32 last);

// The IncludedSupplyChainTradeLineItem element of position block n (counted
// from 1) of the positions sheet: 33 lines, each indented for its place in
// the document and ended by CR LF. Reads the block's cells (cellmap.h,
// PositionCells) in one call, then turns them into text in the order line
// number, item number, name, description, quantity, price, line total,
// rate. Texts are made safe by escapeMarkup, a line feed in the description
// becomes "&#13;"; numbers are read under the locale (readNumber, 0 when a
// cell is no number) and written with four decimals (price, quantity) or
// two (rate, line total). Throws excel::Error when the sheet is null, the
// spreadsheet fails or a cell cannot be read as text.
QString BuildLineItemsXml(excel::Worksheet *positionsSheet, qint32 block, const QLocale &locale);

// The same element of the block, its cells taken from those read of its
// blocks (readBlocks), written into the writer at its depth, where the
// document holds its line items; fails as BuildLineItemsXml for a cell that
// cannot be text, and then has written nothing.
void writeLineItem(DocumentWriter &writer, const CellValues &blocks, qint32 block,
                   const QLocale &locale);

} // namespace einvoice
