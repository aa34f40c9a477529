/*
 * Writes a Cross Industry Invoice XML text from the invoice workbook through DocumentWriter,
 * element by element in a fixed order. The VAT identifier is read from the shapes first.
 * InvoiceCells then fetches every mapped cell of the invoice sheet in one read, and each writer
 * function converts only the cells it uses. Position blocks are read in batches and written as
 * line items inside the trade transaction, before the header agreement, delivery and settlement.
 * Each helper closes every element it opens, and the two public entry points differ only in
 * Profile.
 */
#include "ciidocument.h"

#include "cellmap.h"
#include "documentwriter.h"
#include "lineitems.h"
#include "xmltext.h"

#include <cii/namespaces.h>
#include <excel/cellvalue.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <optional>

namespace einvoice
{

namespace
{

// Selects between the two public documents; only the buyer reference depends on it.
enum class Profile { Zugferd, XRechnung };

// How many position blocks one read takes: 6,000 rows of the columns A to L,
// 72,000 cells, far fewer than excel::MaxValuesCells, and a document of very
// many blocks is still read in few calls.
constexpr qint32 BlocksPerRead = 1000;

// The line separator inside note texts: a reference to the carriage return.
constexpr QStringView NoteBreak = u"&#13;";

// A namespace declaration of the root element, written as its attribute.
struct Declaration {
    QString name;
    QString uri;

    // Lets a Declaration stand directly in the attribute list of DocumentWriter::open, as name and
    // value.
    operator DocumentWriter::Attribute() const { return {name, uri}; }
};

Declaration declaration(const char *prefix, const char *uri)
{
    // The prefix becomes the attribute name "xmlns:" plus prefix, and the URI becomes its value.
    return {QStringLiteral("xmlns:") + QLatin1String(prefix), QLatin1String(uri)};
}

Declaration declaration(const cii::Namespace &ns)
{
    return declaration(ns.prefix, ns.uri);
}

// The date part of an OLE Automation date as yyyymmdd; the empty text for a
// value outside the years 100 to 9999.
QString invoiceDateText(double oleDate)
{
    // NaN, infinities and values at or beyond the two bounds give the empty text before any
    // conversion. The time of day is dropped from the result.
    if (!std::isfinite(oleDate) || oleDate <= -657435.0 || oleDate >= 2958466.0)
        return QString();
    return excel::oleDateToDateTime(oleDate).date().toString(QStringLiteral("yyyyMMdd"));
}

// The smallest area that holds every cell of the "Invoice" sheet's map.
excel::CellArea invoiceCellsArea()
{
    // Grows the area cell by cell to the bounding rectangle. value() throws
    // std::bad_optional_access for a map address that is not valid A1, and at the end when the map
    // is empty.
    std::optional<excel::CellArea> area;
    for (const InvoiceCellEntry &entry : InvoiceSheetCells) {
        const excel::CellArea cell = excel::parseA1(QLatin1String(entry.address)).value();
        area = area
                   ? excel::CellArea{std::min(area->top, cell.top), std::min(area->left, cell.left),
                                     std::max(area->bottom, cell.bottom),
                                     std::max(area->right, cell.right)}
                   : cell;
    }
    return area.value();
}

// The invoice sheet's cells, read at once when made; each use converts the
// value read anew.
class InvoiceCells
{
public:
    // The whole map area is read here, so constructing InvoiceCells with a sheet can throw before
    // any element is written. The locale is kept by reference and must outlive this object.
    InvoiceCells(excel::Worksheet *sheet, const QLocale &locale)
        : m_values(sheet, invoiceCellsArea()), m_locale(locale)
    {
    }

    // Each call converts the stored value anew, so a cell used twice is converted twice but read
    // from the sheet only once.
    QString text(InvoiceCell cell) const { return cellText(value(cell), m_locale); }
    double date(InvoiceCell cell) const { return cellDate(value(cell), m_locale); }
    QString dateInText(InvoiceCell cell) const { return ExtractDate(text(cell)); }
    // The number in the cell, written with two decimals.
    QString amount(InvoiceCell cell) const
    {
        // An amount that is no number becomes 0 and is written as 0.00, with a comma point turned
        // into '.'.
        return cii::documentNumber(readNumber(text(cell), m_locale), 2, m_locale);
    }

private:
    // The cell's address is looked up in the stored area; at() throws std::out_of_range for an
    // address outside it.
    const excel::Variant &value(InvoiceCell cell) const { return m_values.at(addressOf(cell)); }

