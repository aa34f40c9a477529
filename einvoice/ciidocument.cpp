#include "ciidocument.h"

#include "cellmap.h"
#include "documentlines.h"
#include "lineitems.h"
#include "xmltext.h"

#include <cii/namespaces.h>
#include <excel/cellvalue.h>

#include <cmath>

namespace einvoice
{

namespace
{

enum class Profile { Zugferd, XRechnung };

// The line separator inside note texts: a reference to the carriage return.
constexpr QStringView NoteBreak = u"&#13;";

QString declaration(const char *prefix, const char *uri)
{
    return QStringLiteral(" xmlns:%1=\"%2\"").arg(QLatin1String(prefix), QLatin1String(uri));
}

QString declaration(const cii::Namespace &ns)
{
    return declaration(ns.prefix, ns.uri);
}

const QString RootStartTag =
    QStringLiteral("<rsm:CrossIndustryInvoice") + declaration(cii::Qdt) + declaration(cii::Udt) +
    declaration("xs", "http://www.w3.org/2001/XMLSchema") + declaration(cii::Rsm) +
    declaration("xsi", "http://www.w3.org/2001/XMLSchema-instance") + declaration(cii::Ram) +
    QLatin1Char('>');

// The date part of an OLE Automation date as yyyymmdd; the empty text for a
// value outside the years 100 to 9999.
QString invoiceDateText(double oleDate)
{
    if (!std::isfinite(oleDate) || oleDate <= -657435.0 || oleDate >= 2958466.0)
        return QString();
    return excel::oleDateToDateTime(oleDate).date().toString(QStringLiteral("yyyyMMdd"));
}

// The invoice sheet's cells, each read anew on every call.
class InvoiceCells
{
public:
    InvoiceCells(excel::Worksheet *sheet, const QLocale &locale) : m_sheet(sheet), m_locale(locale)
    {
    }

