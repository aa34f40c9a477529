// The syntax binding rules (CII-SR-, CII-DT-): a small edit of a sound
// invoice that breaks one gives that rule's finding alone, with its official
// flag; the sound documents give none beyond what the official set reports.

#include "documents.h"
#include "officialrules.h"
#include "testinvoice.h"

#include <validator/report.h>
#include <validator/syntaxrules.h>
#include <validator/validation.h>

#include <QMap>

#include <gtest/gtest.h>

#include <functional>

namespace
{

using namespace validatortest;

bool isSyntaxRule(const QString &rule)
{
    // These two prefixes separate syntax binding rules from the schema rule CII-D16B and from
    // business rules, which the tests here ignore.
    return rule.startsWith(u"CII-SR-") || rule.startsWith(u"CII-DT-");
}

// The syntax rule findings, each as "rule flag path".
QStringList syntaxFindings(const validator::Validation &result)
{
    QStringList found;
    for (const validator::Finding &finding : result.findings) {
        // Every case must stay schema-valid, since structure failures stop validation before the
        // syntax rules run; a schema finding marks the edit itself as broken and prints all
        // findings.
        EXPECT_NE(finding.rule, qs("CII-D16B"))
            << "the edit breaks the schema: " << describe(result);
        // Each entry joins rule, severity name and path with single spaces, for example
        // "CII-SR-013 fatal /rsm:CrossIndustryInvoice/rsm:ExchangedDocument/ram:Name" when that
        // rule's severity is fatal.
        if (isSyntaxRule(finding.rule))
            found.append(finding.rule + u' ' + validator::severityName(finding.severity) + u' ' +
                         finding.path);
    }
    return found;
}

// The EN 16931 flag of each official rule.
QMap<QString, QString> officialFlags()
{
    QMap<QString, QString> flags;
    // QMap::insert overwrites an existing key, so if an id occurred twice in the official set, the
    // later rule's flag would be the one kept.
    for (const OfficialRule &rule : officialRules())
        flags.insert(rule.id, rule.flags.value(qs("en16931")));
    return flags;
}

// Two VAT rates, so two breakdowns in the header.
void twoRates(TestInvoice &invoice)
{
    // Gives the breakdowns at 19 and 7 percent, whose RateApplicablePercent elements the due-date
    // cases below edit one by one.
    invoice.lines = {{qs("S"), qs("19"), qs("100.00")}, {qs("S"), qs("7"), qs("50.00")}};
    // Clears the default invoice's allowances and charges, so the built document holds none.
    invoice.allowanceCharges.clear();
}

// Prefixes shared by the expected paths; LINE is followed by "[1]" to select the first line item.
#define LINE                                                                                       \
    "/rsm:CrossIndustryInvoice/rsm:SupplyChainTradeTransaction/"                                   \
    "ram:IncludedSupplyChainTradeLineItem"
#define AGREEMENT                                                                                  \
    "/rsm:CrossIndustryInvoice/rsm:SupplyChainTradeTransaction/ram:ApplicableHeaderTradeAgreement"
#define SETTLEMENT                                                                                 \
    "/rsm:CrossIndustryInvoice/rsm:SupplyChainTradeTransaction/"                                   \
    "ram:ApplicableHeaderTradeSettlement"
// Literal concatenation builds one supporting document; extra goes between the ID and the type
// code, so a URIID there keeps schema order, and type is the code the rules test, such as 916, 50
// or 130.
#define ADDITIONAL_DOCUMENT(type, extra)                                                           \
    "<ram:AdditionalReferencedDocument><ram:IssuerAssignedID>A-1</ram:IssuerAssignedID>" extra     \
    "<ram:TypeCode>" type "</ram:TypeCode></ram:AdditionalReferencedDocument>"
// Replaces the opening of the gross price and its amount, so the original gross price content
// continues after the inserted allowance; the cases expect indicator "true" to break CII-SR-119,
// while "false" and " 0 " break nothing.
#define PRICE_ALLOWANCE(indicator)                                                                 \
    "<ram:GrossPriceProductTradePrice><ram:ChargeAmount>100.00</ram:ChargeAmount>"                 \
    "<ram:AppliedTradeAllowanceCharge><ram:ChargeIndicator><udt:Indicator>" indicator              \
    "</udt:Indicator></ram:ChargeIndicator><ram:ActualAmount>1.00</ram:ActualAmount>"              \
    "</ram:AppliedTradeAllowanceCharge>"
// Appends a second payment means with the same IBAN; the cases expect code "30" to give CII-SR-467
// and " 58\n" to give nothing, so the codes are compared with surrounding blanks ignored.
#define PAYMENT_MEANS(code)                                                                        \
    "<ram:SpecifiedTradeSettlementPaymentMeans><ram:TypeCode>" code "</ram:TypeCode>"              \
    "<ram:PayeePartyCreditorFinancialAccount><ram:IBANID>DE02120300000000202051</ram:IBANID>"      \
    "</ram:PayeePartyCreditorFinancialAccount></ram:SpecifiedTradeSettlementPaymentMeans>"

// One edit of the built invoice: invoice adjusts the TestInvoice before building, edits are the
// replacements editedInvoice applies, and rule with path name the single syntax finding expected,
// both nullptr when none is.
struct Case {
    const char *name;
    std::function<void(TestInvoice &)> invoice; // nullptr: the default one
    // For the cases that list it, the same from text twice changes the first and then the next
    // billed quantity, since the first is already gone.
    QList<Replacement> edits;
    // The one finding the edit causes, "rule path"; nullptr: none.
    const char *rule;
    const char *path;
};

// The cases before the blank line each expect exactly one finding; those after it apply the valid
// counterpart of a breaking edit and expect no syntax finding at all.
const Case Cases[] = {
    // Elements that should not be present, as a child or further down.
    {"a name of the document",
     nullptr,
     {{"<ram:ID>R-2025-100</ram:ID>", "<ram:ID>R-2025-100</ram:ID><ram:Name>Rechnung</ram:Name>"}},
     "CII-SR-013",
     "/rsm:CrossIndustryInvoice/rsm:ExchangedDocument/ram:Name"},
    {"a subject code of a line's note",
     nullptr,
     {{"<ram:LineID>1</ram:LineID>",
       "<ram:LineID>1</ram:LineID><ram:IncludedNote><ram:Content>Hinweis</ram:Content>"
       "<ram:SubjectCode>AAI</ram:SubjectCode></ram:IncludedNote>"}},
     "CII-SR-041",
     LINE "[1]/ram:AssociatedDocumentLineDocument/ram:IncludedNote/ram:SubjectCode"},
    // An attribute that must not be present, on a context chosen by its name.
    {"a currency on a line's amount",
     nullptr,
     {{"<ram:LineTotalAmount>", "<ram:LineTotalAmount currencyID=\"EUR\">"}},
     "CII-DT-031",
     LINE "[1]/ram:SpecifiedLineTradeSettlement/ram:SpecifiedTradeSettlementLineMonetarySummation/"
          "ram:LineTotalAmount/@currencyID"},
    // At most once, exactly once, at least once.
    {"two electronic addresses of the seller",
     nullptr,
     {{"<ram:URIUniversalCommunication>",
       "<ram:URIUniversalCommunication><ram:URIID schemeID=\"EM\">a@lindenberg.example"
       "</ram:URIID></ram:URIUniversalCommunication><ram:URIUniversalCommunication>"}},
     "CII-SR-459",
     AGREEMENT "/ram:SellerTradeParty/ram:URIUniversalCommunication"},
    {"two payment terms",
     nullptr,
     {{"<ram:SpecifiedTradePaymentTerms>",
       "<ram:SpecifiedTradePaymentTerms><ram:Description>Sofort</ram:Description>"
       "</ram:SpecifiedTradePaymentTerms><ram:SpecifiedTradePaymentTerms>"}},
     "CII-SR-452",
     SETTLEMENT "/ram:SpecifiedTradePaymentTerms"},
    {"a product characteristic without its description",
     nullptr,
     {{"<ram:Name>Artikel 1</ram:Name>",
       "<ram:Name>Artikel 1</ram:Name><ram:ApplicableProductCharacteristic><ram:Value>rot"
       "</ram:Value></ram:ApplicableProductCharacteristic>"}},
     "CII-SR-069",
     LINE "[1]/ram:SpecifiedTradeProduct/ram:ApplicableProductCharacteristic/ram:Description"},
    {"a line with two VAT breakdowns",
     nullptr,
     {{"</ram:ApplicableTradeTax><ram:SpecifiedTradeSettlementLineMonetarySummation>",
       "</ram:ApplicableTradeTax><ram:ApplicableTradeTax><ram:TypeCode>VAT</ram:TypeCode>"
       "<ram:CategoryCode>S</ram:CategoryCode></ram:ApplicableTradeTax>"
       "<ram:SpecifiedTradeSettlementLineMonetarySummation>"}},
     "CII-SR-454",
     LINE "[1]/ram:SpecifiedLineTradeSettlement/ram:ApplicableTradeTax"},
    {"an allowance without its charge indicator",
     nullptr,
     {{"<ram:ChargeIndicator><udt:Indicator>false</udt:Indicator></ram:ChargeIndicator>", ""}},
     "CII-SR-463",
     SETTLEMENT "/ram:SpecifiedTradeAllowanceCharge[1]/ram:ChargeIndicator"},
    // Values, and exceptions by the context's name, its ancestors and its
    // children's values.
    {"a line's tax type other than VAT",
     nullptr,
     {{"<ram:TypeCode>VAT</ram:TypeCode><ram:CategoryCode>",
       "<ram:TypeCode>GST</ram:TypeCode><ram:CategoryCode>"}},
     "CII-DT-037",
     LINE "[1]/ram:SpecifiedLineTradeSettlement/ram:ApplicableTradeTax/ram:TypeCode"},
    {"a basis amount in a line's VAT",
     nullptr,
     {{"<ram:TypeCode>VAT</ram:TypeCode><ram:CategoryCode>",
       "<ram:TypeCode>VAT</ram:TypeCode><ram:BasisAmount>100.00</ram:BasisAmount>"
       "<ram:CategoryCode>"}},
     "CII-DT-041",
     LINE "[1]/ram:SpecifiedLineTradeSettlement/ram:ApplicableTradeTax/ram:BasisAmount"},
    {"a supporting document's address for a type other than 916",
     nullptr,
     {{"</ram:BuyerTradeParty>", "</ram:BuyerTradeParty>" ADDITIONAL_DOCUMENT(
                                     "50", "<ram:URIID>https://a.example</ram:URIID>")}},
     "CII-DT-015",
     AGREEMENT "/ram:AdditionalReferencedDocument/ram:URIID"},
    {"two invoiced objects",
     nullptr,
     {{"</ram:BuyerTradeParty>",
       "</ram:BuyerTradeParty>" ADDITIONAL_DOCUMENT("130", "") ADDITIONAL_DOCUMENT("130", "")}},
     "CII-SR-458",
     AGREEMENT "/ram:AdditionalReferencedDocument"},
    {"an allowance on the price that is a charge",
     nullptr,
     {{"<ram:GrossPriceProductTradePrice><ram:ChargeAmount>100.00</ram:ChargeAmount>",
       PRICE_ALLOWANCE("true")}},
     "CII-SR-119",
     LINE "[1]/ram:SpecifiedLineTradeAgreement/ram:GrossPriceProductTradePrice/"
          "ram:AppliedTradeAllowanceCharge/ram:ChargeIndicator"},
    {"a credit transfer without an account",
     nullptr,
     {{"<ram:PayeePartyCreditorFinancialAccount><ram:IBANID>DE02120300000000202051</ram:IBANID>"
       "</ram:PayeePartyCreditorFinancialAccount>",
       ""}},
     "CII-SR-470",
     SETTLEMENT "/ram:SpecifiedTradeSettlementPaymentMeans"},
    {"payment means of two types",
     nullptr,
     {{"</ram:SpecifiedTradeSettlementPaymentMeans>",
       "</ram:SpecifiedTradeSettlementPaymentMeans>" PAYMENT_MEANS("30")}},
     "CII-SR-467",
     "/rsm:CrossIndustryInvoice"},
    {"VAT breakdowns due at different times",
     twoRates,
     {{"<ram:RateApplicablePercent>19</ram:RateApplicablePercent></ram:ApplicableTradeTax>\n",
       "<ram:DueDateTypeCode>5</ram:DueDateTypeCode><ram:RateApplicablePercent>19"
       "</ram:RateApplicablePercent></ram:ApplicableTradeTax>\n"},
      {"<ram:RateApplicablePercent>7</ram:RateApplicablePercent></ram:ApplicableTradeTax>\n",
       "<ram:DueDateTypeCode>29</ram:DueDateTypeCode><ram:RateApplicablePercent>7"
       "</ram:RateApplicablePercent></ram:ApplicableTradeTax>\n"}},
     "CII-SR-462",
     SETTLEMENT},
    {"a quantity's unit when no billed quantity has one",
     nullptr,
     {{"<ram:BilledQuantity unitCode=\"H87\">", "<ram:BilledQuantity>"},
      {"<ram:BilledQuantity unitCode=\"H87\">", "<ram:BilledQuantity>"},
      {"<ram:NetPriceProductTradePrice><ram:ChargeAmount>100.00</ram:ChargeAmount>",
       "<ram:NetPriceProductTradePrice><ram:ChargeAmount>100.00</ram:ChargeAmount>"
       "<ram:BasisQuantity unitCode=\"H87\">1</ram:BasisQuantity>"}},
     "CII-DT-033",
     LINE "[1]/ram:SpecifiedLineTradeAgreement/ram:NetPriceProductTradePrice/ram:BasisQuantity/"
          "@unitCode"},
    // A context matched by a name's ending, in any namespace.
    {"a value of the guideline parameter",
     nullptr,
     {{"</ram:ID></ram:GuidelineSpecifiedDocumentContextParameter>",
       "</ram:ID><ram:Value>1</ram:Value></ram:GuidelineSpecifiedDocumentContextParameter>"}},
     "CII-SR-04",
     "/rsm:CrossIndustryInvoice/rsm:ExchangedDocumentContext/"
     "ram:GuidelineSpecifiedDocumentContextParameter/ram:Value"},
    // The first rule of the pattern that matches a node takes it: the
    // document's ID is the union's (CII-DT-001), not that of every ID
    // (CII-DT-101); another ID is the latter's.
    {"a scheme name of the invoice number",
     nullptr,
     {{"<ram:ID>R-2025-100</ram:ID>", "<ram:ID schemeName=\"Nr\">R-2025-100</ram:ID>"}},
     "CII-DT-001",
     "/rsm:CrossIndustryInvoice/rsm:ExchangedDocument/ram:ID/@schemeName"},
    {"a scheme name of the seller's VAT identifier",
     nullptr,
     {{"<ram:ID schemeID=\"VA\">DE123456789</ram:ID>",
       "<ram:ID schemeID=\"VA\" schemeName=\"USt\">DE123456789</ram:ID>"}},
     "CII-DT-101",
     AGREEMENT "/ram:SellerTradeParty/ram:SpecifiedTaxRegistration/ram:ID/@schemeName"},

    // Documents that hold each rule broken above.
    {"the invoice type's list, which every type code's rule takes first",
     nullptr,
     {{"<ram:TypeCode>380</ram:TypeCode>",
       "<ram:TypeCode listID=\"1001\" listVersionID=\"D16B\">380</ram:TypeCode>"}},
     nullptr,
     nullptr},
    {"a supporting document's address for the type 916",
     nullptr,
     {{"</ram:BuyerTradeParty>", "</ram:BuyerTradeParty>" ADDITIONAL_DOCUMENT(
                                     "916", "<ram:URIID>https://a.example</ram:URIID>")}},
     nullptr,
     nullptr},
    {"an allowance on the price",
     nullptr,
     {{"<ram:GrossPriceProductTradePrice><ram:ChargeAmount>100.00</ram:ChargeAmount>",
       PRICE_ALLOWANCE("false")}},
     nullptr,
     nullptr},
    {"an allowance on the price flagged 0",
     nullptr,
     {{"<ram:GrossPriceProductTradePrice><ram:ChargeAmount>100.00</ram:ChargeAmount>",
       PRICE_ALLOWANCE(" 0 ")}},
     nullptr,
     nullptr},
    {"payment means of one type, once written with blanks around",
     nullptr,
     {{"</ram:SpecifiedTradeSettlementPaymentMeans>",
       "</ram:SpecifiedTradeSettlementPaymentMeans>" PAYMENT_MEANS(" 58\n")}},
     nullptr,
     nullptr},
    {"VAT breakdowns due at the same time",
     twoRates,
     {{"</ram:CategoryCode><ram:RateApplicablePercent>19</ram:RateApplicablePercent>"
       "</ram:ApplicableTradeTax>\n",
       "</ram:CategoryCode><ram:DueDateTypeCode>5</ram:DueDateTypeCode><ram:RateApplicablePercent>"
       "19</ram:RateApplicablePercent></ram:ApplicableTradeTax>\n"},
      {"</ram:CategoryCode><ram:RateApplicablePercent>7</ram:RateApplicablePercent>"
       "</ram:ApplicableTradeTax>\n",
       "</ram:CategoryCode><ram:DueDateTypeCode>5</ram:DueDateTypeCode><ram:RateApplicablePercent>"
       "7</ram:RateApplicablePercent></ram:ApplicableTradeTax>\n"}},
     nullptr,
     nullptr},
    {"the sound invoice, its VAT breakdown with the basis amount", nullptr, {}, nullptr, nullptr},
};

TEST(SyntaxRules, anEditBreakingOneRuleGivesItsFindingAloneWithItsOfficialFlag)
{
    const QMap<QString, QString> flags = officialFlags();
    for (const Case &c : Cases) {
        SCOPED_TRACE(c.name);
        const QString document = editedInvoice(c.invoice, c.edits);
        const validator::Validation result = validator::validateDocument(document.toUtf8(), {});
        // The expected entry takes its flag from the official set, falling back to "no flag", so a
        // rule missing there shows up in the mismatch text instead of matching a blank.
        const QStringList expected =
            c.rule ? QStringList{qs(c.rule) + u' ' + flags.value(qs(c.rule), qs("no flag")) + u' ' +
                                 qs(c.path)}
                   : QStringList();
        // Comparing whole lists also fails on any extra syntax finding, not only a missing one,
        // and prints the edited document.
        EXPECT_EQ(syntaxFindings(result), expected) << document.toStdString();
    }
}

TEST(SyntaxRules, theExampleInvoicesGiveOnlyWhatTheOfficialSetReports)
{
    // What the official EN 16931 set reports on them: in two, the delivery
    // date of an English workbook, which is no date of the form 102.
    const QString date = qs("CII-DT-097 fatal /rsm:CrossIndustryInvoice/"
                            "rsm:SupplyChainTradeTransaction/ram:ApplicableHeaderTradeDelivery/"
                            "ram:ActualDeliverySupplyChainEvent/ram:OccurrenceDateTime/"
                            "udt:DateTimeString");
    const struct {
        const char *name;
        QStringList findings;
    } cases[] = {{"xrechnung_de_DE.xml", {}},      {"xrechnung_en_US.xml", {date}},
                 {"zugferd_de_DE.xml", {}},        {"zugferd_en_US.xml", {date}},
                 {"calc/xrechnung_de_DE.xml", {}}, {"calc/xrechnung_en_US.xml", {}},
                 {"calc/zugferd_de_DE.xml", {}},   {"calc/zugferd_en_US.xml", {}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The example files are read from the test data directory; an empty read stops the test,
        // since an empty list could otherwise be compared against nothing.
        const QByteArray document = readBytes(qs(EINVOICE_DATA_DIR "/") + qs(c.name));
        ASSERT_FALSE(document.isEmpty());
        // The designated initializer turns on only the xrechnung option and leaves every other
        // option at its default; only the two en_US sample invoices expect the CII-DT-097 date
        // finding.
        EXPECT_EQ(syntaxFindings(validator::validateDocument(document, {.xrechnung = true})),
                  c.findings);
    }
}

TEST(SyntaxRules, eachRuleIsAnOfficialOneWithItsFlag)
{
    const QMap<QString, QString> flags = officialFlags();
    QStringList ids;
    for (const validator::SyntaxRule &rule : validator::syntaxRules()) {
        SCOPED_TRACE(rule.id);
        // A rule absent from the official set is compared against the empty QString that
        // QMap::value returns, so it fails here unless its severity name is empty too.
        EXPECT_EQ(validator::severityName(rule.severity), flags.value(qs(rule.id)));
        // Every syntax rule must carry a message text.
        EXPECT_FALSE(qs(rule.message).isEmpty());
        ids.append(qs(rule.id));
    }
    // Every syntax rule of the set but CII-DT-097, which the dates' table
    // checks, once.
    QStringList official;
    // QMap keys come out sorted and unique, while syntaxRules() gives its own order, so both lists
    // are sorted first; a rule defined twice then leaves ids longer than official and fails the
    // comparison.
    for (const QString &id : flags.keys()) {
        if (isSyntaxRule(id) && id != u"CII-DT-097")
            official.append(id);
    }
    ids.sort();
    official.sort();
    EXPECT_EQ(ids, official);
}

} // namespace
