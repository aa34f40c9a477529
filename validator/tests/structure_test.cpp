// What the Cross Industry Invoice schema rejects, ours rejects: every case
// goes through xmllint with the D16B schema too, and both verdicts agree.

#include "documents.h"
#include "testinvoice.h"
#include <einvoice/tests/schemacheck.h>

#include <validator/validation.h>

#include <gtest/gtest.h>

namespace
{

using namespace validatortest;

// Only the schema rule counts here: it returns true at the first finding whose rule is "CII-D16B",
// and findings of any other rule leave the answer false, so a document that fails only business
// rules still counts as structurally accepted.
bool structureRejected(const validator::Validation &validation)
{
    for (const validator::Finding &finding : validation.findings) {
        if (finding.rule == u"CII-D16B")
            return true;
    }
    return false;
}

TEST(Structure, agreesWithTheSchemaOnEveryCase)
{
    // Every case starts from a fresh copy of this unedited document, so one case's edit never
    // leaks into the next.
    const QString sound = buildInvoice(TestInvoice{});
    // Each case replaces the first occurrence of from with to, and an empty from leaves the
    // document as built; valid is the verdict that both the schema and the validator must reach.
    const struct {
        const char *name;
        const char *from;
        const char *to;
        bool valid;
    } cases[] = {
        {"the sound invoice", "", "", true},
        {"another root element", "<rsm:CrossIndustryInvoice ", "<rsm:Invoice ", false},
        {"the root in another namespace", "CrossIndustryInvoice:100\"", "CrossIndustryInvoice:99\"",
         false},
        {"type code before the number",
         "<ram:ID>R-2025-100</ram:ID><ram:TypeCode>380</ram:TypeCode>",
         "<ram:TypeCode>380</ram:TypeCode><ram:ID>R-2025-100</ram:ID>", false},
        {"an unknown element", "<ram:TypeCode>380</ram:TypeCode>",
         "<ram:TypeCode>380</ram:TypeCode><ram:Colour>red</ram:Colour>", false},
        {"a decimal comma", "<ram:GrandTotalAmount>172.55", "<ram:GrandTotalAmount>172,55", false},
        {"a quantity in words", ">1</ram:BilledQuantity>", ">zwölf</ram:BilledQuantity>", false},
        {"an exponent in an amount", "<ram:TotalPrepaidAmount>0.00", "<ram:TotalPrepaidAmount>0E0",
         false},
        {"two invoice currencies", "<ram:InvoiceCurrencyCode>EUR</ram:InvoiceCurrencyCode>",
         "<ram:InvoiceCurrencyCode>EUR</ram:InvoiceCurrencyCode>"
         "<ram:InvoiceCurrencyCode>EUR</ram:InvoiceCurrencyCode>",
         false},
        {"text among elements", "<rsm:ExchangedDocument>", "<rsm:ExchangedDocument>Rechnung",
         false},
        {"an unknown attribute", "<ram:ID>R-2025-100</ram:ID>",
         "<ram:ID colour=\"red\">R-2025-100</ram:ID>", false},
        {"an attribute in a foreign namespace", "<ram:ID>R-2025-100</ram:ID>",
         "<ram:ID xmlns:x=\"urn:x\" x:colour=\"red\">R-2025-100</ram:ID>", false},
        {"an element inside a text element", "<ram:Name>Artikel 1</ram:Name>",
         "<ram:Name>Artikel <ram:Note>1</ram:Note></ram:Name>", false},
        {"an indicator that is no boolean", "<udt:Indicator>true</udt:Indicator>",
         "<udt:Indicator>yes</udt:Indicator>", false},
        {"a date-time that does not exist",
         "<udt:DateTimeString format=\"102\">20250115</udt:DateTimeString>",
         "<udt:DateTime>2025-02-30T10:00:00</udt:DateTime>", false},
        {"a date-time and a date-time string at once",
         "<udt:DateTimeString format=\"102\">20250115</udt:DateTimeString>",
         "<udt:DateTimeString format=\"102\">20250115</udt:DateTimeString>"
         "<udt:DateTime>2025-01-15T10:00:00</udt:DateTime>",
         false},
        {"no issue date at all",
         "<ram:IssueDateTime><udt:DateTimeString format=\"102\">20250115</udt:DateTimeString>"
         "</ram:IssueDateTime>",
         "", false},
        {"no header trade settlement", "<ram:ApplicableHeaderTradeSettlement>",
         "</ram:ApplicableHeaderTradeDelivery><ram:ApplicableHeaderTradeSettlement>", false},
        {"a schema location", "<rsm:CrossIndustryInvoice ",
         "<rsm:CrossIndustryInvoice xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
         "xsi:schemaLocation=\"urn:x invoice.xsd\" ",
         true},
        {"decimals with blanks and a sign", "<ram:TotalPrepaidAmount>0.00",
         "<ram:TotalPrepaidAmount> +0.00 ", true},
        {"a decimal without whole part", "<ram:TotalPrepaidAmount>0.00",
         "<ram:TotalPrepaidAmount>.00", true},
        {"a valid date-time", "<udt:DateTimeString format=\"102\">20250115</udt:DateTimeString>",
         "<udt:DateTime>2024-02-29T23:59:59.5+01:00</udt:DateTime>", true},
        {"comments and processing instructions", "<rsm:ExchangedDocument>",
         "<rsm:ExchangedDocument><!-- Rechnung --><?marker x?>", true},
        {"an indicator written as a digit", "<udt:Indicator>true</udt:Indicator>",
         "<udt:Indicator>1</udt:Indicator>", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QString document = sound;
        // An empty from is the sound invoice itself, which must pass both checks unchanged.
        if (*c.from) {
            // ASSERT_TRUE returns from the whole test, so a from text that no longer occurs in the
            // built invoice stops every later case instead of letting this one pass on an unedited
            // document.
            ASSERT_TRUE(document.contains(QString::fromUtf8(c.from)));
            // indexOf finds the first match, so only that one is replaced; for "two invoice
            // currencies" the single currency element becomes two.
            document.replace(document.indexOf(QString::fromUtf8(c.from)),
                             QString::fromUtf8(c.from).size(), QString::fromUtf8(c.to));
        }
        // An empty error text means the schema accepts the document; the text is printed when the
        // verdicts differ.
        const QString schema = einvoicetest::schemaErrors(document);
        const validator::Validation ours = validator::validateDocument(document.toUtf8(), {});
        EXPECT_EQ(schema.isEmpty(), c.valid) << schema.toStdString();
        // Our validator counts as accepting when no CII-D16B finding appears, whatever other rules
        // report.
        EXPECT_EQ(!structureRejected(ours), c.valid) << describe(ours);
    }
}

// With the decimal comma the validator must report exactly one finding, so no business rule runs
// on a document the schema rejects, and the finding's path must point at the GrandTotalAmount
// element under the monetary summation.
TEST(Structure, namesTheElementAndStopsBeforeTheBusinessRules)
{
    QString document = buildInvoice(TestInvoice{});
    // QString::replace changes every occurrence, not only the first.
    document.replace(QStringLiteral("<ram:GrandTotalAmount>172.55"),
                     QStringLiteral("<ram:GrandTotalAmount>172,55"));
    const validator::Validation result = validator::validateDocument(document.toUtf8(), {});
    // ASSERT before indexing, so an empty findings list ends the test instead of reading
    // findings[0] out of range.
    ASSERT_EQ(result.findings.size(), 1) << describe(result);
    EXPECT_EQ(result.findings[0].rule, QStringLiteral("CII-D16B"));
    EXPECT_TRUE(result.findings[0].path.endsWith(QStringLiteral(
        "/ram:SpecifiedTradeSettlementHeaderMonetarySummation/ram:GrandTotalAmount")));
}

// A start tag with no end tag is not well-formed XML, so the schema check cannot even begin; it
// must still give one CII-D16B finding, whose message starts with the reader's refusal.
TEST(Structure, textThatIsNoXmlIsOneFatalFinding)
{
    const validator::Validation result =
        validator::validateDocument("<rsm:CrossIndustryInvoice>", {});
    ASSERT_EQ(result.findings.size(), 1);
    EXPECT_EQ(result.findings[0].rule, QStringLiteral("CII-D16B"));
    EXPECT_TRUE(
        result.findings[0].message.startsWith(QStringLiteral("The XML reader refuses the file: ")));
}

} // namespace
