#pragma once

// One invoice position of the positions sheet as a line item of the Cross
// Industry Invoice document.

#include "documentwriter.h"

#include <excel/automation.h>

#include <QLocale>
#include <QString>

namespace einvoice
{

// The IncludedSupplyChainTradeLineItem element of position block n (counted
// from 1) of the positions sheet: 33 lines, each indented for its place in
// the document and ended by CR LF. Reads the block's cells (cellmap.h,
// PositionCells) in the order line number, item number, name, description,
// quantity, price, line total, rate, each once. Texts are made safe by
// escapeMarkup, a line feed in the description becomes "&#13;"; numbers
// are read under the locale (readNumber, 0 when a cell is no number) and
// written with four decimals (price, quantity) or two (rate, line total).
// Throws excel::Error when the sheet is null, the spreadsheet fails or a
// cell cannot be read as text.
QString BuildLineItemsXml(excel::Worksheet *positionsSheet, qint32 block, const QLocale &locale);

// The same element written into the writer at its depth, where the document
// holds its line items; fails as BuildLineItemsXml, and then has written
// nothing.
void writeLineItem(DocumentWriter &writer, excel::Worksheet *positionsSheet, qint32 block,
                   const QLocale &locale);

} // namespace einvoice
