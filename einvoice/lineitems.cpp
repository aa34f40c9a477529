#include "lineitems.h"

#include "cellmap.h"
#include "cellreading.h"
#include "documentlines.h"
#include "xmltext.h"

#include <excel/cellvalue.h>
#include <positions/positions.h>

namespace einvoice
{

QString BuildLineItemsXml(excel::Worksheet *positionsSheet, qint32 block, const QLocale &locale)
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

    DocumentLines lines;
    lines.add(8, {u"<ram:IncludedSupplyChainTradeLineItem>"});
    lines.add(12, {u"<ram:AssociatedDocumentLineDocument>"});
    lines.add(16, {u"<ram:LineID>", lineNumber, u"</ram:LineID>"});
    lines.add(16, {u"<ram:IncludedNote>"});
    lines.add(20, {u"<ram:Content>", description, u"</ram:Content>"});
    lines.add(16, {u"</ram:IncludedNote>"});
    lines.add(12, {u"</ram:AssociatedDocumentLineDocument>"});
    lines.add(12, {u"<ram:SpecifiedTradeProduct>"});
    lines.add(16, {u"<ram:SellerAssignedID>", itemNumber, u"</ram:SellerAssignedID>"});
    lines.add(16, {u"<ram:Name>", name, u"</ram:Name>"});
    lines.add(12, {u"</ram:SpecifiedTradeProduct>"});
    lines.add(12, {u"<ram:SpecifiedLineTradeAgreement>"});
    lines.add(16, {u"<ram:GrossPriceProductTradePrice>"});
    lines.add(20, {u"<ram:ChargeAmount>", price, u"</ram:ChargeAmount>"});
    lines.add(16, {u"</ram:GrossPriceProductTradePrice>"});
    lines.add(16, {u"<ram:NetPriceProductTradePrice>"});
    lines.add(20, {u"<ram:ChargeAmount>", price, u"</ram:ChargeAmount>"});
    lines.add(16, {u"</ram:NetPriceProductTradePrice>"});
    lines.add(12, {u"</ram:SpecifiedLineTradeAgreement>"});
    lines.add(12, {u"<ram:SpecifiedLineTradeDelivery>"});
    lines.add(16, {u"<ram:BilledQuantity unitCode=\"H87\">", quantity, u"</ram:BilledQuantity>"});
    lines.add(12, {u"</ram:SpecifiedLineTradeDelivery>"});
    lines.add(12, {u"<ram:SpecifiedLineTradeSettlement>"});
    lines.add(16, {u"<ram:ApplicableTradeTax>"});
    lines.add(20, {u"<ram:TypeCode>VAT</ram:TypeCode>"});
    lines.add(20, {u"<ram:CategoryCode>S</ram:CategoryCode>"});
    lines.add(20, {u"<ram:RateApplicablePercent>", rate, u"</ram:RateApplicablePercent>"});
    lines.add(16, {u"</ram:ApplicableTradeTax>"});
    lines.add(16, {u"<ram:SpecifiedTradeSettlementLineMonetarySummation>"});
    lines.add(20, {u"<ram:LineTotalAmount>", lineTotal, u"</ram:LineTotalAmount>"});
    lines.add(16, {u"</ram:SpecifiedTradeSettlementLineMonetarySummation>"});
    lines.add(12, {u"</ram:SpecifiedLineTradeSettlement>"});
    lines.add(8, {u"</ram:IncludedSupplyChainTradeLineItem>"});
    return lines.text();
}

} // namespace einvoice
