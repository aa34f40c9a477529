// The business rules on small documents: sound ones of many kinds give no
// fatal finding, and each broken one gives, flag for flag, the ids the
// official rule sets give on it (their runs noted in each row) and no other.

#include "documents.h"
#include "testinvoice.h"
#include <einvoice/tests/schemacheck.h>

#include <validator/rules.h>
#include <validator/validation.h>

#include <gtest/gtest.h>

#include <QSet>

#include <cctype>
#include <functional>

namespace
{

using namespace validatortest;

// Each case edits a default-built invoice and must give a schema-valid document with no fatal
// finding. The expected XRechnung flag is a case-sensitive substring test on the guideline, so the
// EN 16931-only case at the end is the only one expected to report false. The default guideline
// contains "xrechnung", as the first broken row's search text shows.
TEST(ValidDocuments, ofEveryKindHaveNoFatalFindingAndPassTheSchema)
{
    // A row pairs a trace label with an edit that runs on a freshly constructed TestInvoice. The
    // empty lambda of the first row keeps every default: standard rate, one allowance and one
    // charge.
    const struct {
        const char *name;
        std::function<void(TestInvoice &)> edit;
    } cases[] = {
        {"standard rate with an allowance and a charge", [](TestInvoice &) {}},
        {"several VAT rates and categories",
         [](TestInvoice &i) {
             // Four lines cover three categories and two standard rates. Each allowance or charge
             // below reuses a category and rate pair already on a line (S at 7, Z at 0), so no
             // breakdown exists for an allowance or charge alone.
             i.lines = {{qs("S"), qs("19"), qs("100.00")},
                        {qs("S"), qs("7"), qs("33.33")},
                        {qs("Z"), qs("0"), qs("20.00")},
                        {qs("E"), qs("0"), qs("12.50")}};
             // The flag comes first: false is an allowance and true is a charge. Only the charge
             // names its reason, as the fifth value.
             i.allowanceCharges = {{false, qs("3.33"), qs("S"), qs("7")},
                                   {true, qs("1.10"), qs("Z"), qs("0"), qs("Verpackung")}};
         }},
        {"no allowances or charges", [](TestInvoice &i) { i.allowanceCharges.clear(); }},
        {"credit note", [](TestInvoice &i) { i.typeCode = qs("381"); }},
        {"negative lines of a corrected invoice",
         [](TestInvoice &i) {
             // A negative line beside a positive one nets 60.00 at one rate. Dropping the
             // allowances and charges keeps that net as the only basis.
             i.lines = {{qs("S"), qs("19"), qs("-40.00")}, {qs("S"), qs("19"), qs("100.00")}};
             i.allowanceCharges.clear();
         }},
        {"foreign currency with VAT in euro",
         [](TestInvoice &i) {
             // The invoice currency changes while the VAT accounting currency stays euro. A second
             // VAT total in that currency is then required, given here as 25.31.
             i.currency = qs("USD");
             i.taxCurrency = qs("EUR");
             i.taxCurrencyTotal = qs("25.31");
         }},
        {"reverse charge",
         [](TestInvoice &i) {
             // Reverse charge needs a buyer in another member state with a VAT identifier. The
             // allowance also carries AE at rate 0, so it falls into the same breakdown as the
             // line.
             i.buyerCountry = qs("AT");
             i.buyerVatId = qs("ATU12345678");
             i.lines = {{qs("AE"), qs("0"), qs("1000.00")}};
             i.allowanceCharges = {{false, qs("10.00"), qs("AE"), qs("0")}};
         }},
        {"intra-community supply",
         [](TestInvoice &i) {
             // Intra-community supply (K) needs a deliver-to party. A broken row further down runs
             // the same edit without deliverTo and expects BR-IC-12 alone.
             i.buyerCountry = qs("FR");
             i.buyerVatId = qs("FR12345678901");
             i.deliverTo = true;
             i.lines = {{qs("K"), qs("0"), qs("480.00")}};
             i.allowanceCharges.clear();
         }},
        {"export outside the EU",
         [](TestInvoice &i) {
             // For an export the buyer outside the EU has no VAT identifier, and the currency
             // changes to CHF. Category G at rate 0 carries the single line.
             i.buyerCountry = qs("CH");
             i.buyerVatId.clear();
             i.currency = qs("CHF");
             i.lines = {{qs("G"), qs("0"), qs("250.00")}};
             i.allowanceCharges.clear();
         }},
        {"Canary Islands IGIC",
         [](TestInvoice &i) {
             // IGIC (category L) is used with a Spanish seller and buyer. Rates 7 and 3 give two L
             // breakdowns, checking that one category may hold several rates.
             i.sellerCountry = qs("ES");
             i.sellerVatId = qs("ESB12345678");
             i.buyerCountry = qs("ES");
             i.buyerVatId = qs("ESA87654321");
             i.lines = {{qs("L"), qs("7"), qs("200.00")}, {qs("L"), qs("3"), qs("10.00")}};
             i.allowanceCharges.clear();
         }},
        {"Skonto in the XRechnung's payment terms",
         [](TestInvoice &i) { i.paymentTerms = qs("#SKONTO#TAGE=14#PROZENT=2.00#\n"); }},
        {"EN 16931 without XRechnung, not subject to VAT",
         [](TestInvoice &i) {
             // With the guideline reduced to EN 16931, the document does not name XRechnung, so
             // the flag is expected false and the national rules stay silent. Category O has no
             // rate (a null QString) and neither party has a VAT identifier. The charge also
             // carries category O and the null rate.
             i.guideline = qs("urn:cen.eu:en16931:2017");
             i.sellerVatId.clear();
             i.buyerVatId.clear();
             i.lines = {{qs("O"), QString(), qs("75.00")}};
             i.allowanceCharges = {{true, qs("5.00"), qs("O"), QString(), qs("Porto")}};
         }},
    };
    // SCOPED_TRACE tags any failure inside the loop with the case name, since every case shares
    // the same assertions.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TestInvoice invoice;
        c.edit(invoice);
        // The text built here is what the schema check, the validator and the failure message all
        // see.
        const QString document = buildInvoice(invoice);
        // An empty string from schemaErrors means the schema check found nothing. It is compared
        // first, so a rule finding cannot hide a malformed document.
        EXPECT_EQ(einvoicetest::schemaErrors(document), QString());
        // Empty options: whether XRechnung rules run is left to what the document names.
        const validator::Validation result = validator::validateDocument(document.toUtf8(), {});
        EXPECT_EQ(result.xrechnung, invoice.guideline.contains(qs("xrechnung")));
        // On failure the whole findings description and the document text are printed, to show
        // which element drew the rule.
        EXPECT_EQ(fatalRules(result), QStringList()) << describe(result) << document.toStdString();
    }
}

// Document pieces for the cases below.
QString period(const char *start, const char *end)
{
    // The header or line invoicing period, with both dates in format 102 (CCYYMMDD). The arguments
    // are inserted verbatim, so a caller passing "20250101" gets exactly that text.
    return QStringLiteral("<ram:BillingSpecifiedPeriod><ram:StartDateTime><udt:DateTimeString "
                          "format=\"102\">%1</udt:DateTimeString></ram:StartDateTime>"
                          "<ram:EndDateTime><udt:DateTimeString format=\"102\">%2"
                          "</udt:DateTimeString></ram:EndDateTime></ram:BillingSpecifiedPeriod>")
        .arg(QLatin1String(start), QLatin1String(end));
}

// A line allowance of 5.00 with its reason. The rows that insert it leave the line amount
// unchanged, which is why they expect only the warning PEPPOL-EN16931-R120.
const QString LineAllowance =
    QStringLiteral("<ram:SpecifiedTradeAllowanceCharge><ram:ChargeIndicator><udt:Indicator>false"
                   "</udt:Indicator></ram:ChargeIndicator><ram:ActualAmount>5.00</ram:ActualAmount>"
                   "<ram:Reason>Rabatt</ram:Reason></ram:SpecifiedTradeAllowanceCharge>");