    CellValues m_values;
    const QLocale &m_locale;
};

// The parts joined without anything between them.
QString joined(std::initializer_list<QStringView> parts)
{
    QString text;
    for (QStringView part : parts)
        text += part;
    return text;
}

// A date as the element that holds it.
void writeDate(DocumentWriter &writer, QStringView name, const QString &yyyymmdd)
{
    writer.open(name);
    // The caller passes the date already as yyyymmdd, and an empty text still writes the elements.
    writer.leaf(u"udt:DateTimeString", {{u"format", u"102"}}, yyyymmdd);
    writer.close();
}

void writeDocumentContext(DocumentWriter &writer)
{
    // Fixed content: both context parameters carry constant IDs and read no cells.
    writer.open(u"rsm:ExchangedDocumentContext");
    writer.open(u"ram:BusinessProcessSpecifiedDocumentContextParameter");
    writer.leaf(u"ram:ID", u"urn:cen.eu:en16931:business_process");
    writer.close();
    writer.open(u"ram:GuidelineSpecifiedDocumentContextParameter");
    writer.leaf(u"ram:ID", u"urn:cen.eu:en16931:2017");
    writer.close();
    writer.close();
}

// The note of the printed invoice's header and footer texts. Its content
// runs over many lines; their line ends and the blanks in front of them
// belong to the note's text.
void writeHeaderAndFooterNote(DocumentWriter &writer, const InvoiceCells &cells)
{
    using enum InvoiceCell;
    // The further header line and its break appear only when the cell holds more than blanks.
    // Otherwise its slot below holds a single break.
    QString furtherHeaderLine;
    if (!excel::trimmed(cells.text(FurtherHeaderLine)).isEmpty())
        furtherHeaderLine = joined({cells.text(FurtherHeaderLine), NoteBreak});

    writer.open(u"ram:IncludedNote");
    // Each list entry is passed as its own line, and the NoteBreak entries alone make the blank
    // lines. Only the fifth footer line is trimmed, and the last entry has no trailing break.
    writer.leafOverLines(
        u"ram:Content",
        {
            joined({u"Kopftext: ", cells.text(HeaderTextFirstLine), NoteBreak,
                    cells.text(HeaderTextSecondLine), NoteBreak}),
            NoteBreak,
            joined({furtherHeaderLine, NoteBreak}),
            NoteBreak,
            joined({u"Fußtext: ", cells.text(FooterText), NoteBreak}),
            NoteBreak,
            joined({cells.text(FooterLine1), NoteBreak}),
            joined({cells.text(IbanLine), u" ", cells.text(Iban), NoteBreak}),
            joined({cells.text(BicLine), u" ", cells.text(Bic), NoteBreak}),
            joined({cells.text(FooterLine2), NoteBreak}),
            joined({cells.text(AccountNameLine), u" ", cells.text(AccountName), NoteBreak}),
            NoteBreak,
            joined({cells.text(FooterLine3), NoteBreak}),
            NoteBreak,
            joined({cells.text(FooterLine4), NoteBreak}),
            NoteBreak,
            joined({excel::trimmed(cells.text(FooterLine5)), NoteBreak}),
            cells.text(LastFooterLine),
        });
    writer.close();
}

void writeExchangedDocument(DocumentWriter &writer, const InvoiceCells &cells,
                            const QString &sellerName)
{
    using enum InvoiceCell;
    writer.open(u"rsm:ExchangedDocument");
    // The invoice number is written as text. The issue date comes from the cell's value as a day
    // count, while the delivery and due dates below are taken from text.
    writer.leaf(u"ram:ID", cells.text(InvoiceNumber));
    writer.leaf(u"ram:TypeCode", u"380");
    writeDate(writer, u"ram:IssueDateTime", invoiceDateText(cells.date(InvoiceDate)));
    writer.open(u"ram:IncludedNote");
    // The first note joins the seller's name and city with a break, under subject code REG.
    writer.leaf(u"ram:Content", joined({sellerName, NoteBreak, cells.text(SellerCity)}));
    writer.leaf(u"ram:SubjectCode", u"REG");
    writer.close();
    // The header and footer note follows as a second IncludedNote, still inside ExchangedDocument.
    writeHeaderAndFooterNote(writer, cells);
    writer.close();
}

// The part both trade parties end with. Built as a braced list, so its cells
// are read in this order.
struct PartyAddress {
    QString postcode;
    QString street;
    QString city;
    QString email;
    QString vatId;
};

void writeAddressAndRegistration(DocumentWriter &writer, const PartyAddress &party)
{
    writer.open(u"ram:PostalTradeAddress");
    writer.leaf(u"ram:PostcodeCode", party.postcode);
    writer.leaf(u"ram:LineOne", party.street);
    writer.leaf(u"ram:CityName", party.city);
    // The country is fixed as DE for both parties. The party's email appears again below as its
    // URI with scheme EM, besides the contact's email element.
    writer.leaf(u"ram:CountryID", u"DE");
    writer.close();
    writer.open(u"ram:URIUniversalCommunication");
    writer.leaf(u"ram:URIID", {{u"schemeID", u"EM"}}, party.email);
    writer.close();
    writer.open(u"ram:SpecifiedTaxRegistration");
    // The VAT identifier goes under scheme VA even when it is empty.
    writer.leaf(u"ram:ID", {{u"schemeID", u"VA"}}, party.vatId);
    writer.close();
}

// The email address as a contact's element.
void writeEmail(DocumentWriter &writer, const QString &email)
{
    writer.open(u"ram:EmailURIUniversalCommunication");
    writer.leaf(u"ram:URIID", email);
    writer.close();
}

void writeSeller(DocumentWriter &writer, const InvoiceCells &cells, const QString &sellerName,
                 const QString &sellerVatId)
{
    using enum InvoiceCell;
    writer.open(u"ram:SellerTradeParty");
    writer.leaf(u"ram:Name", sellerName);
    writer.open(u"ram:DefinedTradeContact");
    writer.leaf(u"ram:PersonName", cells.text(SellerContactPerson));
    writer.open(u"ram:TelephoneUniversalCommunication");
    // Every occurrence of "t " is removed from the phone text before it is written.
    writer.leaf(u"ram:CompleteNumber", cells.text(SellerPhone).remove(QStringLiteral("t ")));
    writer.close();
    writeEmail(writer, cells.text(SellerEmail));
    writer.close();
    writeAddressAndRegistration(writer,
                                {cells.text(SellerPostcode), cells.text(SellerStreet),
                                 cells.text(SellerCity), cells.text(SellerEmail), sellerVatId});
    writer.close();
}

void writeBuyer(DocumentWriter &writer, const InvoiceCells &cells)
{
    using enum InvoiceCell;
    writer.open(u"ram:BuyerTradeParty");
    // The customer number serves as the buyer's ID. Unlike the seller, the buyer has no telephone
    // element.
    writer.leaf(u"ram:ID", cells.text(CustomerNumber));
    writer.leaf(u"ram:Name", cells.text(BuyerName));
    writer.open(u"ram:DefinedTradeContact");
    writer.leaf(u"ram:PersonName", cells.text(BuyerContactPerson));
    writeEmail(writer, cells.text(BuyerEmail));
    writer.close();
    writeAddressAndRegistration(writer, {cells.text(BuyerPostcode), cells.text(BuyerStreet),
                                         cells.text(BuyerCity), cells.text(BuyerEmail),
                                         cells.text(BuyerVatId)});
    writer.close();
}

void writeDelivery(DocumentWriter &writer, const InvoiceCells &cells)
{
    writer.open(u"ram:ApplicableHeaderTradeDelivery");
    writer.open(u"ram:ActualDeliverySupplyChainEvent");
    // The delivery date is extracted from the cell's text, not from its value as cellDate would
    // read it.
    writeDate(writer, u"ram:OccurrenceDateTime", cells.dateInText(InvoiceCell::DeliveryDate));
    writer.close();
    writer.close();
}

void writeSettlement(DocumentWriter &writer, const InvoiceCells &cells)
{
    using enum InvoiceCell;
    // Amounts are formatted once. The net total fills BasisAmount and LineTotalAmount, and the
    // total with VAT fills both GrandTotalAmount and DuePayableAmount.
    const QString netTotal = cells.amount(NetTotal);
    const QString totalWithoutVat = cells.amount(TotalWithoutVat);
    const QString vatAmount = cells.amount(VatAmount);
    const QString totalWithVat = cells.amount(TotalWithVat);

    writer.open(u"ram:ApplicableHeaderTradeSettlement");
    writer.leaf(u"ram:InvoiceCurrencyCode", cells.text(CurrencyCode));
    writer.open(u"ram:SpecifiedTradeSettlementPaymentMeans");
    writer.leaf(u"ram:TypeCode", u"58");
    writer.open(u"ram:PayeePartyCreditorFinancialAccount");
    // Blanks are removed from IBAN and BIC, so an IBAN printed in groups is written unbroken.
    writer.leaf(u"ram:IBANID", cells.text(Iban).remove(QLatin1Char(' ')));
    writer.leaf(u"ram:AccountName", cells.text(AccountName));
    writer.close();
    writer.open(u"ram:PayeeSpecifiedCreditorFinancialInstitution");
    writer.leaf(u"ram:BICID", cells.text(Bic).remove(QLatin1Char(' ')));
    writer.close();
    writer.close();
    writer.open(u"ram:ApplicableTradeTax");
    writer.leaf(u"ram:CalculatedAmount", vatAmount);
    writer.leaf(u"ram:TypeCode", u"VAT");
    writer.leaf(u"ram:BasisAmount", netTotal);
    writer.leaf(u"ram:CategoryCode", u"S");
    // The VAT rate uses the same two-decimal formatting as the amounts, so 19 becomes 19.00.
    writer.leaf(u"ram:RateApplicablePercent", cells.amount(VatRate));
    writer.close();
    writer.open(u"ram:SpecifiedTradePaymentTerms");
    writeDate(writer, u"ram:DueDateDateTime", cells.dateInText(DueDate));
    writer.close();
    writer.open(u"ram:SpecifiedTradeSettlementHeaderMonetarySummation");
    writer.leaf(u"ram:LineTotalAmount", netTotal);
    // Charges, allowances and prepayment are always written as zero; no cell feeds them.
    writer.leaf(u"ram:ChargeTotalAmount", u"0.00");
    writer.leaf(u"ram:AllowanceTotalAmount", u"0.00");
    writer.leaf(u"ram:TaxBasisTotalAmount", totalWithoutVat);
    writer.leaf(u"ram:TaxTotalAmount", {{u"currencyID", u"EUR"}}, vatAmount);
    writer.leaf(u"ram:GrandTotalAmount", totalWithVat);
    writer.leaf(u"ram:TotalPrepaidAmount", u"0.00");
    writer.leaf(u"ram:DuePayableAmount", totalWithVat);
    writer.close();
    writer.close();
}

QString buildDocument(Profile profile, const InvoiceWorkbook &invoice, const QLocale &locale,
                      const ReportFailure &reportFailure)
{
    using enum InvoiceCell;
    // Read before the cells, so a shape failure is only reported and the document is still built,
    // with an empty identifier.
    const QString sellerVatId = ReadVatIdFromShapes(invoice.workbook, reportFailure);
    const InvoiceCells cells(invoice.invoiceSheet, locale);
    // Joins the SellerName and SellerContactPerson cells with a blank. The result is reused in the
    // first note and in the seller party.
    const QString sellerName =
        joined({cells.text(SellerName), u" ", cells.text(SellerContactPerson)});

    DocumentWriter writer;
    // The XML declaration is written as a raw text line before the root element opens.
    writer.textLine(u"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>");
    // The root carries six namespace declarations as attributes, in this order.
    writer.open(u"rsm:CrossIndustryInvoice",
                {declaration(cii::Qdt), declaration(cii::Udt),
                 declaration("xs", "http://www.w3.org/2001/XMLSchema"), declaration(cii::Rsm),
                 declaration("xsi", "http://www.w3.org/2001/XMLSchema-instance"),
                 declaration(cii::Ram)});
    writeDocumentContext(writer);
    writeExchangedDocument(writer, cells, sellerName);
    writer.open(u"rsm:SupplyChainTradeTransaction");
    // Each line item is followed by an empty line, and the last by one more.
    for (qint32 first = 1; first <= invoice.positions; first += BlocksPerRead) {
        // Each batch ends 999 blocks after first or at the last position, whichever comes sooner.
        // With 2,500 positions, the reads cover 1 to 1000, 1001 to 2000 and 2001 to 2500. Zero
        // positions skip the loop, leaving only the closing empty line.
        const qint32 last = first + std::min(invoice.positions - first, BlocksPerRead - 1);
        // One spreadsheet read per batch; writeLineItem takes each block's cells from it.
        const CellValues blocks = readBlocks(invoice.positionsSheet, first, last);
        for (qint32 block = first; block <= last; ++block) {
            writeLineItem(writer, blocks, block, locale);
            writer.emptyLine();
        }
    }
    writer.emptyLine();
    writer.open(u"ram:ApplicableHeaderTradeAgreement");
    // Only XRechnung adds the Leitweg-ID, as the agreement's first child, before the seller.
    if (profile == Profile::XRechnung)
        writer.leaf(u"ram:BuyerReference", cells.text(LeitwegId));
    writeSeller(writer, cells, sellerName, sellerVatId);
    writeBuyer(writer, cells);
    writer.close();
    writeDelivery(writer, cells);
    writeSettlement(writer, cells);
    // Closes the trade transaction, then the root; finish gives the whole text.
    writer.close();
    writer.close();
    return writer.finish();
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
