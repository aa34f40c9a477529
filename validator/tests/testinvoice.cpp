/*
 * Builds the text of a Cross Industry Invoice from a TestInvoice description by filling string
 * templates, inserting the description's strings as they are. Each line and each allowance or
 * charge becomes its own element, and its signed amount goes both into the header sums and into a
 * group keyed by VAT category and rate. Each group then gives one VAT breakdown, whose tax is its
 * basis times its rate, rounded to two places. The header then shows the line total, the
 * allowances and charges, the tax basis (lines minus allowances plus charges) and the grand total.
 * Parties, dates and payment means are fixed text.
 */
#include "testinvoice.h"

#include <cii/decimal.h>
#include <validator/ciixml.h>

#include <QLocale>

#include <map>

namespace validatortest
{

namespace
{

using cii::Decimal;

// Empty text gives the default Decimal. Any other text must be a decimal the parser accepts,
// because its optional result is dereferenced without a check.
Decimal number(const QString &text)
{
    return text.isEmpty() ? Decimal() : *validator::CiiXml::parseDecimal(text);
}

// Two fractional digits in the C locale, so the separator is always a point whatever the system
// locale is.
QString money(const Decimal &value)
{
    return cii::toFixed(value, 2, QLocale::c());
}

// Returns the reason and the reason code as two elements joined by '|', so the caller can split
// them and place each at its own spot in the breakdown. A category missing from the table, such as
// "S", gives an empty string.
QString exemption(const QString &category)
{
    // Built once, on the first call.
    static const std::map<QString, std::pair<QString, QString>> reasons = {
        {QStringLiteral("E"), {QStringLiteral("Steuerfrei"), QStringLiteral("VATEX-EU-132")}},
        {QStringLiteral("AE"), {QStringLiteral("Reverse charge"), QStringLiteral("VATEX-EU-AE")}},
        {QStringLiteral("K"),
         {QStringLiteral("Intra-community supply"), QStringLiteral("VATEX-EU-IC")}},
        {QStringLiteral("G"),
         {QStringLiteral("Export outside the EU"), QStringLiteral("VATEX-EU-G")}},
        {QStringLiteral("O"), {QStringLiteral("Not subject to VAT"), QStringLiteral("VATEX-EU-O")}},
    };
    const auto found = reasons.find(category);
    if (found == reasons.end())
        return QString();
    // The '|' is only a separator for the caller's split and never reaches the document.
    return QStringLiteral("<ram:ExemptionReason>%1</ram:ExemptionReason>|"
                          "<ram:ExemptionReasonCode>%2</ram:ExemptionReasonCode>")
        .arg(found->second.first, found->second.second);
}

// An empty rate writes no rate element at all, for categories that carry no percentage.
QString rateElement(const QString &rate)
{
    return rate.isEmpty()
               ? QString()
               : QStringLiteral("<ram:RateApplicablePercent>%1</ram:RateApplicablePercent>")
                     .arg(rate);
}

// The party's content: name, address, email URI and, when vatId is not empty, a VAT registration.
// extra goes straight after the name.
QString party(const QString &name, const QString &country, const QString &vatId,
              const QString &email, const QString &extra)
{
    // With several arguments, QString::arg fills placeholders by number, not by position. So the
    // arguments go to %1 name, %2 country, %3 VAT registration, %4 email and %5 extra, although %5
    // comes second in the text.
    return QStringLiteral(
               "<ram:Name>%1</ram:Name>%5"
               "<ram:PostalTradeAddress><ram:PostcodeCode>10115</ram:PostcodeCode>"
               "<ram:LineOne>Hauptstraße 1</ram:LineOne><ram:CityName>Berlin</ram:CityName>"
               "<ram:CountryID>%2</ram:CountryID></ram:PostalTradeAddress>"
               "<ram:URIUniversalCommunication><ram:URIID schemeID=\"EM\">%4</ram:URIID>"
               "</ram:URIUniversalCommunication>%3")
        .arg(name, country,
             vatId.isEmpty()
                 ? QString()
                 : QStringLiteral("<ram:SpecifiedTaxRegistration><ram:ID schemeID=\"VA\">"
                                  "%1</ram:ID></ram:SpecifiedTaxRegistration>")
                       .arg(vatId),
             email, extra);
}

} // namespace

QString buildInvoice(const TestInvoice &invoice)
{
    QString lines;
    // Sum of the line nets only; allowances and charges are kept apart and applied at the end.
    Decimal lineTotal;
    // (category, rate) in order of first use, with its taxable amount.
    QList<std::pair<std::pair<QString, QString>, Decimal>> groups;
    // Searches linearly so that groups keep their order of first use, and with it the breakdown
    // order. With the default description (S/19 lines of 100.00 and 50.00, an allowance of 10.00
    // and a charge of 5.00, all S/19), this makes one group with a basis of 145.00.
    const auto addToGroup = [&](const QString &category, const QString &rate,
                                const Decimal &value) {
        for (auto &group : groups) {
            if (group.first == std::pair(category, rate)) {
                group.second += value;
                return;
            }
        }
        groups.append({{category, rate}, value});
    };
    // Incremented before use, so LineIDs and item names run from 1 to n.
    int id = 0;
    for (const TestLine &line : invoice.lines) {
        ++id;
        lines += QStringLiteral(
                     "<ram:IncludedSupplyChainTradeLineItem>"
                     "<ram:AssociatedDocumentLineDocument><ram:LineID>%1</ram:LineID>"
                     "</ram:AssociatedDocumentLineDocument>"
                     "<ram:SpecifiedTradeProduct><ram:Name>Artikel %1</ram:Name>%6"
                     "</ram:SpecifiedTradeProduct>"
                     "<ram:SpecifiedLineTradeAgreement><ram:GrossPriceProductTradePrice>"
                     "<ram:ChargeAmount>%2</ram:ChargeAmount></ram:GrossPriceProductTradePrice>"
                     "<ram:NetPriceProductTradePrice><ram:ChargeAmount>%2</ram:ChargeAmount>"
                     "</ram:NetPriceProductTradePrice></ram:SpecifiedLineTradeAgreement>"
                     "<ram:SpecifiedLineTradeDelivery><ram:BilledQuantity unitCode=\"H87\">1"
                     "</ram:BilledQuantity></ram:SpecifiedLineTradeDelivery>"
                     "<ram:SpecifiedLineTradeSettlement><ram:ApplicableTradeTax>"
                     "<ram:TypeCode>VAT</ram:TypeCode><ram:CategoryCode>%3</ram:CategoryCode>%4"
                     "</ram:ApplicableTradeTax><ram:SpecifiedTradeSettlementLineMonetarySummation>"
                     "<ram:LineTotalAmount>%5</ram:LineTotalAmount>"
                     "</ram:SpecifiedTradeSettlementLineMonetarySummation>"
                     "</ram:SpecifiedLineTradeSettlement></ram:IncludedSupplyChainTradeLineItem>\n")
                     .arg(id)
                     .arg(line.net.startsWith(u'-') ? line.net.mid(1) : line.net, line.category,
                          rateElement(line.rate), line.net,
                          id == 1 ? invoice.firstItemDetails : QString());
        lineTotal += number(line.net);
        // The same signed net goes into the group as into lineTotal, so the group bases add up to
        // the header tax basis.
        addToGroup(line.category, line.rate, number(line.net));
    }

    QString allowanceCharges;
    Decimal allowances;
    Decimal charges;
    // The amount is written as given. The parsed value goes to charges or allowances, depending on
    // the indicator.
    for (const TestAllowanceCharge &item : invoice.allowanceCharges) {
        allowanceCharges +=
            QStringLiteral("<ram:SpecifiedTradeAllowanceCharge><ram:ChargeIndicator>"
                           "<udt:Indicator>%1</udt:Indicator></ram:ChargeIndicator>"
                           "<ram:ActualAmount>%2</ram:ActualAmount><ram:Reason>%3</ram:Reason>"
                           "<ram:CategoryTradeTax><ram:TypeCode>VAT</ram:TypeCode>"
                           "<ram:CategoryCode>%4</ram:CategoryCode>%5</ram:CategoryTradeTax>"
                           "</ram:SpecifiedTradeAllowanceCharge>\n")
                .arg(item.charge ? QStringLiteral("true") : QStringLiteral("false"), item.amount,
                     item.reason, item.category, rateElement(item.rate));
        (item.charge ? charges : allowances) += number(item.amount);
        // Allowances lower their group's basis and charges raise it: the default 10.00 allowance
        // and 5.00 charge move the S/19 basis from 150.00 to 145.00.
        addToGroup(item.category, item.rate,
                   item.charge ? number(item.amount) : Decimal(-number(item.amount)));
    }

    QString breakdowns;
    Decimal taxTotal;
    // One breakdown per group, in order of first use.
    for (const auto &[key, basis] : groups) {
        // For example, 145.00 × 19 / 100 = 27.55. A group with an empty rate gets the default
        // Decimal and no computed tax.
        const Decimal tax =
            key.second.isEmpty()
                ? Decimal()
                : Decimal(cii::scaledRounded(basis * number(key.second) / 100, 2), 100);
        // The canonicalized copy is what is summed and written, so the tax total and the
        // breakdowns agree.
        Decimal canonical = tax;
        canonical.canonicalize();
        taxTotal += canonical;
        // Splitting an empty string gives one empty part, and value(1) then returns an empty
        // string. So a category without an exemption writes neither element.
        const QStringList reason = exemption(key.first).split(u'|');
        // Placeholders by number: %1 tax, %2 reason, %3 basis, %4 category, %5 reason code, %6
        // rate. The reason thus comes right after TypeCode and the code right after CategoryCode.
        breakdowns += QStringLiteral("<ram:ApplicableTradeTax><ram:CalculatedAmount>%1"
                                     "</ram:CalculatedAmount><ram:TypeCode>VAT</ram:TypeCode>%2"
                                     "<ram:BasisAmount>%3</ram:BasisAmount>"
                                     "<ram:CategoryCode>%4</ram:CategoryCode>%5%6"
                                     "</ram:ApplicableTradeTax>\n")
                          .arg(money(canonical), reason.value(0), money(basis), key.first,
                               reason.value(1), rateElement(key.second));
    }
    // With the defaults: 150.00 − 10.00 + 5.00 = 145.00, and the grand total is 145.00 + 27.55 =
    // 172.55.
    const Decimal taxBasis = lineTotal - allowances + charges;
    const Decimal grand = taxBasis + taxTotal;

    QString taxTotals =
        QStringLiteral("<ram:TaxTotalAmount currencyID=\"%1\">%2</ram:TaxTotalAmount>")
            .arg(invoice.currency, money(taxTotal));
    // The total in the tax currency is taken from the description as given, not computed.
    if (!invoice.taxCurrency.isEmpty())
        taxTotals += QStringLiteral("<ram:TaxTotalAmount currencyID=\"%1\">%2</ram:TaxTotalAmount>")
                         .arg(invoice.taxCurrency, invoice.taxCurrencyTotal);

    // The extra part carries a legal organization ID only when the seller has no VAT ID, followed
    // by a fixed contact.
    const QString seller = party(
        QStringLiteral("Lindenberg Werkzeugbau GmbH"), invoice.sellerCountry, invoice.sellerVatId,
        QStringLiteral("rechnung@lindenberg.example"),
        QStringLiteral("%1<ram:DefinedTradeContact><ram:PersonName>Anna Keller</ram:PersonName>"
                       "<ram:TelephoneUniversalCommunication><ram:CompleteNumber>0711 123456"
                       "</ram:CompleteNumber></ram:TelephoneUniversalCommunication>"
                       "<ram:EmailURIUniversalCommunication><ram:URIID>anna@lindenberg.example"
                       "</ram:URIID></ram:EmailURIUniversalCommunication>"
                       "</ram:DefinedTradeContact>")
            .arg(invoice.sellerVatId.isEmpty()
                     ? QStringLiteral("<ram:SpecifiedLegalOrganization><ram:ID>HRB 765432</ram:ID>"
                                      "</ram:SpecifiedLegalOrganization>")
                     : QString()));
    const QString buyer =
        party(QStringLiteral("Stadtwerke Beispielstadt GmbH"), invoice.buyerCountry,
              invoice.buyerVatId, QStringLiteral("einkauf@stadtwerke.example"), QString());
    // The deliver-to address uses the buyer's country code.
    const QString deliverTo =
        invoice.deliverTo
            ? QStringLiteral("<ram:ShipToTradeParty><ram:Name>Lager</ram:Name>"
                             "<ram:PostalTradeAddress><ram:PostcodeCode>75001</ram:PostcodeCode>"
                             "<ram:CityName>Paris</ram:CityName><ram:CountryID>%1</ram:CountryID>"
                             "</ram:PostalTradeAddress></ram:ShipToTradeParty>")
                  .arg(invoice.buyerCountry)
            : QString();

    // The template has 18 placeholders, but a single multi-argument arg call takes at most nine
    // strings. The first call fills %1 to %9, and the second fills the remaining lowest numbers,
    // %10 to %18, in order. %17 appears twice because prepaid is 0.00, so the due amount equals
    // the grand total.
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<rsm:CrossIndustryInvoice "
               "xmlns:rsm=\"urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100\" "
               "xmlns:ram=\"urn:un:unece:uncefact:data:standard:"
               "ReusableAggregateBusinessInformationEntity:100\" "
               "xmlns:udt=\"urn:un:unece:uncefact:data:standard:UnqualifiedDataType:100\">\n"
               "<rsm:ExchangedDocumentContext><ram:"
               "BusinessProcessSpecifiedDocumentContextParameter>"
               "<ram:ID>urn:fdc:peppol.eu:2017:poacc:billing:01:1.0</ram:ID>"
               "</ram:BusinessProcessSpecifiedDocumentContextParameter>"
               "<ram:GuidelineSpecifiedDocumentContextParameter>"
               "<ram:ID>%1</ram:ID></ram:GuidelineSpecifiedDocumentContextParameter>"
               "</rsm:ExchangedDocumentContext>\n"
               "<rsm:ExchangedDocument><ram:ID>R-2025-100</ram:ID><ram:TypeCode>%2</ram:TypeCode>"
               "<ram:IssueDateTime><udt:DateTimeString format=\"102\">20250115</udt:DateTimeString>"
               "</ram:IssueDateTime></rsm:ExchangedDocument>\n"
               "<rsm:SupplyChainTradeTransaction>\n%3"
               "<ram:ApplicableHeaderTradeAgreement>"
               "<ram:BuyerReference>04011000-1234512345-06</ram:BuyerReference>"
               "<ram:SellerTradeParty>%4</ram:SellerTradeParty>"
               "<ram:BuyerTradeParty>%5</ram:BuyerTradeParty>%18"
               "</ram:ApplicableHeaderTradeAgreement>\n"
               "<ram:ApplicableHeaderTradeDelivery>%6<ram:ActualDeliverySupplyChainEvent>"
               "<ram:OccurrenceDateTime><udt:DateTimeString format=\"102\">20250113"
               "</udt:DateTimeString></ram:OccurrenceDateTime></ram:ActualDeliverySupplyChainEvent>"
               "</ram:ApplicableHeaderTradeDelivery>\n"
               "<ram:ApplicableHeaderTradeSettlement>%7"
               "<ram:InvoiceCurrencyCode>%8</ram:InvoiceCurrencyCode>"
               "<ram:SpecifiedTradeSettlementPaymentMeans><ram:TypeCode>58</ram:TypeCode>"
               "<ram:PayeePartyCreditorFinancialAccount><ram:IBANID>DE02120300000000202051"
               "</ram:IBANID></ram:PayeePartyCreditorFinancialAccount>"
               "</ram:SpecifiedTradeSettlementPaymentMeans>\n%9%10"
               "<ram:SpecifiedTradePaymentTerms>%11<ram:DueDateDateTime>"
               "<udt:DateTimeString format=\"102\">20250214</udt:DateTimeString>"
               "</ram:DueDateDateTime></ram:SpecifiedTradePaymentTerms>\n"
               "<ram:SpecifiedTradeSettlementHeaderMonetarySummation>"
               "<ram:LineTotalAmount>%12</ram:LineTotalAmount>"
               "<ram:ChargeTotalAmount>%13</ram:ChargeTotalAmount>"
               "<ram:AllowanceTotalAmount>%14</ram:AllowanceTotalAmount>"
               "<ram:TaxBasisTotalAmount>%15</ram:TaxBasisTotalAmount>%16"
               "<ram:GrandTotalAmount>%17</ram:GrandTotalAmount>"
               "<ram:TotalPrepaidAmount>0.00</ram:TotalPrepaidAmount>"
               "<ram:DuePayableAmount>%17</ram:DuePayableAmount>"
               "</ram:SpecifiedTradeSettlementHeaderMonetarySummation>\n"
               "</ram:ApplicableHeaderTradeSettlement>\n"
               "</rsm:SupplyChainTradeTransaction>\n"
               "</rsm:CrossIndustryInvoice>\n")
        .arg(invoice.guideline, invoice.typeCode, lines, seller, buyer, deliverTo,
             invoice.taxCurrency.isEmpty()
                 ? QString()
                 : QStringLiteral("<ram:TaxCurrencyCode>%1</ram:TaxCurrencyCode>")
                       .arg(invoice.taxCurrency),
             invoice.currency, breakdowns)
        .arg(
            allowanceCharges,
            invoice.paymentTerms.isEmpty()
                ? QString()
                : QStringLiteral("<ram:Description>%1</ram:Description>").arg(invoice.paymentTerms),
            money(lineTotal), money(charges), money(allowances), money(taxBasis), taxTotals,
            money(grand), invoice.agreementReferences);
}

} // namespace validatortest