// A header period covering January. The R110 and R111 rows put a line period partly outside it,
// starting in December or ending in February.
const QString InvoicingPeriod = period("20250101", "20250131");

QString attachment(const char *mimeCode)
{
    // A supporting document of type 916 with an embedded object of the given MIME code. The
    // extension rows pass zip and xml to hit BR-CL-24 and BR-DEX-01.
    return QStringLiteral("<ram:AdditionalReferencedDocument><ram:IssuerAssignedID>A-1"
                          "</ram:IssuerAssignedID><ram:TypeCode>916</ram:TypeCode>"
                          "<ram:AttachmentBinaryObject mimeCode=\"%1\" filename=\"a\">QQ=="
                          "</ram:AttachmentBinaryObject></ram:AdditionalReferencedDocument>")
        .arg(QLatin1String(mimeCode));
}

// This is an edit used directly as a row's edit function.
void Extension(TestInvoice &invoice)
{
    // Appending keeps the XRechnung identifier in the guideline, so both the XRechnung rules and
    // the extension's narrower scheme lists apply.
    invoice.guideline += qs("#conformant#urn:xeinkauf.de:kosit:extension:xrechnung_3.0");
}

// A document of the XRechnung guideline for clean vehicles: contract and
// tender references, and the first line a vehicle of class M1 that is
// clean.
void CleanVehicles(TestInvoice &invoice)
{
    // Every row built on this edit expects BR-CL-13. The class code's listID CVD draws it just as
    // the unknown scheme XX does in the code list rows.
    invoice.guideline += qs("#compliant#urn:xeinkauf.de:kosit:xrechnung:cvd_0.9");
    // A contract reference V-1 and an additional reference of type 50. The tender reference row
    // swaps 50 for 130 and gets BR-DE-CVD-02, so type 50 is what satisfies that rule.
    invoice.agreementReferences =
        qs("<ram:ContractReferencedDocument><ram:IssuerAssignedID>V-1</ram:IssuerAssignedID>"
           "</ram:ContractReferencedDocument><ram:AdditionalReferencedDocument>"
           "<ram:IssuerAssignedID>LOT-1</ram:IssuerAssignedID><ram:TypeCode>50</ram:TypeCode>"
           "</ram:AdditionalReferencedDocument>");
    // Inserted into the first line's item: the attribute named cva with value clean, then a class
    // M1 under listID CVD. The CVD rows delete, duplicate or move these pieces.
    invoice.firstItemDetails =
        qs("<ram:ApplicableProductCharacteristic><ram:Description>cva"
           "</ram:Description><ram:Value>clean</ram:Value>"
           "</ram:ApplicableProductCharacteristic><ram:DesignatedProductClassification>"
           "<ram:ClassCode listID=\"CVD\">M1</ram:ClassCode>"
           "</ram:DesignatedProductClassification>");
}

// This is the not-subject-to-VAT edit of the valid cases minus its charge, so the document has one
// O line of 75.00 and a single O breakdown. The BR-O-08 row then deletes that breakdown's
// BasisAmount.
void NotSubjectToVat(TestInvoice &invoice)
{
    invoice.guideline = qs("urn:cen.eu:en16931:2017");
    invoice.sellerVatId.clear();
    invoice.buyerVatId.clear();
    invoice.lines = {{qs("O"), QString(), qs("75.00")}};
    invoice.allowanceCharges.clear();
}

// A single IGIC line of 200.00 at rate 7 and no allowances or charges. The BasisAmount of its one
// breakdown is therefore 200.00, which the BR-AF-08 row changes to 210.00.
void CanaryIslands(TestInvoice &invoice)
{
    invoice.sellerCountry = qs("ES");
    invoice.sellerVatId = qs("ESB12345678");
    invoice.buyerCountry = qs("ES");
    invoice.buyerVatId = qs("ESA87654321");
    invoice.lines = {{qs("L"), qs("7"), qs("200.00")}};
    invoice.allowanceCharges.clear();
}

// A sound invoice edited to break rules: the ids the official rule sets
// report on it, by flag (the XRechnung set's beside EN 16931's where the
// document names XRechnung), space-separated. Information lists the official
// information findings and our own hints.
struct BrokenCase {
    // The name becomes the test name after sanitising, so names must stay distinct once
    // non-alphanumerics turn into underscores.
    const char *name;
    // May be nullptr: the test then builds the default invoice and relies on the replacements
    // alone.
    std::function<void(TestInvoice &)> edit;
    // Applied to the built text, after the edit. Their search strings are written against what
    // buildInvoice produces for the edited invoice.
    QList<Replacement> replacements;
    // Each list is split on spaces and compared, sorted, against the distinct ids found at that
    // severity. An empty string therefore demands none at all, and any extra id fails the row.
    const char *fatal;
    const char *warnings = "";
    const char *information = "";
};