    QString text(InvoiceCell cell) const { return GetCellText(m_sheet, addressOf(cell), m_locale); }
    double date(InvoiceCell cell) const { return GetCellDate(m_sheet, addressOf(cell), m_locale); }
    QString dateInText(InvoiceCell cell) const { return ExtractDate(text(cell)); }
    // The number in the cell, written with two decimals.
    QString amount(InvoiceCell cell) const
    {
        return cii::documentNumber(readNumber(text(cell), m_locale), 2, m_locale);
    }

private:
    excel::Worksheet *m_sheet;
    const QLocale &m_locale;
};

// The part both trade parties end with. Built as a braced list, so its cells
// are read in this order.
struct PartyAddress {
    QString postcode;
    QString street;
    QString city;
    QString email;
    QString vatId;
};

void addAddressAndRegistration(DocumentLines &lines, const PartyAddress &party)
{
    lines.add(16, {u"<ram:PostalTradeAddress>"});
    lines.add(20, {u"<ram:PostcodeCode>", party.postcode, u"</ram:PostcodeCode>"});
    lines.add(20, {u"<ram:LineOne>", party.street, u"</ram:LineOne>"});
    lines.add(20, {u"<ram:CityName>", party.city, u"</ram:CityName>"});
    lines.add(20, {u"<ram:CountryID>DE</ram:CountryID>"});
    lines.add(16, {u"</ram:PostalTradeAddress>"});
    lines.add(16, {u"<ram:URIUniversalCommunication>"});
    lines.add(20, {u"<ram:URIID schemeID=\"EM\">", party.email, u"</ram:URIID>"});
    lines.add(16, {u"</ram:URIUniversalCommunication>"});
    lines.add(16, {u"<ram:SpecifiedTaxRegistration>"});
    lines.add(20, {u"<ram:ID schemeID=\"VA\">", party.vatId, u"</ram:ID>"});
    lines.add(16, {u"</ram:SpecifiedTaxRegistration>"});
}

QString buildDocument(Profile profile, const InvoiceWorkbook &invoice, const QLocale &locale,
                      const ReportFailure &reportFailure)
{
    using enum InvoiceCell;
    const InvoiceCells cells(invoice.invoiceSheet, locale);

    const QString invoiceDate = invoiceDateText(cells.date(InvoiceDate));
    const QString sellerVatId = ReadVatIdFromShapes(invoice.workbook, reportFailure);
    const QString sellerName =
        cells.text(SellerName) + QLatin1Char(' ') + cells.text(SellerContactPerson);
    const QString sellerPhone = cells.text(SellerPhone).remove(QStringLiteral("t "));
    const QString buyerName = cells.text(BuyerName);
    QString furtherHeaderLine;
    if (!excel::trimmed(cells.text(FurtherHeaderLine)).isEmpty())
        furtherHeaderLine = cells.text(FurtherHeaderLine) + NoteBreak.toString();
    const QString netTotal = cells.amount(NetTotal);
    const QString totalWithoutVat = cells.amount(TotalWithoutVat);
    const QString vatAmount = cells.amount(VatAmount);
    const QString totalWithVat = cells.amount(TotalWithVat);

    QString lineItems;
    for (qint32 block = 1; block <= invoice.positions; ++block)
        lineItems +=
            BuildLineItemsXml(invoice.positionsSheet, block, locale) + QLatin1String("\r\n");

    DocumentLines lines;
    lines.add(0, {u"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"});
    lines.add(0, {RootStartTag});
    lines.add(4, {u"<rsm:ExchangedDocumentContext>"});
    lines.add(8, {u"<ram:BusinessProcessSpecifiedDocumentContextParameter>"});
    lines.add(12, {u"<ram:ID>urn:cen.eu:en16931:business_process</ram:ID>"});
    lines.add(8, {u"</ram:BusinessProcessSpecifiedDocumentContextParameter>"});
    lines.add(8, {u"<ram:GuidelineSpecifiedDocumentContextParameter>"});
    lines.add(12, {u"<ram:ID>urn:cen.eu:en16931:2017</ram:ID>"});
    lines.add(8, {u"</ram:GuidelineSpecifiedDocumentContextParameter>"});
    lines.add(4, {u"</rsm:ExchangedDocumentContext>"});
    lines.add(4, {u"<rsm:ExchangedDocument>"});
    lines.add(8, {u"<ram:ID>", cells.text(InvoiceNumber), u"</ram:ID>"});
    lines.add(8, {u"<ram:TypeCode>380</ram:TypeCode>"});
    lines.add(8, {u"<ram:IssueDateTime>"});
    lines.add(12, {u"<udt:DateTimeString format=\"102\">", invoiceDate, u"</udt:DateTimeString>"});
    lines.add(8, {u"</ram:IssueDateTime>"});
    lines.add(8, {u"<ram:IncludedNote>"});
    lines.add(12,
              {u"<ram:Content>", sellerName, NoteBreak, cells.text(SellerCity), u"</ram:Content>"});
    lines.add(12, {u"<ram:SubjectCode>REG</ram:SubjectCode>"});
    lines.add(8, {u"</ram:IncludedNote>"});
    // The second note's content runs over many lines; its line ends and the
    // blanks in front of its lines belong to the note's text.
    lines.add(8, {u"<ram:IncludedNote>"});
    lines.add(12, {u"<ram:Content>Kopftext: ", cells.text(HeaderTextFirstLine), NoteBreak,
                   cells.text(HeaderTextSecondLine), NoteBreak});
    lines.add(12, {NoteBreak});
    lines.add(12, {furtherHeaderLine, NoteBreak});
    lines.add(12, {NoteBreak});
    lines.add(12, {u"Fußtext: ", cells.text(FooterText), NoteBreak});
    lines.add(12, {NoteBreak});
    lines.add(12, {cells.text(FooterLine1), NoteBreak});
    lines.add(12, {cells.text(IbanLine), u" ", cells.text(Iban), NoteBreak});
    lines.add(12, {cells.text(BicLine), u" ", cells.text(Bic), NoteBreak});
    lines.add(12, {cells.text(FooterLine2), NoteBreak});
    lines.add(12, {cells.text(AccountNameLine), u" ", cells.text(AccountName), NoteBreak});
    lines.add(12, {NoteBreak});
    lines.add(12, {cells.text(FooterLine3), NoteBreak});
    lines.add(12, {NoteBreak});
    lines.add(12, {cells.text(FooterLine4), NoteBreak});
    lines.add(12, {NoteBreak});
    lines.add(12, {excel::trimmed(cells.text(FooterLine5)), NoteBreak});
    lines.add(12, {cells.text(LastFooterLine), u"</ram:Content>"});
    lines.add(8, {u"</ram:IncludedNote>"});
    lines.add(4, {u"</rsm:ExchangedDocument>"});
    lines.add(4, {u"<rsm:SupplyChainTradeTransaction>"});
    lines.add(0, {lineItems});
    lines.add(8, {u"<ram:ApplicableHeaderTradeAgreement>"});
    if (profile == Profile::XRechnung)
        lines.add(12, {u"<ram:BuyerReference>", cells.text(LeitwegId), u"</ram:BuyerReference>"});
    lines.add(12, {u"<ram:SellerTradeParty>"});
    lines.add(16, {u"<ram:Name>", sellerName, u"</ram:Name>"});
    lines.add(16, {u"<ram:DefinedTradeContact>"});
    lines.add(20, {u"<ram:PersonName>", cells.text(SellerContactPerson), u"</ram:PersonName>"});
    lines.add(20, {u"<ram:TelephoneUniversalCommunication>"});
    lines.add(24, {u"<ram:CompleteNumber>", sellerPhone, u"</ram:CompleteNumber>"});
    lines.add(20, {u"</ram:TelephoneUniversalCommunication>"});
    lines.add(20, {u"<ram:EmailURIUniversalCommunication>"});
    lines.add(24, {u"<ram:URIID>", cells.text(SellerEmail), u"</ram:URIID>"});
    lines.add(20, {u"</ram:EmailURIUniversalCommunication>"});
    lines.add(16, {u"</ram:DefinedTradeContact>"});
    addAddressAndRegistration(lines,
                              {cells.text(SellerPostcode), cells.text(SellerStreet),
                               cells.text(SellerCity), cells.text(SellerEmail), sellerVatId});
    lines.add(12, {u"</ram:SellerTradeParty>"});
    lines.add(12, {u"<ram:BuyerTradeParty>"});
    lines.add(16, {u"<ram:ID>", cells.text(CustomerNumber), u"</ram:ID>"});
    lines.add(16, {u"<ram:Name>", buyerName, u"</ram:Name>"});
    lines.add(16, {u"<ram:DefinedTradeContact>"});
    lines.add(20, {u"<ram:PersonName>", cells.text(BuyerContactPerson), u"</ram:PersonName>"});
    lines.add(20, {u"<ram:EmailURIUniversalCommunication>"});
    lines.add(24, {u"<ram:URIID>", cells.text(BuyerEmail), u"</ram:URIID>"});
    lines.add(20, {u"</ram:EmailURIUniversalCommunication>"});
    lines.add(16, {u"</ram:DefinedTradeContact>"});
    addAddressAndRegistration(lines, {cells.text(BuyerPostcode), cells.text(BuyerStreet),
                                      cells.text(BuyerCity), cells.text(BuyerEmail),
                                      cells.text(BuyerVatId)});
    lines.add(12, {u"</ram:BuyerTradeParty>"});
    lines.add(8, {u"</ram:ApplicableHeaderTradeAgreement>"});
    lines.add(8, {u"<ram:ApplicableHeaderTradeDelivery>"});
    lines.add(12, {u"<ram:ActualDeliverySupplyChainEvent>"});
    lines.add(16, {u"<ram:OccurrenceDateTime>"});
    lines.add(20, {u"<udt:DateTimeString format=\"102\">", cells.dateInText(DeliveryDate),
                   u"</udt:DateTimeString>"});
    lines.add(16, {u"</ram:OccurrenceDateTime>"});
    lines.add(12, {u"</ram:ActualDeliverySupplyChainEvent>"});
    lines.add(8, {u"</ram:ApplicableHeaderTradeDelivery>"});
    lines.add(8, {u"<ram:ApplicableHeaderTradeSettlement>"});
    lines.add(12, {u"<ram:InvoiceCurrencyCode>", cells.text(CurrencyCode),
                   u"</ram:InvoiceCurrencyCode>"});
    lines.add(12, {u"<ram:SpecifiedTradeSettlementPaymentMeans>"});
    lines.add(16, {u"<ram:TypeCode>58</ram:TypeCode>"});
    lines.add(16, {u"<ram:PayeePartyCreditorFinancialAccount>"});
    lines.add(20, {u"<ram:IBANID>", cells.text(Iban).remove(QLatin1Char(' ')), u"</ram:IBANID>"});
    lines.add(20, {u"<ram:AccountName>", cells.text(AccountName), u"</ram:AccountName>"});
    lines.add(16, {u"</ram:PayeePartyCreditorFinancialAccount>"});
    lines.add(16, {u"<ram:PayeeSpecifiedCreditorFinancialInstitution>"});
    lines.add(20, {u"<ram:BICID>", cells.text(Bic).remove(QLatin1Char(' ')), u"</ram:BICID>"});
    lines.add(16, {u"</ram:PayeeSpecifiedCreditorFinancialInstitution>"});
    lines.add(12, {u"</ram:SpecifiedTradeSettlementPaymentMeans>"});
    lines.add(12, {u"<ram:ApplicableTradeTax>"});
    lines.add(16, {u"<ram:CalculatedAmount>", vatAmount, u"</ram:CalculatedAmount>"});
    lines.add(16, {u"<ram:TypeCode>VAT</ram:TypeCode>"});
    lines.add(16, {u"<ram:BasisAmount>", netTotal, u"</ram:BasisAmount>"});
    lines.add(16, {u"<ram:CategoryCode>S</ram:CategoryCode>"});
    lines.add(16, {u"<ram:RateApplicablePercent>", cells.amount(VatRate),
                   u"</ram:RateApplicablePercent>"});
    lines.add(12, {u"</ram:ApplicableTradeTax>"});
    lines.add(12, {u"<ram:SpecifiedTradePaymentTerms>"});
    lines.add(16, {u"<ram:DueDateDateTime>"});
    lines.add(20, {u"<udt:DateTimeString format=\"102\">", cells.dateInText(DueDate),
                   u"</udt:DateTimeString>"});
    lines.add(16, {u"</ram:DueDateDateTime>"});
    lines.add(12, {u"</ram:SpecifiedTradePaymentTerms>"});
    lines.add(12, {u"<ram:SpecifiedTradeSettlementHeaderMonetarySummation>"});
    lines.add(16, {u"<ram:LineTotalAmount>", netTotal, u"</ram:LineTotalAmount>"});
    lines.add(16, {u"<ram:ChargeTotalAmount>0.00</ram:ChargeTotalAmount>"});
    lines.add(16, {u"<ram:AllowanceTotalAmount>0.00</ram:AllowanceTotalAmount>"});
    lines.add(16, {u"<ram:TaxBasisTotalAmount>", totalWithoutVat, u"</ram:TaxBasisTotalAmount>"});
    lines.add(16,
              {u"<ram:TaxTotalAmount currencyID=\"EUR\">", vatAmount, u"</ram:TaxTotalAmount>"});
    lines.add(16, {u"<ram:GrandTotalAmount>", totalWithVat, u"</ram:GrandTotalAmount>"});
    lines.add(16, {u"<ram:TotalPrepaidAmount>0.00</ram:TotalPrepaidAmount>"});
    lines.add(16, {u"<ram:DuePayableAmount>", totalWithVat, u"</ram:DuePayableAmount>"});
    lines.add(12, {u"</ram:SpecifiedTradeSettlementHeaderMonetarySummation>"});
    lines.add(8, {u"</ram:ApplicableHeaderTradeSettlement>"});
    lines.add(4, {u"</rsm:SupplyChainTradeTransaction>"});
    lines.add(0, {u"</rsm:CrossIndustryInvoice>"});
    return lines.text();
}

} // namespace

QString BuildZugferdXml(const InvoiceWorkbook &invoice, const QLocale &locale,
                        const ReportFailure &reportFailure)
{
    return buildDocument(Profile::Zugferd, invoice, locale, reportFailure);
}

QString BuildXRechnungXml(const InvoiceWorkbook &invoice, const QLocale &locale,
                          const ReportFailure &reportFailure)
{
    return buildDocument(Profile::XRechnung, invoice, locale, reportFailure);
}

} // namespace einvoice
