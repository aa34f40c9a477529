#pragma once

// Where the invoice workbook keeps what the e-invoice document needs. The
// workbook is laid out by its template; the tool knows it only through the
// addresses below, and every other file names a cell by its meaning here.

#include <positions/positions.h>

#include <QString>

#include <cstddef>
#include <iterator>

namespace einvoice
{

inline const QString InvoiceSheetName = QStringLiteral("Invoice");

// How a cell's value is taken (see cellreading.h and cii/decimal.h).
enum class ReadAs {
    Text,       // cellText: the value as text, XML-escaped
    Date,       // cellDate: an OLE Automation date, 0 when it is none
    DateInText, // cellText, then ExtractDate
    Number,     // cellText, then readNumber under the user's locale
};

// The cells of the "Invoice" sheet, in the order the document writers first
// read them.
enum class InvoiceCell {
    InvoiceDate,
    SellerName,
    SellerContactPerson,
    SellerPhone,
    BuyerName,
    FurtherHeaderLine,
    NetTotal,
    TotalWithoutVat,
    VatAmount,
    TotalWithVat,
    InvoiceNumber,
    SellerCity,
    HeaderTextFirstLine,
    HeaderTextSecondLine,
    FooterText,
    FooterLine1,
    IbanLine,
    Iban,
    BicLine,
    Bic,
    FooterLine2,
    AccountNameLine,
    AccountName,
    FooterLine3,
    FooterLine4,
    FooterLine5,
    LastFooterLine,
    LeitwegId,
    SellerEmail,
    SellerPostcode,
    SellerStreet,
    CustomerNumber,
    BuyerContactPerson,
    BuyerEmail,
    BuyerPostcode,
    BuyerStreet,
    BuyerCity,
    BuyerVatId,
    DeliveryDate,
    CurrencyCode,
    VatRate,
    DueDate,
};

struct InvoiceCellEntry {
    InvoiceCell cell;
    const char *address;
    ReadAs readAs;
    // The elements of the e-invoice document whose content the cell gives
    // (alone or with other cells), as paths from the root element
    // rsm:CrossIndustryInvoice; none for a cell that only feeds the notes.
    const char *elements[2];
};

// The one list of the "Invoice" sheet's cells, indexed by InvoiceCell.
inline constexpr InvoiceCellEntry InvoiceSheetCells[] = {
    // invoice date
    {InvoiceCell::InvoiceDate,
     "J21",
     ReadAs::Date,
     {"rsm:ExchangedDocument/ram:IssueDateTime/udt:DateTimeString"}},
    // seller's name; the document's seller name is this, one blank, and SellerContactPerson
    {InvoiceCell::SellerName,
     "J9",
     ReadAs::Text,
     {"rsm:SupplyChainTradeTransaction/ram:ApplicableHeaderTradeAgreement/ram:SellerTradeParty/"
      "ram:Name"}},
    // seller's contact person, also the second part of the seller's name
    {InvoiceCell::SellerContactPerson,
     "J10",
     ReadAs::Text,
     {"rsm:SupplyChainTradeTransaction/ram:ApplicableHeaderTradeAgreement/ram:SellerTradeParty/"
      "ram:Name",
      "rsm:SupplyChainTradeTransaction/ram:ApplicableHeaderTradeAgreement/ram:SellerTradeParty/"
      "ram:DefinedTradeContact/ram:PersonName"}},
    // seller's telephone number; every "t " is removed before it is written
    {InvoiceCell::SellerPhone,
     "J16",
     ReadAs::Text,
     {"rsm:SupplyChainTradeTransaction/ram:ApplicableHeaderTradeAgreement/ram:SellerTradeParty/"
      "ram:DefinedTradeContact/ram:TelephoneUniversalCommunication/ram:CompleteNumber"}},
    // buyer's name
    {InvoiceCell::BuyerName,
     "B9",
     ReadAs::Text,
     {"rsm:SupplyChainTradeTransaction/ram:ApplicableHeaderTradeAgreement/ram:BuyerTradeParty/"
      "ram:Name"}},
    // optional further header line of the second note, used when not blank
    {InvoiceCell::FurtherHeaderLine, "B28", ReadAs::Text, {}},
    // net total, the sum of the line totals (the positions sheet's sum row)
    {InvoiceCell::NetTotal,
     "L36",
     ReadAs::Number,
     {"rsm:SupplyChainTradeTransaction/ram:ApplicableHeaderTradeSettlement/ram:ApplicableTradeTax/"
      "ram:BasisAmount",
      "rsm:SupplyChainTradeTransaction/ram:ApplicableHeaderTradeSettlement/"
      "ram:SpecifiedTradeSettlementHeaderMonetarySummation/ram:LineTotalAmount"}},
    // total without VAT
    {InvoiceCell::TotalWithoutVat,
     "L37",
     ReadAs::Number,
     {"rsm:SupplyChainTradeTransaction/ram:ApplicableHeaderTradeSettlement/"
      "ram:SpecifiedTradeSettlementHeaderMonetarySummation/ram:TaxBasisTotalAmount"}},
    // VAT amount
    {InvoiceCell::VatAmount,
     "L38",
     ReadAs::Number,
     {"rsm:SupplyChainTradeTransaction/ram:ApplicableHeaderTradeSettlement/ram:ApplicableTradeTax/"
      "ram:CalculatedAmount",
      "rsm:SupplyChainTradeTransaction/ram:ApplicableHeaderTradeSettlement/"
      "ram:SpecifiedTradeSettlementHeaderMonetarySummation/ram:TaxTotalAmount"}},
    // total with VAT
    {InvoiceCell::TotalWithVat,
     "L40",
     ReadAs::Number,
     {"rsm:SupplyChainTradeTransaction/ram:ApplicableHeaderTradeSettlement/"
      "ram:SpecifiedTradeSettlementHeaderMonetarySummation/ram:GrandTotalAmount",
      "rsm:SupplyChainTradeTransaction/ram:ApplicableHeaderTradeSettlement/"
      "ram:SpecifiedTradeSettlementHeaderMonetarySummation/ram:DuePayableAmount"}},
    // invoice number
    {InvoiceCell::InvoiceNumber, "E21", ReadAs::Text, {"rsm:ExchangedDocument/ram:ID"}},
    // seller's city
    {InvoiceCell::SellerCity,
     "L12",
     ReadAs::Text,
     {"rsm:SupplyChainTradeTransaction/ram:ApplicableHeaderTradeAgreement/ram:SellerTradeParty/"
      "ram:PostalTradeAddress/ram:CityName"}},
    // header text, first line
    {InvoiceCell::HeaderTextFirstLine, "B25", ReadAs::Text, {}},
    // header text, second line
    {InvoiceCell::HeaderTextSecondLine, "B26", ReadAs::Text, {}},
    // footer text, first line
    {InvoiceCell::FooterText, "B43", ReadAs::Text, {}},
    // footer line
    {InvoiceCell::FooterLine1, "B45", ReadAs::Text, {}},
    // footer line written before the IBAN
    {InvoiceCell::IbanLine, "B46", ReadAs::Text, {}},
    // IBAN of the seller's account
    {InvoiceCell::Iban,
     "C46",
     ReadAs::Text,
     {"rsm:SupplyChainTradeTransaction/ram:ApplicableHeaderTradeSettlement/"
      "ram:SpecifiedTradeSettlementPaymentMeans/ram:PayeePartyCreditorFinancialAccount/"
      "ram:IBANID"}},
    // footer line written before the BIC
    {InvoiceCell::BicLine, "B47", ReadAs::Text, {}},
    // BIC of the seller's bank
    {InvoiceCell::Bic,
     "C47",
     ReadAs::Text,
     {"rsm:SupplyChainTradeTransaction/ram:ApplicableHeaderTradeSettlement/"
      "ram:SpecifiedTradeSettlementPaymentMeans/ram:PayeeSpecifiedCreditorFinancialInstitution/"
      "ram:BICID"}},
    // footer line
    {InvoiceCell::FooterLine2, "B48", ReadAs::Text, {}},
    // footer line written before the account name
    {InvoiceCell::AccountNameLine, "B49", ReadAs::Text, {}},
    // name of the seller's account
    {InvoiceCell::AccountName,
     "C49",
     ReadAs::Text,
     {"rsm:SupplyChainTradeTransaction/ram:ApplicableHeaderTradeSettlement/"
      "ram:SpecifiedTradeSettlementPaymentMeans/ram:PayeePartyCreditorFinancialAccount/"
      "ram:AccountName"}},
    // footer line
    {InvoiceCell::FooterLine3, "B51", ReadAs::Text, {}},
    // footer line
    {InvoiceCell::FooterLine4, "B53", ReadAs::Text, {}},
    // footer line, written trimmed
    {InvoiceCell::FooterLine5, "B55", ReadAs::Text, {}},
    // last footer line
    {InvoiceCell::LastFooterLine, "B56", ReadAs::Text, {}},
    // Leitweg-ID, the buyer's routing identifier (XRechnung only)
    {InvoiceCell::LeitwegId,
     "E24",
     ReadAs::Text,
     {"rsm:SupplyChainTradeTransaction/ram:ApplicableHeaderTradeAgreement/ram:BuyerReference"}},
    // seller's e-mail address
    {InvoiceCell::SellerEmail,
     "J18",
     ReadAs::Text,
     {"rsm:SupplyChainTradeTransaction/ram:ApplicableHeaderTradeAgreement/ram:SellerTradeParty/"
      "ram:DefinedTradeContact/ram:EmailURIUniversalCommunication/ram:URIID",
      "rsm:SupplyChainTradeTransaction/ram:ApplicableHeaderTradeAgreement/ram:SellerTradeParty/"
      "ram:URIUniversalCommunication/ram:URIID"}},
    // seller's post code
    {InvoiceCell::SellerPostcode,
     "K12",
     ReadAs::Text,
     {"rsm:SupplyChainTradeTransaction/ram:ApplicableHeaderTradeAgreement/ram:SellerTradeParty/"
      "ram:PostalTradeAddress/ram:PostcodeCode"}},
    // seller's street line
    {InvoiceCell::SellerStreet,
     "J11",
     ReadAs::Text,
     {"rsm:SupplyChainTradeTransaction/ram:ApplicableHeaderTradeAgreement/ram:SellerTradeParty/"
      "ram:PostalTradeAddress/ram:LineOne"}},
    // customer number, the buyer's identifier
    {InvoiceCell::CustomerNumber,
     "E23",
     ReadAs::Text,
     {"rsm:SupplyChainTradeTransaction/ram:ApplicableHeaderTradeAgreement/ram:BuyerTradeParty/"
      "ram:ID"}},
    // buyer's contact person
    {InvoiceCell::BuyerContactPerson,
     "B10",
     ReadAs::Text,
     {"rsm:SupplyChainTradeTransaction/ram:ApplicableHeaderTradeAgreement/ram:BuyerTradeParty/"
      "ram:DefinedTradeContact/ram:PersonName"}},
    // buyer's e-mail address
    {InvoiceCell::BuyerEmail,
     "H24",
     ReadAs::Text,
     {"rsm:SupplyChainTradeTransaction/ram:ApplicableHeaderTradeAgreement/ram:BuyerTradeParty/"
      "ram:DefinedTradeContact/ram:EmailURIUniversalCommunication/ram:URIID",
      "rsm:SupplyChainTradeTransaction/ram:ApplicableHeaderTradeAgreement/ram:BuyerTradeParty/"
      "ram:URIUniversalCommunication/ram:URIID"}},
    // buyer's post code
    {InvoiceCell::BuyerPostcode,
     "B12",
     ReadAs::Text,
     {"rsm:SupplyChainTradeTransaction/ram:ApplicableHeaderTradeAgreement/ram:BuyerTradeParty/"
      "ram:PostalTradeAddress/ram:PostcodeCode"}},
    // buyer's street line
    {InvoiceCell::BuyerStreet,
     "B11",
     ReadAs::Text,
     {"rsm:SupplyChainTradeTransaction/ram:ApplicableHeaderTradeAgreement/ram:BuyerTradeParty/"
      "ram:PostalTradeAddress/ram:LineOne"}},
    // buyer's city
    {InvoiceCell::BuyerCity,
     "C12",
     ReadAs::Text,
     {"rsm:SupplyChainTradeTransaction/ram:ApplicableHeaderTradeAgreement/ram:BuyerTradeParty/"
      "ram:PostalTradeAddress/ram:CityName"}},
    // buyer's VAT identifier
    {InvoiceCell::BuyerVatId,
     "K23",
     ReadAs::Text,
     {"rsm:SupplyChainTradeTransaction/ram:ApplicableHeaderTradeAgreement/ram:BuyerTradeParty/"
      "ram:SpecifiedTaxRegistration/ram:ID"}},
    // delivery date
    {InvoiceCell::DeliveryDate,
     "J22",
     ReadAs::DateInText,
     {"rsm:SupplyChainTradeTransaction/ram:ApplicableHeaderTradeDelivery/"
      "ram:ActualDeliverySupplyChainEvent/ram:OccurrenceDateTime/udt:DateTimeString"}},
    // invoice currency code
    {InvoiceCell::CurrencyCode,
     "E22",
     ReadAs::Text,
     {"rsm:SupplyChainTradeTransaction/ram:ApplicableHeaderTradeSettlement/"
      "ram:InvoiceCurrencyCode"}},
    // VAT rate in percent
    {InvoiceCell::VatRate,
     "C38",
     ReadAs::Number,
     {"rsm:SupplyChainTradeTransaction/ram:ApplicableHeaderTradeSettlement/ram:ApplicableTradeTax/"
      "ram:RateApplicablePercent"}},
    // payment due date
    {InvoiceCell::DueDate,
     "B42",
     ReadAs::DateInText,
     {"rsm:SupplyChainTradeTransaction/ram:ApplicableHeaderTradeSettlement/"
      "ram:SpecifiedTradePaymentTerms/ram:DueDateDateTime/udt:DateTimeString"}},
};

constexpr bool isIndexedByCell(const InvoiceCellEntry *entries, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        if (std::size_t(entries[i].cell) != i)
            return false;
    }
    return true;
}
static_assert(isIndexedByCell(InvoiceSheetCells, std::size(InvoiceSheetCells)),
              "InvoiceSheetCells must list the cells in the order of InvoiceCell");