// Rows are grouped by source: EN 16931 core, Peppol, national XRechnung, extension, clean
// vehicles, code lists, missing totals, then rows whose official tables differed.
const BrokenCase BrokenCases[] = {
    {"no guideline identifier",
     nullptr,
     {{"<ram:ID>urn:cen.eu:en16931:2017#compliant#urn:xeinkauf.de:kosit:xrechnung_3.0</ram:ID>",
       "<ram:ID/>"}},
     "BR-01"},
    {"blank invoice number",
     nullptr,
     {{"<ram:ID>R-2025-100</ram:ID>", "<ram:ID> </ram:ID>"}},
     "BR-02 PEPPOL-EN16931-R008"},
    {"no issue date",
     nullptr,
     {{">20250115<", "><"}},
     "BR-03 CII-DT-097 PEPPOL-EN16931-R008",
     "",
     "PEPPOL-EN16931-F001"},
    {"no type code",
     nullptr,
     {{"<ram:TypeCode>380</ram:TypeCode>", "<ram:TypeCode/>"}},
     "BR-04 BR-CL-01 PEPPOL-EN16931-R008",
     "BR-DE-17"},
    {"blank seller name",
     nullptr,
     {{"<ram:Name>Lindenberg Werkzeugbau GmbH</ram:Name>", "<ram:Name> </ram:Name>"}},
     "BR-06 PEPPOL-EN16931-R008"},
    {"no buyer name",
     nullptr,
     {{"<ram:Name>Stadtwerke Beispielstadt GmbH</ram:Name>", "<ram:Name/>"}},
     "BR-07 PEPPOL-EN16931-R008"},
    {"no lines",
     [](TestInvoice &i) {
         // With every line removed, a bare charge of 5.00 keeps an amount in the document. BR-16
         // is the only fatal id expected.
         i.lines.clear();
         i.allowanceCharges = {{true, qs("5.00")}};
     },
     {},
     "BR-16"},
    {"blank line identifier",
     nullptr,
     {{"<ram:LineID>1</ram:LineID>", "<ram:LineID/>"}},
     "BR-21 PEPPOL-EN16931-R008"},
    {"no unit of measure", nullptr, {{" unitCode=\"H87\"", ""}}, "BR-23"},
    {"no item name",
     nullptr,
     {{"<ram:Name>Artikel 2</ram:Name>", "<ram:Name/>"}},
     "BR-25 PEPPOL-EN16931-R008"},
    {"negative net price",
     nullptr,
     {{"<ram:NetPriceProductTradePrice><ram:ChargeAmount>100.00",
       "<ram:NetPriceProductTradePrice><ram:ChargeAmount>-100.00"}},
     "BR-27 PEPPOL-EN16931-R046",
     "PEPPOL-EN16931-R120"},
    {"negative gross price",
     nullptr,
     {{"<ram:GrossPriceProductTradePrice><ram:ChargeAmount>50.00",
       "<ram:GrossPriceProductTradePrice><ram:ChargeAmount>-50.00"}},
     "BR-28 PEPPOL-EN16931-R046"},
    {"invoicing period ending before it starts",
     nullptr,
     {{"<ram:SpecifiedTradeAllowanceCharge>",
       "<ram:BillingSpecifiedPeriod><ram:StartDateTime><udt:DateTimeString format=\"102\">"
       "20250131</udt:DateTimeString></ram:StartDateTime><ram:EndDateTime>"
       "<udt:DateTimeString format=\"102\">20250101</udt:DateTimeString></ram:EndDateTime>"
       "</ram:BillingSpecifiedPeriod><ram:SpecifiedTradeAllowanceCharge>"}},
     "BR-29"},
    {"empty invoicing period",
     nullptr,
     {{"<ram:SpecifiedTradeAllowanceCharge>",
       "<ram:BillingSpecifiedPeriod/><ram:SpecifiedTradeAllowanceCharge>"}},
     "BR-CO-19 PEPPOL-EN16931-R008"},
    {"allowance with an empty reason",
     [](TestInvoice &i) { i.allowanceCharges[0].reason.clear(); },
     {},
     "PEPPOL-EN16931-R008"},
    {"allowance without reason",
     [](TestInvoice &i) { i.allowanceCharges[0].reason.clear(); },
     {{"<ram:Reason></ram:Reason>", ""}},
     "BR-33 BR-CO-21"},
    {"charge with an empty reason",
     [](TestInvoice &i) { i.allowanceCharges[1].reason.clear(); },
     {},
     "PEPPOL-EN16931-R008"},
    {"charge without reason",
     [](TestInvoice &i) { i.allowanceCharges[1].reason.clear(); },
     {{"<ram:Reason></ram:Reason>", ""}},
     "BR-38 BR-CO-22"},
    {"line amount not in the sum",
     nullptr,
     {{"<ram:LineTotalAmount>100.00</ram:LineTotalAmount>",
       "<ram:LineTotalAmount>101.00</ram:LineTotalAmount>"}},
     "BR-CO-10 BR-S-08",
     "PEPPOL-EN16931-R120"},
    {"allowance total off",
     nullptr,
     {{"<ram:AllowanceTotalAmount>10.00", "<ram:AllowanceTotalAmount>11.00"}},
     "BR-CO-11 BR-CO-13"},
    {"charge total off",
     nullptr,
     {{"<ram:ChargeTotalAmount>5.00", "<ram:ChargeTotalAmount>4.00"}},
     "BR-CO-12 BR-CO-13"},
    {"total without VAT off",
     nullptr,
     {{"<ram:TaxBasisTotalAmount>145.00", "<ram:TaxBasisTotalAmount>146.00"}},
     "BR-CO-13 BR-CO-15"},
    {"total VAT off by a cent",
     nullptr,
     {{"<ram:TaxTotalAmount currencyID=\"EUR\">27.55",
       "<ram:TaxTotalAmount currencyID=\"EUR\">27.56"}},
     "BR-CO-14 BR-CO-15"},
    {"total with VAT off",
     nullptr,
     {{"<ram:GrandTotalAmount>172.55", "<ram:GrandTotalAmount>172.56"}},
     "BR-CO-15 BR-CO-16"},
    {"amount due off",
     nullptr,
     {{"<ram:DuePayableAmount>172.55", "<ram:DuePayableAmount>172.50"}},
     "BR-CO-16"},
    {"VAT more than a unit off its rate",
     nullptr,
     {{"<ram:CalculatedAmount>27.55", "<ram:CalculatedAmount>29.00"},
      {"currencyID=\"EUR\">27.55", "currencyID=\"EUR\">29.00"},
      {"<ram:GrandTotalAmount>172.55", "<ram:GrandTotalAmount>174.00"},
      {"<ram:DuePayableAmount>172.55", "<ram:DuePayableAmount>174.00"}},
     "BR-CO-17 BR-S-09"},
    {"amount due without due date or terms",
     nullptr,
     {{"<ram:SpecifiedTradePaymentTerms><ram:DueDateDateTime><udt:DateTimeString "
       "format=\"102\">20250214</udt:DateTimeString></ram:DueDateDateTime>"
       "</ram:SpecifiedTradePaymentTerms>",
       ""}},
     "",
     "",
     "BR-CO-25"},
    {"seller without any identifier",
     [](TestInvoice &i) { i.sellerVatId.clear(); },
     {{"<ram:SpecifiedLegalOrganization><ram:ID>HRB 765432</ram:ID>"
       "</ram:SpecifiedLegalOrganization>",
       ""}},
     "BR-CO-26 BR-DE-16 BR-S-02 BR-S-03 BR-S-04"},
    {"VAT identifier without a country",
     [](TestInvoice &i) { i.buyerVatId = qs("123456"); },
     {},
     "BR-CO-09"},
    {"three decimals in the paid amount",
     nullptr,
     {{"<ram:TotalPrepaidAmount>0.00", "<ram:TotalPrepaidAmount>0.000"}},
     "BR-DEC-16"},
    {"three decimals in the amount due",
     nullptr,
     {{"<ram:DuePayableAmount>172.55", "<ram:DuePayableAmount>172.550"}},
     "BR-DEC-18"},
    {"three decimals in a taxable amount",
     nullptr,
     {{"<ram:BasisAmount>145.00", "<ram:BasisAmount>145.000"}},
     "BR-DEC-19"},
    {"standard rate of zero", [](TestInvoice &i) { i.lines[1].rate = qs("0"); }, {}, "BR-S-05"},
    {"zero rated with a rate",
     [](TestInvoice &i) {
         // One zero-rated line at 19: BR-Z-05 answers the line's rate and BR-Z-09 the breakdown's.
         i.lines = {{qs("Z"), qs("19"), qs("100.00")}};
     },
     {},
     "BR-Z-05 BR-Z-09"},
    {"exempt without a reason",
     [](TestInvoice &i) {
         // An exempt line is appended so that the exemption reason and its code appear in the
         // text. The replacements then delete both, leaving BR-E-10 alone.
         i.lines.append({qs("E"), qs("0"), qs("10.00")});
     },
     {{"<ram:ExemptionReason>Steuerfrei</ram:ExemptionReason>", ""},
      {"<ram:ExemptionReasonCode>VATEX-EU-132</ram:ExemptionReasonCode>", ""}},
     "BR-E-10"},
    {"reverse charge to a buyer without VAT identifier",
     [](TestInvoice &i) {
         // Clearing the buyer's VAT identifier only matters once an AE line exists. BR-AE-02 is
         // then the single fatal id, with no S rule firing for the default lines.
         i.buyerVatId.clear();
         i.lines.append({qs("AE"), qs("0"), qs("10.00")});
     },
     {},
     "BR-AE-02"},
    {"intra-community supply without deliver-to country",
     [](TestInvoice &i) {
         // This is the valid intra-community edit without deliverTo, so the missing deliver-to
         // country is the only difference.
         i.buyerCountry = qs("FR");
         i.buyerVatId = qs("FR12345678901");
         i.lines = {{qs("K"), qs("0"), qs("480.00")}};
         i.allowanceCharges.clear();
     },
     {},
     "BR-IC-12"},
    {"standard rate beside not subject to VAT",
     [](TestInvoice &i) {
         // Seller and buyer lose their VAT identifiers while an S line sits beside the O line.
         // This gives the two O mixing rules plus BR-S-02 for the seller identifier the S line
         // needs.
         i.guideline = qs("urn:cen.eu:en16931:2017");
         i.sellerVatId.clear();
         i.buyerVatId.clear();
         i.lines = {{qs("O"), QString(), qs("75.00")}, {qs("S"), qs("19"), qs("10.00")}};
         i.allowanceCharges.clear();
     },
     {},
     "BR-O-11 BR-O-12 BR-S-02"},
    {"exemption reason code not in VATEX",
     [](TestInvoice &i) {
         // An exempt line is appended to produce the VATEX code that the replacement turns into
         // one outside the list.
         i.lines.append({qs("E"), qs("0"), qs("10.00")});
     },
     {{"VATEX-EU-132", "VATEX-EU-999"}},
     "BR-CL-22"},
    {"unknown document type",
     nullptr,
     {{"<ram:TypeCode>380", "<ram:TypeCode>999"}},
     "BR-CL-01",
     "BR-DE-17"},
    {"unknown currency", [](TestInvoice &i) { i.currency = qs("EURO"); }, {}, "BR-CL-03 BR-CL-04"},
    {"unknown country", [](TestInvoice &i) { i.buyerCountry = qs("XX"); }, {}, "BR-CL-14"},
    {"a unit code Recommendation 20 deleted",
     nullptr,
     {{"unitCode=\"H87\"", "unitCode=\"ST\""}},
     "BR-CL-23"},
    {"a unit of Recommendation 21 and one of Recommendation 20",
     nullptr,
     {{"unitCode=\"H87\"", "unitCode=\"XPP\""}, {"unitCode=\"H87\"", "unitCode=\"HUR\""}},
     ""},
    {"unknown payment means", nullptr, {{"<ram:TypeCode>58", "<ram:TypeCode>99"}}, "BR-CL-16"},
    {"unknown VAT category",
     [](TestInvoice &i) {
         // X is not a VAT category code, and this one line draws only BR-CL-18.
         i.lines.append({qs("X"), qs("0"), qs("1.00")});
     },
     {},
     "BR-CL-18"},
    {"a date of the form 102 written as the workbook shows it",
     nullptr,
     {{"format=\"102\">20250113", "format=\"102\">13.01.2025"}},
     "CII-DT-097",
     "",
     "PEPPOL-EN16931-F001"},
    {"a date of the form 102 that the workbook did not give",
     nullptr,
     {{"format=\"102\">20250113", "format=\"102\">No date found"}},
     "CII-DT-097",
     "",
     "PEPPOL-EN16931-F001"},
    {"a date of the form 102 with a thirteenth month",
     nullptr,
     {{"format=\"102\">20250113", "format=\"102\">20251301"}},
     "CII-DT-097",
     "",
     "PEPPOL-EN16931-F001"},
    {"XRechnung without buyer reference",
     nullptr,
     {{"<ram:BuyerReference>04011000-1234512345-06</ram:BuyerReference>", ""}},
     "BR-DE-15"},
    {"XRechnung without payment instructions",
     nullptr,
     {{"<ram:SpecifiedTradeSettlementPaymentMeans><ram:TypeCode>58</ram:TypeCode>"
       "<ram:PayeePartyCreditorFinancialAccount><ram:IBANID>DE02120300000000202051"
       "</ram:IBANID></ram:PayeePartyCreditorFinancialAccount>"
       "</ram:SpecifiedTradeSettlementPaymentMeans>",
       ""}},
     "BR-DE-1"},
    {"XRechnung without seller contact",
     nullptr,
     {{"<ram:DefinedTradeContact><ram:PersonName>Anna Keller</ram:PersonName>"
       "<ram:TelephoneUniversalCommunication><ram:CompleteNumber>0711 123456"
       "</ram:CompleteNumber></ram:TelephoneUniversalCommunication>"
       "<ram:EmailURIUniversalCommunication><ram:URIID>anna@lindenberg.example"
       "</ram:URIID></ram:EmailURIUniversalCommunication></ram:DefinedTradeContact>",
       ""}},
     "BR-DE-2"},
    {"XRechnung without seller city",
     nullptr,
     {{"<ram:CityName>Berlin</ram:CityName>", "<ram:CityName/>"}},
     "BR-DE-3 PEPPOL-EN16931-R008"},
    {"XRechnung without buyer post code",
     nullptr,
     {{"<ram:PostcodeCode>10115</ram:PostcodeCode>", "", 2}},
     "BR-DE-9"},
    {"XRechnung without contact telephone",
     nullptr,
     {{"<ram:CompleteNumber>0711 123456</ram:CompleteNumber>", "<ram:CompleteNumber/>"}},
     "BR-DE-6 PEPPOL-EN16931-R008",
     "BR-DE-27"},
    {"XRechnung without contact e-mail",
     nullptr,
     {{"<ram:URIID>anna@lindenberg.example</ram:URIID>", "<ram:URIID/>"}},
     "BR-DE-7 PEPPOL-EN16931-R008",
     "BR-DE-28"},
    {"XRechnung with a malformed Skonto line",
     [](TestInvoice &i) { i.paymentTerms = qs("#SKONTO#TAGE=14#PROZENT=2#\n"); },
     {},
     "BR-DE-18"},
    {"XRechnung credit transfer without account",
     nullptr,
     {{"<ram:PayeePartyCreditorFinancialAccount><ram:IBANID>DE02120300000000202051"
       "</ram:IBANID></ram:PayeePartyCreditorFinancialAccount>",
       ""}},
     "BR-DE-23-a CII-SR-470",
     "BR-DE-19"},
    {"XRechnung without the buyer's electronic address",
     nullptr,
     {{"<ram:URIUniversalCommunication><ram:URIID schemeID=\"EM\">"
       "einkauf@stadtwerke.example</ram:URIID></ram:URIUniversalCommunication>",
       ""}},
     "PEPPOL-EN16931-R010"},
    {"electronic address without scheme",
     nullptr,
     {{"<ram:URIID schemeID=\"EM\">rechnung@", "<ram:URIID>rechnung@"}},
     "BR-62"},
    // Peppol rules of the XRechnung set.
    {"no business process",
     nullptr,
     {{"<ram:BusinessProcessSpecifiedDocumentContextParameter><ram:ID>urn:fdc:peppol.eu:2017:"
       "poacc:billing:01:1.0</ram:ID></ram:BusinessProcessSpecifiedDocumentContextParameter>",
       ""}},
     "PEPPOL-EN16931-R001"},
    {"VAT accounting currency equal to the invoice currency",
     [](TestInvoice &i) {
         // Naming euro as the VAT accounting currency adds a second euro VAT total of the same
         // 27.55. Five ids follow from this, among them BR-CO-15 and PEPPOL-EN16931-R053, as with
         // two euro totals written by hand.
         i.taxCurrency = qs("EUR");
         // Equal to the default euro VAT total, so no sum rule beyond those listed is triggered by
         // a difference in amount.
         i.taxCurrencyTotal = qs("27.55");
     },
     {},
     "BR-53 BR-CO-15 PEPPOL-EN16931-R005 PEPPOL-EN16931-R053 PEPPOL-EN16931-R054"},
    {"an empty element",
     nullptr,
     {{"<ram:LineOne>Hauptstraße 1</ram:LineOne>", "<ram:LineOne/>"}},
     "PEPPOL-EN16931-R008"},
    {"a blank buyer electronic address",
     nullptr,
     {{">einkauf@stadtwerke.example<", "><"}},
     "PEPPOL-EN16931-R008"},
    {"no seller electronic address",
     nullptr,
     {{"<ram:URIUniversalCommunication><ram:URIID schemeID=\"EM\">rechnung@lindenberg.example"
       "</ram:URIID></ram:URIUniversalCommunication>",
       ""}},
     "PEPPOL-EN16931-R020"},
    // R041 and R042 take their allowance from R040 and R043-1.
    {"allowance percentage without base amount",
     nullptr,
     {{"<udt:Indicator>false</udt:Indicator></ram:ChargeIndicator>",
       "<udt:Indicator>false</udt:Indicator></ram:ChargeIndicator>"
       "<ram:CalculationPercent>10</ram:CalculationPercent>"}},
     "PEPPOL-EN16931-R041"},
    {"allowance base amount without percentage",
     nullptr,
     {{"<udt:Indicator>false</udt:Indicator></ram:ChargeIndicator>",
       "<udt:Indicator>false</udt:Indicator></ram:ChargeIndicator>"
       "<ram:BasisAmount>100.00</ram:BasisAmount>"}},
     "PEPPOL-EN16931-R042"},
    {"allowance amount off its percentage of the base amount",
     nullptr,
     {{"<udt:Indicator>false</udt:Indicator></ram:ChargeIndicator>",
       "<udt:Indicator>false</udt:Indicator></ram:ChargeIndicator>"
       "<ram:CalculationPercent>10</ram:CalculationPercent>"
       "<ram:BasisAmount>90.00</ram:BasisAmount>"}},
     "PEPPOL-EN16931-R040"},
    {"allowance indicator written as a digit",
     nullptr,
     {{"<udt:Indicator>false</udt:Indicator>", "<udt:Indicator>0</udt:Indicator>"}},
     "PEPPOL-EN16931-R043-1"},
    {"price allowance indicator written as a digit",
     nullptr,
     {{"<ram:GrossPriceProductTradePrice><ram:ChargeAmount>100.00</ram:ChargeAmount>",
       "<ram:GrossPriceProductTradePrice><ram:ChargeAmount>100.00</ram:ChargeAmount>"
       "<ram:AppliedTradeAllowanceCharge><ram:ChargeIndicator><udt:Indicator>0"
       "</udt:Indicator></ram:ChargeIndicator><ram:ActualAmount>0.00</ram:ActualAmount>"
       "</ram:AppliedTradeAllowanceCharge>"}},
     "PEPPOL-EN16931-R043-2 PEPPOL-EN16931-R044"},
    {"charge on the gross price",
     nullptr,
     {{"<ram:GrossPriceProductTradePrice><ram:ChargeAmount>100.00</ram:ChargeAmount>",
       "<ram:GrossPriceProductTradePrice><ram:ChargeAmount>95.00</ram:ChargeAmount>"
       "<ram:AppliedTradeAllowanceCharge><ram:ChargeIndicator><udt:Indicator>true"
       "</udt:Indicator></ram:ChargeIndicator><ram:ActualAmount>5.00</ram:ActualAmount>"
       "</ram:AppliedTradeAllowanceCharge>"}},
     "PEPPOL-EN16931-R044 PEPPOL-EN16931-R046",
     "CII-SR-119"},
    {"net price not the gross price less its allowance",
     nullptr,
     {{"<ram:GrossPriceProductTradePrice><ram:ChargeAmount>100.00",
       "<ram:GrossPriceProductTradePrice><ram:ChargeAmount>110.00"}},
     "PEPPOL-EN16931-R046"},
    {"two VAT totals in the invoice currency",
     nullptr,
     {{"<ram:TaxTotalAmount currencyID=\"EUR\">27.55</ram:TaxTotalAmount>",
       "<ram:TaxTotalAmount currencyID=\"EUR\">27.55</ram:TaxTotalAmount>"
       "<ram:TaxTotalAmount currencyID=\"EUR\">27.55</ram:TaxTotalAmount>"}},
     "BR-CO-15 PEPPOL-EN16931-R053"},
    {"a VAT total in another currency without a VAT accounting currency",
     nullptr,
     {{"<ram:TaxTotalAmount currencyID=\"EUR\">27.55</ram:TaxTotalAmount>",
       "<ram:TaxTotalAmount currencyID=\"EUR\">27.55</ram:TaxTotalAmount>"
       "<ram:TaxTotalAmount currencyID=\"USD\">30.00</ram:TaxTotalAmount>"}},
     "PEPPOL-EN16931-R054"},
    {"VAT totals of opposite signs in the two currencies",
     [](TestInvoice &i) {
         // A second currency with a negative VAT total, against the positive default 27.55. The
         // opposite signs draw R055 alone.
         i.taxCurrency = qs("USD");
         // The amount is negative only in sign: R055 is expected alone, with no finding about its
         // decimals.
         i.taxCurrencyTotal = qs("-5.00");
     },
     {},
     "PEPPOL-EN16931-R055"},
    {"direct debit without mandate",
     nullptr,
     {{"<ram:TypeCode>58</ram:TypeCode>", "<ram:TypeCode>49</ram:TypeCode>"}},
     "PEPPOL-EN16931-R061"},
    {"a line's supporting document",
     nullptr,
     {{"</ram:SpecifiedTradeSettlementLineMonetarySummation>",
       "</ram:SpecifiedTradeSettlementLineMonetarySummation><ram:AdditionalReferencedDocument>"
       "<ram:IssuerAssignedID>A-1</ram:IssuerAssignedID><ram:TypeCode>916</ram:TypeCode>"
       "</ram:AdditionalReferencedDocument>"}},
     "PEPPOL-EN16931-R101"},
    {"a line period starting before the invoicing period",
     nullptr,
     {{"<ram:SpecifiedTradeAllowanceCharge>",
       InvoicingPeriod + "<ram:SpecifiedTradeAllowanceCharge>"},
      {"</ram:ApplicableTradeTax><ram:SpecifiedTradeSettlementLineMonetarySummation>",
       "</ram:ApplicableTradeTax>" + period("20241215", "20250110") +
           "<ram:SpecifiedTradeSettlementLineMonetarySummation>"}},
     "PEPPOL-EN16931-R110"},
    {"a line period ending after the invoicing period",
     nullptr,
     {{"<ram:SpecifiedTradeAllowanceCharge>",
       InvoicingPeriod + "<ram:SpecifiedTradeAllowanceCharge>"},
      {"</ram:ApplicableTradeTax><ram:SpecifiedTradeSettlementLineMonetarySummation>",
       "</ram:ApplicableTradeTax>" + period("20250105", "20250215") +
           "<ram:SpecifiedTradeSettlementLineMonetarySummation>"}},
     "PEPPOL-EN16931-R111"},
    {"line amount not quantity times price",
     nullptr,
     {{"<ram:ChargeAmount>100.00</ram:ChargeAmount>", "<ram:ChargeAmount>90.00</ram:ChargeAmount>"},
      {"<ram:ChargeAmount>100.00</ram:ChargeAmount>",
       "<ram:ChargeAmount>90.00</ram:ChargeAmount>"}},
     "",
     "PEPPOL-EN16931-R120"},
    {"a base quantity of zero",
     nullptr,
     {{"<ram:NetPriceProductTradePrice><ram:ChargeAmount>100.00</ram:ChargeAmount>",
       "<ram:NetPriceProductTradePrice><ram:ChargeAmount>100.00</ram:ChargeAmount>"
       "<ram:BasisQuantity unitCode=\"H87\">0</ram:BasisQuantity>"}},
     "PEPPOL-EN16931-R121"},
    {"a base quantity in another unit than the quantity",
     nullptr,
     {{"<ram:NetPriceProductTradePrice><ram:ChargeAmount>100.00</ram:ChargeAmount>",
       "<ram:NetPriceProductTradePrice><ram:ChargeAmount>100.00</ram:ChargeAmount>"
       "<ram:BasisQuantity unitCode=\"C62\">1</ram:BasisQuantity>"}},
     "PEPPOL-EN16931-R130"},
    {"a line allowance not taken off the line amount",
     nullptr,
     {{"</ram:ApplicableTradeTax><ram:SpecifiedTradeSettlementLineMonetarySummation>",
       "</ram:ApplicableTradeTax>" + LineAllowance +
           "<ram:SpecifiedTradeSettlementLineMonetarySummation>"}},
     "",
     "PEPPOL-EN16931-R120"},
    {"a line charge without reason",
     nullptr,
     {{"</ram:ApplicableTradeTax><ram:SpecifiedTradeSettlementLineMonetarySummation>",
       "</ram:ApplicableTradeTax><ram:SpecifiedTradeAllowanceCharge><ram:ChargeIndicator>"
       "<udt:Indicator>true</udt:Indicator></ram:ChargeIndicator><ram:ActualAmount>5.00"
       "</ram:ActualAmount></ram:SpecifiedTradeAllowanceCharge>"
       "<ram:SpecifiedTradeSettlementLineMonetarySummation>"}},
     "BR-44 BR-CO-24",
     "PEPPOL-EN16931-R120"},
    // The national rules of XRechnung.
    {"gross and net base quantities written differently",
     nullptr,
     {{"<ram:GrossPriceProductTradePrice><ram:ChargeAmount>100.00</ram:ChargeAmount>",
       "<ram:GrossPriceProductTradePrice><ram:ChargeAmount>100.00</ram:ChargeAmount>"
       "<ram:BasisQuantity unitCode=\"H87\">1</ram:BasisQuantity>"},
      {"<ram:NetPriceProductTradePrice><ram:ChargeAmount>100.00</ram:ChargeAmount>",
       "<ram:NetPriceProductTradePrice><ram:ChargeAmount>100.00</ram:ChargeAmount>"
       "<ram:BasisQuantity unitCode=\"H87\">1.0</ram:BasisQuantity>"}},
     "BR-TMP-3"},
    {"an external document location without a scheme",
     nullptr,
     {{"</ram:BuyerTradeParty>",
       "</ram:BuyerTradeParty><ram:AdditionalReferencedDocument><ram:IssuerAssignedID>A-1"
       "</ram:IssuerAssignedID><ram:URIID>www.example.com/a.pdf</ram:URIID>"
       "<ram:TypeCode>916</ram:TypeCode></ram:AdditionalReferencedDocument>"}},
     "",
     "BR-TMP-2"},
    {"no delivery date nor any period",
     nullptr,
     {{"<ram:ActualDeliverySupplyChainEvent><ram:OccurrenceDateTime><udt:DateTimeString "
       "format=\"102\">20250113</udt:DateTimeString></ram:OccurrenceDateTime>"
       "</ram:ActualDeliverySupplyChainEvent>",
       ""}},
     "",
     "",
     "BR-DE-TMP-32"},
    {"Verzug in the payment terms",
     [](TestInvoice &i) { i.paymentTerms = qs("#VERZUG#TAGE=14#PROZENT=2.00#\n"); },
     {},
     "BR-DE-18"},
    {"a Skonto line without the line break after it",
     [](TestInvoice &i) { i.paymentTerms = qs("#SKONTO#TAGE=14#PROZENT=2.00#"); },
     {},
     "BR-DE-18"},
    {"no seller telephone",
     nullptr,
     {{"<ram:TelephoneUniversalCommunication><ram:CompleteNumber>0711 123456</ram:CompleteNumber>"
       "</ram:TelephoneUniversalCommunication>",
       ""}},
     "BR-DE-6",
     "BR-DE-27"},
    {"a seller e-mail address without a dot after the @",
     nullptr,
     {{"anna@lindenberg.example", "anna@lindenberg"}},
     "",
     "BR-DE-28"},
    {"a creditor identifier without mandate or debited account",
     nullptr,
     {{"<ram:InvoiceCurrencyCode>",
       "<ram:CreditorReferenceID>DE98ZZZ09999999999</ram:CreditorReferenceID>"
       "<ram:InvoiceCurrencyCode>"}},
     "BR-DE-23-b BR-DE-30 BR-DE-31"},
    // The XRechnung extension: schemes the extension's lists leave out
    // while EN 16931's hold them.
    {"extension: a seller identifier scheme",
     Extension,
     {{"<ram:SellerTradeParty>", "<ram:SellerTradeParty><ram:ID schemeID=\"0245\">1234</ram:ID>"}},
     "BR-DEX-05"},
    {"extension: a seller global identifier scheme",
     Extension,
     {{"<ram:SellerTradeParty>",
       "<ram:SellerTradeParty><ram:GlobalID schemeID=\"0244\">1234</ram:GlobalID>"}},
     "BR-DEX-04"},
    {"extension: an item identifier scheme",
     Extension,
     {{"<ram:SpecifiedTradeProduct>",
       "<ram:SpecifiedTradeProduct><ram:GlobalID schemeID=\"0245\">4000001</ram:GlobalID>"}},
     "BR-DEX-06"},
    {"extension: an electronic address scheme",
     Extension,
     {{"<ram:URIID schemeID=\"EM\">rechnung@", "<ram:URIID schemeID=\"0242\">rechnung@"}},
     "BR-DEX-07"},
    {"extension: a delivery location scheme",
     [](TestInvoice &i) {
         // The ship-to party appears only with deliverTo set, and the replacement needs it to
         // insert the scheme. The extension makes 0245 a scheme outside its list.
         Extension(i);
         // Both edits are needed: without the extension, scheme 0245 draws no finding at all.
         i.deliverTo = true;
     },
     {{"<ram:ShipToTradeParty>",
       "<ram:ShipToTradeParty><ram:GlobalID schemeID=\"0245\">1234</ram:GlobalID>"}},
     "BR-DEX-08"},
    {"extension: an attachment of a MIME type neither list holds",
     Extension,
     {{"</ram:BuyerTradeParty>", "</ram:BuyerTradeParty>" + attachment("application/zip")}},
     "BR-CL-24 BR-DEX-01"},
    {"extension: an XML attachment",
     Extension,
     {{"</ram:BuyerTradeParty>", "</ram:BuyerTradeParty>" + attachment("application/xml")}},
     "BR-CL-24"},
    {"extension: sub-lines",
     Extension,
     {{"<ram:LineID>1</ram:LineID>",
       "<ram:LineID>1</ram:LineID><ram:ParentLineID>2</ram:ParentLineID>"}},
     "",
     "BR-DEX-15"},
    // The XRechnung guideline for clean vehicles.
    {"clean vehicles", CleanVehicles, {}, "BR-CL-13"},
    {"clean vehicles without contract reference",
     CleanVehicles,
     {{"<ram:ContractReferencedDocument><ram:IssuerAssignedID>V-1</ram:IssuerAssignedID>"
       "</ram:ContractReferencedDocument>",
       ""}},
     "BR-CL-13 BR-DE-CVD-01"},
    {"clean vehicles without tender reference",
     CleanVehicles,
     {{"<ram:TypeCode>50</ram:TypeCode>", "<ram:TypeCode>130</ram:TypeCode>"}},
     "BR-CL-13 BR-DE-CVD-02"},
    {"clean vehicles with the attribute on another line than the class",
     CleanVehicles,
     {{"<ram:ApplicableProductCharacteristic><ram:Description>cva</ram:Description><ram:Value>"
       "clean</ram:Value></ram:ApplicableProductCharacteristic>",
       ""},
      {"<ram:Name>Artikel 2</ram:Name>",
       "<ram:Name>Artikel 2</ram:Name><ram:ApplicableProductCharacteristic><ram:Description>cva"
       "</ram:Description><ram:Value>clean</ram:Value></ram:ApplicableProductCharacteristic>"}},
     "BR-CL-13 BR-DE-CVD-03 BR-DE-CVD-06-a BR-DE-CVD-06-b"},
    {"clean vehicles of an unknown category",
     CleanVehicles,
     {{">M1</ram:ClassCode>", ">M4</ram:ClassCode>"}},
     "BR-CL-13 BR-DE-CVD-04"},
    {"clean vehicles with an unknown attribute value",
     CleanVehicles,
     {{"<ram:Value>clean</ram:Value>", "<ram:Value>dirty</ram:Value>"}},
     "BR-CL-13 BR-DE-CVD-05"},
    {"clean vehicles with two attributes",
     CleanVehicles,
     {{"</ram:ApplicableProductCharacteristic>",
       "</ram:ApplicableProductCharacteristic><ram:ApplicableProductCharacteristic>"
       "<ram:Description>cva</ram:Description><ram:Value>other</ram:Value>"
       "</ram:ApplicableProductCharacteristic>"}},
     "BR-CL-13 BR-DE-CVD-06-a"},
    {"clean vehicles with two classes",
     CleanVehicles,
     {{"</ram:DesignatedProductClassification>",
       "</ram:DesignatedProductClassification><ram:DesignatedProductClassification>"
       "<ram:ClassCode listID=\"CVD\">M2</ram:ClassCode></ram:DesignatedProductClassification>"}},
     "BR-CL-13 BR-DE-CVD-06-b"},
    {"clean vehicles with a class of an unknown scheme",
     CleanVehicles,
     {{"</ram:DesignatedProductClassification>",
       "</ram:DesignatedProductClassification><ram:DesignatedProductClassification>"
       "<ram:ClassCode listID=\"QQ\">1</ram:ClassCode></ram:DesignatedProductClassification>"}},
     "BR-CL-13 BR-TMP-CVD-01"},
    // Code lists.
    {"an unknown reference type",
     nullptr,
     {{"</ram:BuyerTradeParty>",
       "</ram:BuyerTradeParty><ram:AdditionalReferencedDocument><ram:IssuerAssignedID>A-1"
       "</ram:IssuerAssignedID><ram:TypeCode>130</ram:TypeCode><ram:ReferenceTypeCode>ZZZ9"
       "</ram:ReferenceTypeCode></ram:AdditionalReferencedDocument>"}},
     "BR-CL-07"},
    {"an unknown note subject",
     nullptr,
     {{"</ram:IssueDateTime>",
       "</ram:IssueDateTime><ram:IncludedNote><ram:Content>Hinweis</ram:Content>"
       "<ram:SubjectCode>XXX</ram:SubjectCode></ram:IncludedNote>"}},
     "BR-CL-08"},
    {"an unknown global identifier scheme",
     nullptr,
     {{"<ram:SellerTradeParty>",
       "<ram:SellerTradeParty><ram:GlobalID schemeID=\"9999\">1234</ram:GlobalID>"}},
     "BR-CL-10"},
    {"an unknown identifier scheme",
     nullptr,
     {{"<ram:SellerTradeParty>", "<ram:SellerTradeParty><ram:ID schemeID=\"9999\">1234</ram:ID>"}},
     "BR-CL-11"},
    {"an unknown item classification scheme",
     nullptr,
     {{"<ram:Name>Artikel 1</ram:Name>",
       "<ram:Name>Artikel 1</ram:Name><ram:DesignatedProductClassification><ram:ClassCode "
       "listID=\"XX\">1</ram:ClassCode></ram:DesignatedProductClassification>"}},
     "BR-CL-13"},
    {"an unknown charge reason",
     nullptr,
     {{"<ram:Reason>Fracht</ram:Reason>",
       "<ram:ReasonCode>XYZ</ram:ReasonCode><ram:Reason>Fracht</ram:Reason>"}},
     "BR-CL-20"},
    {"an unknown item identifier scheme",
     nullptr,
     {{"<ram:SpecifiedTradeProduct>",
       "<ram:SpecifiedTradeProduct><ram:GlobalID schemeID=\"9999\">4000001</ram:GlobalID>"}},
     "BR-CL-21"},
    {"an unknown electronic address scheme",
     nullptr,
     {{"<ram:URIID schemeID=\"EM\">rechnung@", "<ram:URIID schemeID=\"XX\">rechnung@"}},
     "BR-CL-25"},
    {"an unknown delivery location scheme",
     [](TestInvoice &i) { i.deliverTo = true; },
     {{"<ram:ShipToTradeParty>",
       "<ram:ShipToTradeParty><ram:GlobalID schemeID=\"9999\">1234</ram:GlobalID>"}},
     "BR-CL-26"},
    {"a unit code the lists leave out",
     nullptr,
     {{"unitCode=\"H87\"", "unitCode=\"64\""}},
     "BR-CL-23"},
    {"a country code the lists leave out",
     [](TestInvoice &i) { i.buyerCountry = qs("SS"); },
     {},
     "BR-CL-14"},
    {"an exemption reason code VATEX added lately",
     [](TestInvoice &i) {
         // Same shape as the VATEX row above, but with a code the lists accept. An empty fatal
         // list asserts that it is known.
         i.lines.append({qs("E"), qs("0"), qs("10.00")});
     },
     {{"VATEX-EU-132", "VATEX-EU-144"}},
     ""},
    {"a currency on an amount other than the VAT total",
     nullptr,
     {{"<ram:LineTotalAmount>150.00", "<ram:LineTotalAmount currencyID=\"XXX\">150.00"}},
     "CII-DT-031"},
    // Totals that are not there.
    {"no sum of line net amounts",
     nullptr,
     {{"<ram:LineTotalAmount>150.00</ram:LineTotalAmount>", ""}},
     "BR-12 BR-CO-10 BR-CO-13"},
    {"no total without VAT",
     nullptr,
     {{"<ram:TaxBasisTotalAmount>145.00</ram:TaxBasisTotalAmount>", ""}},
     "BR-13 BR-CO-13 BR-CO-15"},
    {"no total with VAT",
     nullptr,
     {{"<ram:GrandTotalAmount>172.55</ram:GrandTotalAmount>", ""}},
     "BR-14 BR-CO-15 BR-CO-16"},
    {"no amount due",
     nullptr,
     {{"<ram:DuePayableAmount>172.55</ram:DuePayableAmount>", ""}},
     "BR-15 BR-CO-16"},
    {"no invoice currency",
     nullptr,
     {{"<ram:InvoiceCurrencyCode>EUR</ram:InvoiceCurrencyCode>", ""}},
     "BR-05"},
    // The official run stops with an error on BR-DEC-14's test, which takes
    // one amount; its set forbids the second total with CII-SR-482.
    {"two totals with VAT",
     nullptr,
     {{"<ram:GrandTotalAmount>172.55</ram:GrandTotalAmount>",
       "<ram:GrandTotalAmount>172.55</ram:GrandTotalAmount>"
       "<ram:GrandTotalAmount>172.55</ram:GrandTotalAmount>"}},
     "BR-DEC-14 CII-SR-482"},
    // Rules whose context or test the tables had differently.
    {"a credit transfer account without identifier",
     nullptr,
     {{"<ram:IBANID>DE02120300000000202051</ram:IBANID>",
       "<ram:AccountName>Lindenberg</ram:AccountName>"}},
     "BR-50 BR-61 CII-SR-470",
     "BR-DE-19"},
    {"a standard rated breakdown without rate",
     nullptr,
     {{"<ram:CategoryCode>S</ram:CategoryCode><ram:RateApplicablePercent>19"
       "</ram:RateApplicablePercent></ram:ApplicableTradeTax>\n",
       "<ram:CategoryCode>S</ram:CategoryCode></ram:ApplicableTradeTax>\n"}},
     "BR-48 BR-CO-17 BR-DE-14 BR-S-09"},
    // The breakdown is BR-O-08's: the generic breakdown rules (BR-45) never
    // see it.
    {"a not subject to VAT breakdown without taxable amount",
     NotSubjectToVat,
     {{"<ram:BasisAmount>75.00</ram:BasisAmount>", ""}},
     "BR-O-08"},
    {"IGIC at the rate zero",
     [](TestInvoice &i) {
         // Adds a rate-zero IGIC line beside the 7 percent one, so BR-AF-05 fires only for the new
         // line.
         CanaryIslands(i);
         i.lines.append({qs("L"), qs("0"), qs("10.00")});
     },
     {},
     "BR-AF-05"},
    // BR-AF-08 reads the rate beside the breakdown, where there is none.
    {"an IGIC breakdown off its lines",
     CanaryIslands,
     {{"<ram:BasisAmount>200.00</ram:BasisAmount>", "<ram:BasisAmount>210.00</ram:BasisAmount>"}},
     ""},
    // BR-CO-17 rounds the rate: zero asks for no VAT.
    {"a VAT rate below one half",
     [](TestInvoice &i) {
         // One S line at 0.4 with nothing else. BR-S-05 is not expected (unlike the row with rate
         // 0), so 0.4 counts as a rate above zero for that check.
         i.lines = {{qs("S"), qs("0.4"), qs("145.00")}};
         i.allowanceCharges.clear();
     },
     {},
     "BR-CO-17"},
    {"a payee named as the seller",
     nullptr,
     {{"</ram:InvoiceCurrencyCode>",
       "</ram:InvoiceCurrencyCode><ram:PayeeTradeParty><ram:Name>Lindenberg Werkzeugbau GmbH"
       "</ram:Name></ram:PayeeTradeParty>"}},
     "BR-17"},
    {"a full card number",
     [](TestInvoice &i) { i.guideline = qs("urn:cen.eu:en16931:2017"); },
     {{"<ram:TypeCode>58</ram:TypeCode><ram:PayeePartyCreditorFinancialAccount><ram:IBANID>"
       "DE02120300000000202051</ram:IBANID></ram:PayeePartyCreditorFinancialAccount>",
       "<ram:TypeCode>48</ram:TypeCode><ram:ApplicableTradeSettlementFinancialCard><ram:ID>"
       "123456789012</ram:ID></ram:ApplicableTradeSettlementFinancialCard>"}},
     "BR-51"},
    {"a supporting document without reference",
     nullptr,
     {{"</ram:BuyerTradeParty>",
       "</ram:BuyerTradeParty><ram:AdditionalReferencedDocument><ram:TypeCode>130</ram:TypeCode>"
       "</ram:AdditionalReferencedDocument>"}},
     "BR-52"},
    {"a line without net price",
     nullptr,
     {{"<ram:NetPriceProductTradePrice><ram:ChargeAmount>100.00</ram:ChargeAmount>"
       "</ram:NetPriceProductTradePrice>",
       ""}},
     "BR-26 BR-27 CII-SR-439 PEPPOL-EN16931-R046",
     "PEPPOL-EN16931-R120"},
    {"a blank unit of measure", nullptr, {{"unitCode=\"H87\"", "unitCode=\"\""}}, "BR-CL-23"},
    // BR-CO-05's test is true().
    {"allowance reason and code naming different allowances",
     nullptr,
     {{"<ram:Reason>Rabatt</ram:Reason>",
       "<ram:ReasonCode>95</ram:ReasonCode><ram:Reason>Fracht</ram:Reason>"}},
     ""},
};

