/*
 * Reads one or more position blocks of the positions sheet in a single area read and writes one
 * block's cells as an IncludedSupplyChainTradeLineItem element. blocksArea spans the columns of
 * every PositionCell and the rows from the first block's data row to the last block's note row.
 * readBlocks checks the sheet and the row limit before it reads that area. writeLineItem then
 * finds each cell in those values by its row in the given block. BuildLineItemsXml ties the three
 * together for one block, with a writer that starts at depth 2.
 */
#include "lineitems.h"

#include "cellmap.h"
#include "cellreading.h"
#include "xmltext.h"

#include <excel/cellvalue.h>
#include <positions/positions.h>

#include <algorithm>
#include <iterator>

namespace einvoice
{

namespace
{

// Where a line item stands: in the root's SupplyChainTradeTransaction.
constexpr int LineItemDepth = 2;

} // namespace

// minmax_element compares by column to pick the leftmost and rightmost PositionCell; the rows come
// from the positions block functions, so the area covers every cell of every block in between.
excel::CellArea blocksArea(qint32 first, qint32 last)
{
    const auto [leftmost, rightmost] = std::minmax_element(
        std::begin(PositionCells::All), std::end(PositionCells::All),
        [](const PositionCell *a, const PositionCell *b) { return a->column < b->column; });
    return {int(positions::dataRowOfBlock(first)), columnOf(**leftmost),
            int(positions::noteRowOfBlock(last)), columnOf(**rightmost)};
}

CellValues readBlocks(excel::Worksheet *positionsSheet, qint32 first, qint32 last)
{
    if (!positionsSheet)
        throw excel::Error(QStringLiteral("The sheet %1 is not open").arg(positions::SheetName));
    // The note row of the last block is the lowest row the area reaches; it is checked before any
    // spreadsheet call, so an area running past the sheet is never requested.
    if (positions::noteRowOfBlock(last) > excel::MaxRows) {
        throw excel::Error(
            QStringLiteral("Position block %1 would lie below the last row of the sheet %2")
                .arg(last)
                .arg(positions::SheetName));
    }
    return CellValues(positionsSheet, blocksArea(first, last));
}

QString BuildLineItemsXml(excel::Worksheet *positionsSheet, qint32 block, const QLocale &locale)
{
    const CellValues cells = readBlocks(positionsSheet, block, block);
    // Depth 2 indents the element as it stands inside the document's SupplyChainTradeTransaction,
    // so the fragment fits there as it is.
    DocumentWriter writer(LineItemDepth);
    writeLineItem(writer, cells, block, locale);
    return writer.finish();
}

void writeLineItem(DocumentWriter &writer, const CellValues &blocks, qint32 block,
                   const QLocale &locale)
{
    // Both helpers look a cell up by its row in this block; at throws for a place outside the
    // values read, and a value that cannot be text fails in valueToText.
    const auto read = [&](const PositionCell &cell) {
        return excel::valueToText(blocks.at(rowOf(cell, block), columnOf(cell)), locale);
    };
    // A cell that is no number gives zero: with four decimals under a German locale that is
    // "0,0000", which documentNumber writes as "0.0000".
    const auto number = [&](const PositionCell &cell, int decimals) {
        return cii::documentNumber(readNumber(read(cell), locale), decimals, locale);
    };

    // Every cell is read and turned into text before the first write, so a failing cell throws
    // while the writer is still untouched.
    const QString lineNumber = escapeMarkup(read(PositionCells::LineNumber));
    const QString itemNumber = escapeMarkup(read(PositionCells::SellerItemNumber));
    const QString name = escapeMarkup(read(PositionCells::ItemName));
    // Line feeds are replaced after escapeMarkup, so the ampersand of the inserted reference is
    // not escaped again.
    const QString description = escapeMarkup(read(PositionCells::ItemDescription))
                                    .replace(QLatin1Char('\n'), QLatin1String("&#13;"));
    const QString quantity = number(PositionCells::Quantity, 4);
    const QString price = number(PositionCells::UnitPrice, 4);
    const QString lineTotal = number(PositionCells::LineTotal, 2);
    const QString rate = number(PositionCells::VatRate, 2);

    writer.open(u"ram:IncludedSupplyChainTradeLineItem");
    writer.open(u"ram:AssociatedDocumentLineDocument");
    writer.leaf(u"ram:LineID", lineNumber);
    writer.open(u"ram:IncludedNote");
    writer.leaf(u"ram:Content", description);
    writer.close();
    writer.close();
    writer.open(u"ram:SpecifiedTradeProduct");
    writer.leaf(u"ram:SellerAssignedID", itemNumber);
    writer.leaf(u"ram:Name", name);
    writer.close();
    writer.open(u"ram:SpecifiedLineTradeAgreement");
    // Gross and net price carry the same text, read once from the unit price cell.
    writer.open(u"ram:GrossPriceProductTradePrice");
    writer.leaf(u"ram:ChargeAmount", price);
    writer.close();
    writer.open(u"ram:NetPriceProductTradePrice");
    writer.leaf(u"ram:ChargeAmount", price);
    writer.close();
    writer.close();
    writer.open(u"ram:SpecifiedLineTradeDelivery");
    // The attribute value is written as given, without escaping.
    writer.leaf(u"ram:BilledQuantity", {{u"unitCode", u"H87"}}, quantity);
    writer.close();
    writer.open(u"ram:SpecifiedLineTradeSettlement");
    writer.open(u"ram:ApplicableTradeTax");
    writer.leaf(u"ram:TypeCode", u"VAT");
    writer.leaf(u"ram:CategoryCode", u"S");
    writer.leaf(u"ram:RateApplicablePercent", rate);
    writer.close();
    writer.open(u"ram:SpecifiedTradeSettlementLineMonetarySummation");
    writer.leaf(u"ram:LineTotalAmount", lineTotal);
    writer.close();
    writer.close();
    writer.close();
}

} // namespace einvoice