constexpr const InvoiceCellEntry &entryOf(InvoiceCell cell)
{
    return InvoiceSheetCells[std::size_t(cell)];
}

// The cell's A1 address ("J21").
inline QString addressOf(InvoiceCell cell)
{
    return QString::fromLatin1(entryOf(cell).address);
}

// Which row of a block of the positions sheet (positions.h) holds a cell:
// the data row with the line, or the note row below it with the description.
enum class BlockRow { Data, Note };

struct PositionCell {
    char column;
    BlockRow row;
    // The elements of the block's line item that the cell gives, as paths
    // from the line item (LineItemElement).
    const char *elements[2];
};

// Each position block becomes one line item of the document, in block order.
inline constexpr const char *LineItemElement =
    "rsm:SupplyChainTradeTransaction/ram:IncludedSupplyChainTradeLineItem";

namespace PositionCells
{
inline constexpr PositionCell LineNumber{
    'A', BlockRow::Data, {"ram:AssociatedDocumentLineDocument/ram:LineID"}};
inline constexpr PositionCell Quantity{
    'B', BlockRow::Data, {"ram:SpecifiedLineTradeDelivery/ram:BilledQuantity"}};
inline constexpr PositionCell SellerItemNumber{
    'D', BlockRow::Data, {"ram:SpecifiedTradeProduct/ram:SellerAssignedID"}};
inline constexpr PositionCell ItemName{'E', BlockRow::Data, {"ram:SpecifiedTradeProduct/ram:Name"}};
inline constexpr PositionCell ItemDescription{
    'E', BlockRow::Note, {"ram:AssociatedDocumentLineDocument/ram:IncludedNote/ram:Content"}};
inline constexpr PositionCell UnitPrice{
    'J',
    BlockRow::Data,
    {"ram:SpecifiedLineTradeAgreement/ram:GrossPriceProductTradePrice/ram:ChargeAmount",
     "ram:SpecifiedLineTradeAgreement/ram:NetPriceProductTradePrice/ram:ChargeAmount"}};
inline constexpr PositionCell LineTotal{
    'K',
    BlockRow::Data,
    {"ram:SpecifiedLineTradeSettlement/ram:SpecifiedTradeSettlementLineMonetarySummation/"
     "ram:LineTotalAmount"}};
// In percent.
inline constexpr PositionCell VatRate{
    'L',
    BlockRow::Data,
    {"ram:SpecifiedLineTradeSettlement/ram:ApplicableTradeTax/ram:RateApplicablePercent"}};

// Every cell of a block, in the order of the columns.
inline constexpr const PositionCell *All[] = {&LineNumber, &Quantity,        &SellerItemNumber,
                                              &ItemName,   &ItemDescription, &UnitPrice,
                                              &LineTotal,  &VatRate};
} // namespace PositionCells

// The cell's row in the given block (5 for LineNumber in block 1), and its
// column counted from 1.
constexpr qint64 rowOf(const PositionCell &cell, qint64 block)
{
    return cell.row == BlockRow::Data ? positions::dataRowOfBlock(block)
                                      : positions::noteRowOfBlock(block);
}
constexpr int columnOf(const PositionCell &cell)
{
    return cell.column - 'A' + 1;
}

// The cell's A1 address in the given block ("A5" for LineNumber in block 1).
inline QString addressOf(const PositionCell &cell, qint64 block)
{
    return QLatin1Char(cell.column) + QString::number(rowOf(cell, block));
}

} // namespace einvoice