// Value-parameterised fixture with no state of its own. Every row of BrokenCases runs through the
// single TEST_P below.
class BrokenDocument : public testing::TestWithParam<BrokenCase>
{
};

// gtest calls this to print a parameter. Without it, a failure would show the row as raw bytes
// instead of its name.
void PrintTo(const BrokenCase &c, std::ostream *out)
{
    *out << c.name;
}

// The ids of a row's list, sorted.
QStringList ids(const char *list)
{
    // SkipEmptyParts turns "" into an empty list and tolerates doubled spaces. Sorting matches the
    // order rulesOf returns.
    QStringList result = qs(list).split(u' ', Qt::SkipEmptyParts);
    result.sort();
    return result;
}

QStringList rulesOf(const validator::Validation &result, validator::Severity severity)
{
    // Distinct rule ids of one severity, sorted. A rule that fires on several lines or breakdowns
    // counts once.
    QStringList rules;
    for (const validator::Finding &finding : result.findings) {
        // The contains check collapses repeats. An id written twice in a row's list would
        // therefore never match.
        if (finding.severity == severity && !rules.contains(finding.rule))
            rules.append(finding.rule);
    }
    rules.sort();
    return rules;
}

TEST_P(BrokenDocument, givesTheIdsTheOfficialRuleSetsGive)
{
    // The edit runs first on the structured invoice, and the text replacements afterwards on its
    // output.
    const BrokenCase &c = GetParam();
    TestInvoice invoice;
    // A null std::function is false, so rows that only replace text skip this call.
    if (c.edit)
        c.edit(invoice);
    const QString document = edited(buildInvoice(invoice), c.replacements);
    // Every broken document must still pass the schema. Each row then tests a business rule rather
    // than the XML structure.
    EXPECT_EQ(einvoicetest::schemaErrors(document), QString());
    // Empty options: XRechnung rules apply only because the default guideline names XRechnung.
    const validator::Validation result = validator::validateDocument(document.toUtf8(), {});
    // The three severities are compared separately and exactly. A row expecting a warning fails if
    // that id is reported as fatal instead.
    EXPECT_EQ(rulesOf(result, validator::Severity::Fatal), ids(c.fatal)) << describe(result);
    EXPECT_EQ(rulesOf(result, validator::Severity::Warning), ids(c.warnings)) << describe(result);
    EXPECT_EQ(rulesOf(result, validator::Severity::Information), ids(c.information))
        << describe(result);
}

