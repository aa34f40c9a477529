// The business rules on small documents: sound ones of many kinds give no
// fatal finding, and each broken one gives the rules it breaks and no other.

#include "documents.h"
#include "schemacheck.h"
#include "testinvoice.h"

#include <validation.h>

#include <gtest/gtest.h>

#include <functional>

namespace
{

using namespace validatortest;

TEST(ValidDocuments, ofEveryKindHaveNoFatalFindingAndPassTheSchema)
{
    const struct {
        const char *name;
        std::function<void(TestInvoice &)> edit;
    } cases[] = {
        {"standard rate with an allowance and a charge", [](TestInvoice &) {}},
        {"several VAT rates and categories",
         [](TestInvoice &i) {
             i.lines = {{qs("S"), qs("19"), qs("100.00")},
                        {qs("S"), qs("7"), qs("33.33")},
                        {qs("Z"), qs("0"), qs("20.00")},
                        {qs("E"), qs("0"), qs("12.50")}};
             i.allowanceCharges = {{false, qs("3.33"), qs("S"), qs("7")},
                                   {true, qs("1.10"), qs("Z"), qs("0"), qs("Verpackung")}};
         }},
        {"no allowances or charges", [](TestInvoice &i) { i.allowanceCharges.clear(); }},
        {"credit note", [](TestInvoice &i) { i.typeCode = qs("381"); }},
        {"negative lines of a corrected invoice",
         [](TestInvoice &i) {
             i.lines = {{qs("S"), qs("19"), qs("-40.00")}, {qs("S"), qs("19"), qs("100.00")}};
             i.allowanceCharges.clear();
         }},
        {"foreign currency with VAT in euro",
         [](TestInvoice &i) {
             i.currency = qs("USD");
             i.taxCurrency = qs("EUR");
             i.taxCurrencyTotal = qs("25.31");
         }},
        {"reverse charge",
         [](TestInvoice &i) {
             i.buyerCountry = qs("AT");
             i.buyerVatId = qs("ATU12345678");
             i.lines = {{qs("AE"), qs("0"), qs("1000.00")}};
             i.allowanceCharges = {{false, qs("10.00"), qs("AE"), qs("0")}};
         }},
        {"intra-community supply",
         [](TestInvoice &i) {
             i.buyerCountry = qs("FR");
             i.buyerVatId = qs("FR12345678901");
             i.deliverTo = true;
             i.lines = {{qs("K"), qs("0"), qs("480.00")}};
             i.allowanceCharges.clear();
         }},
        {"export outside the EU",
         [](TestInvoice &i) {
             i.buyerCountry = qs("CH");
             i.buyerVatId.clear();
             i.currency = qs("CHF");
             i.lines = {{qs("G"), qs("0"), qs("250.00")}};
             i.allowanceCharges.clear();
         }},
        {"Canary Islands IGIC",
         [](TestInvoice &i) {
             i.sellerCountry = qs("ES");
             i.sellerVatId = qs("ESB12345678");
             i.buyerCountry = qs("ES");
             i.buyerVatId = qs("ESA87654321");
             i.lines = {{qs("L"), qs("7"), qs("200.00")}, {qs("L"), qs("0"), qs("10.00")}};
             i.allowanceCharges.clear();
         }},
        {"Skonto in the XRechnung's payment terms",
         [](TestInvoice &i) { i.paymentTerms = qs("#SKONTO#TAGE=14#PROZENT=2.00#\n"); }},
        {"EN 16931 without XRechnung, not subject to VAT",
         [](TestInvoice &i) {
             i.guideline = qs("urn:cen.eu:en16931:2017");
             i.sellerVatId.clear();
             i.buyerVatId.clear();
             i.lines = {{qs("O"), QString(), qs("75.00")}};
             i.allowanceCharges = {{true, qs("5.00"), qs("O"), QString(), qs("Porto")}};
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TestInvoice invoice;
        c.edit(invoice);
        const QString document = buildInvoice(invoice);
        EXPECT_EQ(einvoicetest::schemaErrors(document), QString());
        const validator::Validation result = validator::validateDocument(document.toUtf8(), {});
        EXPECT_EQ(result.xrechnung, invoice.guideline.contains(qs("xrechnung")));
        EXPECT_EQ(fatalRules(result), QStringList()) << describe(result) << document.toStdString();
    }
}

TEST(BrokenDocuments, eachShowsTheRulesItBreaksAndNoOther)
{
    const struct {
        const char *name;
        std::function<void(TestInvoice &)> edit;
        QList<Replacement> replacements;
        QStringList rules;
    } cases[] = {
        {"no guideline identifier",
         nullptr,
         {{"<ram:ID>urn:cen.eu:en16931:2017#compliant#urn:xeinkauf.de:kosit:xrechnung_3.0</ram:ID>",
           "<ram:ID/>"}},
         {qs("BR-01")}},
        {"blank invoice number",
         nullptr,
         {{"<ram:ID>R-2025-100</ram:ID>", "<ram:ID> </ram:ID>"}},
         {qs("BR-02")}},
        {"no issue date", nullptr, {{">20250115<", "><"}}, {qs("BR-03"), qs("CII-DT-097")}},
        {"no type code",
         nullptr,
         {{"<ram:TypeCode>380</ram:TypeCode>", "<ram:TypeCode/>"}},
         {qs("BR-04"), qs("BR-CL-01")}},
        {"blank seller name",
         nullptr,
         {{"<ram:Name>Lindenberg Werkzeugbau GmbH</ram:Name>", "<ram:Name> </ram:Name>"}},
         {qs("BR-06")}},
        {"no buyer name",
         nullptr,
         {{"<ram:Name>Stadtwerke Beispielstadt GmbH</ram:Name>", "<ram:Name/>"}},
         {qs("BR-07")}},
        {"no lines",
         [](TestInvoice &i) {
             i.lines.clear();
             i.allowanceCharges = {{true, qs("5.00")}};
         },
         {},
         {qs("BR-16")}},
        {"blank line identifier",
         nullptr,
         {{"<ram:LineID>1</ram:LineID>", "<ram:LineID/>"}},
         {qs("BR-21")}},
        {"no unit of measure", nullptr, {{" unitCode=\"H87\"", ""}}, {qs("BR-23")}},
        {"no item name",
         nullptr,
         {{"<ram:Name>Artikel 2</ram:Name>", "<ram:Name/>"}},
         {qs("BR-25")}},
        {"negative net price",
         nullptr,
         {{"<ram:NetPriceProductTradePrice><ram:ChargeAmount>100.00",
           "<ram:NetPriceProductTradePrice><ram:ChargeAmount>-100.00"}},
         {qs("BR-27")}},
        {"negative gross price",
         nullptr,
         {{"<ram:GrossPriceProductTradePrice><ram:ChargeAmount>50.00",
           "<ram:GrossPriceProductTradePrice><ram:ChargeAmount>-50.00"}},
         {qs("BR-28")}},
        {"invoicing period ending before it starts",
         nullptr,
         {{"<ram:SpecifiedTradeAllowanceCharge>",
           "<ram:BillingSpecifiedPeriod><ram:StartDateTime><udt:DateTimeString format=\"102\">"
           "20250131</udt:DateTimeString></ram:StartDateTime><ram:EndDateTime>"
           "<udt:DateTimeString format=\"102\">20250101</udt:DateTimeString></ram:EndDateTime>"
           "</ram:BillingSpecifiedPeriod><ram:SpecifiedTradeAllowanceCharge>"}},
         {qs("BR-29")}},
        {"empty invoicing period",
         nullptr,
         {{"<ram:SpecifiedTradeAllowanceCharge>",
           "<ram:BillingSpecifiedPeriod/><ram:SpecifiedTradeAllowanceCharge>"}},
         {qs("BR-CO-19")}},
        {"allowance without reason",
         [](TestInvoice &i) { i.allowanceCharges[0].reason.clear(); },
         {},
         {qs("BR-33"), qs("BR-CO-21")}},
        {"charge without reason",
         [](TestInvoice &i) { i.allowanceCharges[1].reason.clear(); },
         {},
         {qs("BR-38"), qs("BR-CO-22")}},
        {"line amount not in the sum",
         nullptr,
         {{"<ram:LineTotalAmount>100.00</ram:LineTotalAmount>",
           "<ram:LineTotalAmount>101.00</ram:LineTotalAmount>"}},
         {qs("BR-CO-10"), qs("BR-S-08")}},
        {"allowance total off",
         nullptr,
         {{"<ram:AllowanceTotalAmount>10.00", "<ram:AllowanceTotalAmount>11.00"}},
         {qs("BR-CO-11"), qs("BR-CO-13")}},
        {"charge total off",
         nullptr,
         {{"<ram:ChargeTotalAmount>5.00", "<ram:ChargeTotalAmount>4.00"}},
         {qs("BR-CO-12"), qs("BR-CO-13")}},
        {"total without VAT off",
         nullptr,
         {{"<ram:TaxBasisTotalAmount>145.00", "<ram:TaxBasisTotalAmount>146.00"}},
         {qs("BR-CO-13"), qs("BR-CO-15")}},
        {"total VAT off by a cent",
         nullptr,
         {{"<ram:TaxTotalAmount currencyID=\"EUR\">27.55",
           "<ram:TaxTotalAmount currencyID=\"EUR\">27.56"}},
         {qs("BR-CO-14"), qs("BR-CO-15")}},
        {"total with VAT off",
         nullptr,
         {{"<ram:GrandTotalAmount>172.55", "<ram:GrandTotalAmount>172.56"}},
         {qs("BR-CO-15"), qs("BR-CO-16")}},
        {"amount due off",
         nullptr,
         {{"<ram:DuePayableAmount>172.55", "<ram:DuePayableAmount>172.50"}},
         {qs("BR-CO-16")}},
        {"VAT more than a unit off its rate",
         nullptr,
         {{"<ram:CalculatedAmount>27.55", "<ram:CalculatedAmount>29.00"},
          {"currencyID=\"EUR\">27.55", "currencyID=\"EUR\">29.00"},
          {"<ram:GrandTotalAmount>172.55", "<ram:GrandTotalAmount>174.00"},
          {"<ram:DuePayableAmount>172.55", "<ram:DuePayableAmount>174.00"}},
         {qs("BR-CO-17"), qs("BR-S-09")}},
        {"amount due without due date or terms",
         nullptr,
         {{"<ram:DueDateDateTime><udt:DateTimeString format=\"102\">20250214</udt:DateTimeString>"
           "</ram:DueDateDateTime>",
           ""}},
         {qs("BR-CO-25")}},
        {"seller without any identifier",
         [](TestInvoice &i) { i.sellerVatId.clear(); },
         {{"<ram:SpecifiedLegalOrganization><ram:ID>HRB 765432</ram:ID>"
           "</ram:SpecifiedLegalOrganization>",
           ""}},
         {qs("BR-CO-26"), qs("BR-DE-16"), qs("BR-S-02"), qs("BR-S-03"), qs("BR-S-04")}},
        {"VAT identifier without a country",
         [](TestInvoice &i) { i.buyerVatId = qs("123456"); },
         {},
         {qs("BR-CO-09")}},
        {"three decimals in the paid amount",
         nullptr,
         {{"<ram:TotalPrepaidAmount>0.00", "<ram:TotalPrepaidAmount>0.000"}},
         {qs("BR-DEC-16")}},
        {"three decimals in the amount due",
         nullptr,
         {{"<ram:DuePayableAmount>172.55", "<ram:DuePayableAmount>172.550"}},
         {qs("BR-DEC-18")}},
        {"three decimals in a taxable amount",
         nullptr,
         {{"<ram:BasisAmount>145.00", "<ram:BasisAmount>145.000"}},
         {qs("BR-DEC-19")}},
        {"standard rate of zero",
         [](TestInvoice &i) { i.lines[1].rate = qs("0"); },
         {},
         {qs("BR-S-05")}},
        {"zero rated with a rate",
         [](TestInvoice &i) {
             i.lines = {{qs("Z"), qs("19"), qs("100.00")}};
         },
         {},
         {qs("BR-Z-05"), qs("BR-Z-09")}},
        {"exempt without a reason",
         [](TestInvoice &i) {
             i.lines.append({qs("E"), qs("0"), qs("10.00")});
         },
         {{"<ram:ExemptionReason>Steuerfrei</ram:ExemptionReason>", ""},
          {"<ram:ExemptionReasonCode>VATEX-EU-132</ram:ExemptionReasonCode>", ""}},
         {qs("BR-E-10")}},
        {"reverse charge to a buyer without VAT identifier",
         [](TestInvoice &i) {
             i.buyerVatId.clear();
             i.lines.append({qs("AE"), qs("0"), qs("10.00")});
         },
         {},
         {qs("BR-AE-02")}},
        {"intra-community supply without deliver-to country",
         [](TestInvoice &i) {
             i.buyerCountry = qs("FR");
             i.buyerVatId = qs("FR12345678901");
             i.lines = {{qs("K"), qs("0"), qs("480.00")}};
             i.allowanceCharges.clear();
         },
         {},
         {qs("BR-IC-12")}},
        {"standard rate beside not subject to VAT",
         [](TestInvoice &i) {
             i.guideline = qs("urn:cen.eu:en16931:2017");
             i.sellerVatId.clear();
             i.buyerVatId.clear();
             i.lines = {{qs("O"), QString(), qs("75.00")}, {qs("S"), qs("19"), qs("10.00")}};
             i.allowanceCharges.clear();
         },
         {},
         {qs("BR-O-11"), qs("BR-O-12"), qs("BR-S-02")}},
        {"exemption reason code not in VATEX",
         [](TestInvoice &i) {
             i.lines.append({qs("E"), qs("0"), qs("10.00")});
         },
         {{"VATEX-EU-132", "VATEX-EU-999"}},
         {qs("BR-CL-22")}},
        {"unknown document type",
         nullptr,
         {{"<ram:TypeCode>380", "<ram:TypeCode>999"}},
         {qs("BR-CL-01")}},
        {"unknown currency",
         [](TestInvoice &i) { i.currency = qs("EURO"); },
         {},
         {qs("BR-CL-03"), qs("BR-CL-04")}},
        {"unknown country",
         [](TestInvoice &i) { i.buyerCountry = qs("XX"); },
         {},
         {qs("BR-CL-14")}},
        {"a unit code Recommendation 20 deleted",
         nullptr,
         {{"unitCode=\"H87\"", "unitCode=\"ST\""}},
         {qs("BR-CL-23")}},
        {"a unit of Recommendation 21 and one of Recommendation 20",
         nullptr,
         {{"unitCode=\"H87\"", "unitCode=\"XPP\""}, {"unitCode=\"H87\"", "unitCode=\"HUR\""}},
         {}},
        {"unknown payment means",
         nullptr,
         {{"<ram:TypeCode>58", "<ram:TypeCode>99"}},
         {qs("BR-CL-16")}},
        {"unknown VAT category",
         [](TestInvoice &i) {
             i.lines.append({qs("X"), qs("0"), qs("1.00")});
         },
         {},
         {qs("BR-CL-18")}},
        {"a date of the form 102 written as the workbook shows it",
         nullptr,
         {{"format=\"102\">20250113", "format=\"102\">13.01.2025"}},
         {qs("CII-DT-097")}},
        {"a date of the form 102 that the workbook did not give",
         nullptr,
         {{"format=\"102\">20250113", "format=\"102\">No date found"}},
         {qs("CII-DT-097")}},
        {"a date of the form 102 with a thirteenth month",
         nullptr,
         {{"format=\"102\">20250113", "format=\"102\">20251301"}},
         {qs("CII-DT-097")}},
        {"XRechnung without buyer reference",
         nullptr,
         {{"<ram:BuyerReference>04011000-1234512345-06</ram:BuyerReference>", ""}},
         {qs("BR-DE-15")}},
        {"XRechnung without payment instructions",
         nullptr,
         {{"<ram:SpecifiedTradeSettlementPaymentMeans><ram:TypeCode>58</ram:TypeCode>"
           "<ram:PayeePartyCreditorFinancialAccount><ram:IBANID>DE02120300000000202051"
           "</ram:IBANID></ram:PayeePartyCreditorFinancialAccount>"
           "</ram:SpecifiedTradeSettlementPaymentMeans>",
           ""}},
         {qs("BR-DE-1")}},
        {"XRechnung without seller contact",
         nullptr,
         {{"<ram:DefinedTradeContact><ram:PersonName>Anna Keller</ram:PersonName>"
           "<ram:TelephoneUniversalCommunication><ram:CompleteNumber>0711 123456"
           "</ram:CompleteNumber></ram:TelephoneUniversalCommunication>"
           "<ram:EmailURIUniversalCommunication><ram:URIID>anna@lindenberg.example"
           "</ram:URIID></ram:EmailURIUniversalCommunication></ram:DefinedTradeContact>",
           ""}},
         {qs("BR-DE-2")}},
        {"XRechnung without seller city",
         nullptr,
         {{"<ram:CityName>Berlin</ram:CityName>", "<ram:CityName/>"}},
         {qs("BR-DE-3")}},
        {"XRechnung without buyer post code",
         nullptr,
         {{"<ram:PostcodeCode>10115</ram:PostcodeCode>", "", 2}},
         {qs("BR-DE-9")}},
        {"XRechnung without contact telephone",
         nullptr,
         {{"<ram:CompleteNumber>0711 123456</ram:CompleteNumber>", "<ram:CompleteNumber/>"}},
         {qs("BR-DE-6")}},
        {"XRechnung without contact e-mail",
         nullptr,
         {{"<ram:URIID>anna@lindenberg.example</ram:URIID>", "<ram:URIID/>"}},
         {qs("BR-DE-7")}},
        {"XRechnung with a malformed Skonto line",
         [](TestInvoice &i) { i.paymentTerms = qs("#SKONTO#TAGE=14#PROZENT=2#\n"); },
         {},
         {qs("BR-DE-18")}},
        {"XRechnung credit transfer without account",
         nullptr,
         {{"<ram:PayeePartyCreditorFinancialAccount><ram:IBANID>DE02120300000000202051"
           "</ram:IBANID></ram:PayeePartyCreditorFinancialAccount>",
           ""}},
         {qs("BR-61"), qs("BR-DE-23-a"), qs("CII-SR-470")}},
        {"XRechnung without the buyer's electronic address",
         nullptr,
         {{"<ram:URIUniversalCommunication><ram:URIID schemeID=\"EM\">"
           "einkauf@stadtwerke.example</ram:URIID></ram:URIUniversalCommunication>",
           ""}},
         {qs("PEPPOL-EN16931-R010")}},
        {"electronic address without scheme",
         nullptr,
         {{"<ram:URIID schemeID=\"EM\">rechnung@", "<ram:URIID>rechnung@"}},
         {qs("BR-62")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString document = editedInvoice(c.edit, c.replacements);
        const validator::Validation result = validator::validateDocument(document.toUtf8(), {});
        EXPECT_EQ(fatalRules(result), c.rules) << describe(result);
    }
}

TEST(BrokenDocuments, xrechnungRulesApplyOnRequestOrWhenTheDocumentNamesXRechnung)
{
    TestInvoice invoice;
    invoice.guideline = qs("urn:cen.eu:en16931:2017");
    const QByteArray document =
        edited(buildInvoice(invoice),
               {{"<ram:BuyerReference>04011000-1234512345-06</ram:BuyerReference>", ""}})
            .toUtf8();
    EXPECT_EQ(fatalRules(validator::validateDocument(document, {})), QStringList());
    EXPECT_EQ(fatalRules(validator::validateDocument(document, {.xrechnung = true})),
              QStringList({qs("BR-DE-15")}));
}

TEST(BrokenDocuments, amountsAreComparedExactlyNotInBinary)
{
    // 0.1 + 0.2 lines summed as doubles miss 0.30; 1e15 + 0.01 loses the cent.
    const struct {
        QList<TestLine> lines;
        const char *total;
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
        invoice.lines = c.lines;
        invoice.allowanceCharges.clear();
        QString document = buildInvoice(invoice);
        const qsizetype at = document.indexOf(qs("<ram:LineTotalAmount>"),
                                              document.indexOf(qs("HeaderMonetarySummation")));
        const qsizetype end = document.indexOf(u'<', at + 1);
        document.replace(at, end - at, qs("<ram:LineTotalAmount>") + qs(c.total));
        const QStringList rules = fatalRules(validator::validateDocument(document.toUtf8(), {}));
        EXPECT_EQ(rules.contains(qs("BR-CO-10")), !c.valid) << rules.join(u' ').toStdString();
    }
}

} // namespace
