#include "lineitems.h"

#include "cellmap.h"
#include "cellreading.h"
#include "xmltext.h"

#include <excel/cellvalue.h>
#include <positions/positions.h>

namespace einvoice
{

namespace
{

// Where a line item stands: in the root's SupplyChainTradeTransaction.
constexpr int LineItemDepth = 2;

} // namespace

QString BuildLineItemsXml(excel::Worksheet *positionsSheet, qint32 block, const QLocale &locale)
{
    DocumentWriter writer(LineItemDepth);
    writeLineItem(writer, positionsSheet, block, locale);
    return writer.finish();
}

void writeLineItem(DocumentWriter &writer, excel::Worksheet *positionsSheet, qint32 block,
                   const QLocale &locale)
{
    if (!positionsSheet)
        throw excel::Error(QStringLiteral("The sheet %1 is not open").arg(positions::SheetName));
    const auto read = [&](const PositionCell &cell) {
        return excel::valueToText(positionsSheet->range(addressOf(cell, block))->value(), locale);
    };
    const auto number = [&](const PositionCell &cell, int decimals) {
        return cii::documentNumber(readNumber(read(cell), locale), decimals, locale);
    };

    const QString lineNumber = escapeMarkup(read(PositionCells::LineNumber));
    const QString itemNumber = escapeMarkup(read(PositionCells::SellerItemNumber));
    const QString name = escapeMarkup(read(PositionCells::ItemName));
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
    writer.open(u"ram:GrossPriceProductTradePrice");
    writer.leaf(u"ram:ChargeAmount", price);
    writer.close();
    writer.open(u"ram:NetPriceProductTradePrice");
    writer.leaf(u"ram:ChargeAmount", price);
    writer.close();
    writer.close();
    writer.open(u"ram:SpecifiedLineTradeDelivery");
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