// The lambda derives each instance name from the row name, for example "no issue date" becoming
// "no_issue_date".
INSTANTIATE_TEST_SUITE_P(Rules, BrokenDocument, testing::ValuesIn(BrokenCases),
                         [](const testing::TestParamInfo<BrokenCase> &info) {
                             // gtest accepts only alphanumerics and underscores in parameter names
                             // and requires them to be unique within the suite.
                             std::string name;
                             for (const char *c = info.param.name; *c; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

TEST(BrokenDocuments, xrechnungRulesApplyOnRequestOrWhenTheDocumentNamesXRechnung)
{
    // The guideline alone no longer names XRechnung, so the missing buyer reference can only be
    // caught on request.
    TestInvoice invoice;
    invoice.guideline = qs("urn:cen.eu:en16931:2017");
    // The buyer reference is removed from the text; BR-DE-15 is the XRechnung rule that asks for
    // it.
    const QByteArray document =
        edited(buildInvoice(invoice),
               {{"<ram:BuyerReference>04011000-1234512345-06</ram:BuyerReference>", ""}})
            .toUtf8();
    // Without the option, no XRechnung rule runs, and the EN 16931 rules find nothing fatal in
    // this document.
    EXPECT_EQ(fatalRules(validator::validateDocument(document, {})), QStringList());
    // The designated initializer sets only xrechnung in the options. BR-DE-15 must then be the
    // single fatal id.
    EXPECT_EQ(fatalRules(validator::validateDocument(document, {.xrechnung = true})),
              QStringList({qs("BR-DE-15")}));
}

TEST(BrokenDocuments, amountsAreComparedExactlyNotInBinary)
{
    // 0.1 + 0.2 lines summed as doubles miss 0.30; 1e15 + 0.01 loses the cent.
    const struct {
        // The lines go into the invoice as given, and the header line total is overwritten with
        // the text in total.
        QList<TestLine> lines;
        const char *total;
        // True when total equals the exact decimal sum of the line amounts, so BR-CO-10 must not
        // fire.
        bool valid;
    } cases[] = {
        {{{qs("S"), qs("19"), qs("0.10")}, {qs("S"), qs("19"), qs("0.20")}}, "0.30", true},
        {{{qs("S"), qs("19"), qs("0.10")}, {qs("S"), qs("19"), qs("0.20")}}, "0.31", false},
        {{{qs("S"), qs("19"), qs("1000000000000000.00")}, {qs("S"), qs("19"), qs("0.01")}},
         "1000000000000000.01",
         true},
        {{{qs("S"), qs("19"), qs("1000000000000000.00")}, {qs("S"), qs("19"), qs("0.01")}},
         "1000000000000000.00",
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.total);
        TestInvoice invoice;
        // Allowances and charges are cleared so that the line sum is the only figure behind
        // BR-CO-10.
        invoice.lines = c.lines;
        invoice.allowanceCharges.clear();
        QString document = buildInvoice(invoice);
        // Searching from HeaderMonetarySummation skips each line's own LineTotalAmount and finds
        // the header's sum of line net amounts.
        const qsizetype at = document.indexOf(qs("<ram:LineTotalAmount>"),
                                              document.indexOf(qs("HeaderMonetarySummation")));
        // Starting one past the tag's '<' finds the next '<', which opens the closing tag. The
        // span covers the opening tag and the old amount.
        const qsizetype end = document.indexOf(u'<', at + 1);
        // For the second case the text becomes "<ram:LineTotalAmount>0.31" followed by the
        // untouched closing tag. BR-CO-10 must catch the cent that does not match.
        document.replace(at, end - at, qs("<ram:LineTotalAmount>") + qs(c.total));
        const QStringList rules = fatalRules(validator::validateDocument(document.toUtf8(), {}));
        // Only BR-CO-10's presence is asserted. Other fatal ids the changed sum may draw are
        // printed but do not fail the case.
        EXPECT_EQ(rules.contains(qs("BR-CO-10")), !c.valid) << rules.join(u' ').toStdString();
    }
}

} // namespace
