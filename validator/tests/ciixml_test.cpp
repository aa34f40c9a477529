// The paths CiiXml walks itself select what libxml2 selects.

#include "testinvoice.h"

#include <validator/ciixml.h>

#include <libxml/xpathInternals.h>

#include <optional>

#include <gtest/gtest.h>

namespace
{

using validator::CiiXml;

// What libxml2 itself selects for the expression.
QList<xmlNodePtr> libxml2Selects(xmlNodePtr context, const char *xpath)
{
    // The XPath context is made on the node's whole document, and every prefix of cii::Namespaces
    // is registered on it, so the rsm:, ram: and udt: of the cases resolve to the same URIs that
    // CiiXml uses.
    xmlXPathContextPtr xpathContext = xmlXPathNewContext(context->doc);
    for (const cii::Namespace &ns : cii::Namespaces)
        xmlXPathRegisterNs(xpathContext, reinterpret_cast<const xmlChar *>(ns.prefix),
                           reinterpret_cast<const xmlChar *>(ns.uri));
    // Setting the context node makes relative expressions start at it, while those beginning with
    // "/" or "//" still start from the document root; the "../" cases rely on both.
    xpathContext->node = context;
    // A null result or one with no node set leaves the list empty, so a case libxml2 cannot
    // evaluate expects zero nodes.
    xmlXPathObjectPtr object =
        xmlXPathEvalExpression(reinterpret_cast<const xmlChar *>(xpath), xpathContext);
    QList<xmlNodePtr> selected;
    if (object && object->nodesetval) {
        for (int i = 0; i < object->nodesetval->nodeNr; ++i)
            selected.append(object->nodesetval->nodeTab[i]);
    }
    // Freeing the object releases only the node set's array; the nodes belong to the document and
    // stay valid in the returned list.
    xmlXPathFreeObject(object);
    xmlXPathFreeContext(xpathContext);
    return selected;
}

// Each case runs the same expression through libxml2 and through CiiXml's own walk; together they
// cover absolute and relative steps, "//", attributes, predicates with "=", "or" and translate(),
// "[1]" before and after other predicates, and parent steps.
TEST(CiiXmlPaths, selectWhatLibxml2SelectsInDocumentOrder)
{
    validatortest::TestInvoice invoice;
    // The second of three line items carries category Z with rate 0 and amount 50.00, and the
    // others keep the test invoice's defaults; this gives the header two tax groups, one of them
    // Z, which the Z and translate() cases count.
    invoice.lines = {{}, {QStringLiteral("Z"), QStringLiteral("0"), QStringLiteral("50.00")}, {}};
    QString error;
    const std::unique_ptr<CiiXml> xml =
        CiiXml::parse(validatortest::buildInvoice(invoice).toUtf8(), &error);
    // The ASSERT ends the test when parsing fails, since every step below dereferences the tree.
    ASSERT_TRUE(xml) << error.toStdString();
    const xmlNodePtr root = xml->root();
    // Indexing [0] assumes the built invoice has these elements; the two nodes are the contexts of
    // the relative and parent cases.
    const xmlNodePtr settlement = libxml2Selects(
        root, "rsm:SupplyChainTradeTransaction/ram:ApplicableHeaderTradeSettlement")[0];
    const xmlNodePtr tax = libxml2Selects(settlement, "ram:ApplicableTradeTax")[0];

    // The count pins what libxml2 selects, so a case whose expression libxml2 reads differently
    // from what its comment says fails on the count and not only on the comparison.
    const struct {
        xmlNodePtr context;
        const char *xpath;
        qsizetype count;
    } cases[] = {
        {root, "/rsm:CrossIndustryInvoice/rsm:ExchangedDocument/ram:ID", 1},
        {root, "rsm:SupplyChainTradeTransaction/ram:IncludedSupplyChainTradeLineItem", 3},
        {root,
         "rsm:SupplyChainTradeTransaction/ram:IncludedSupplyChainTradeLineItem/"
         "ram:SpecifiedLineTradeSettlement/ram:ApplicableTradeTax/ram:CategoryCode",
         3},
        {settlement, "ram:SpecifiedTradeAllowanceCharge[ram:ChargeIndicator/udt:Indicator='true']",
         1},
        {settlement,
         "ram:SpecifiedTradeAllowanceCharge[ram:ChargeIndicator/udt:Indicator = 'false' or "
         "ram:ChargeIndicator/udt:Indicator=\"true\"]/ram:ActualAmount",
         2},
        {settlement, "ram:ApplicableTradeTax[ram:CategoryCode='Z'][ram:RateApplicablePercent]", 1},
        {settlement,
         "ram:SpecifiedTradeSettlementHeaderMonetarySummation/ram:TaxTotalAmount/"
         "@currencyID",
         1},
        {settlement,
         "ram:SpecifiedTradeSettlementHeaderMonetarySummation/"
         "ram:TaxTotalAmount[@currencyID='EUR']",
         1},
        // A literal is compared with the whole string value, unnormalised.
        {settlement, "ram:ApplicableTradeTax[ram:CategoryCode='Z ']", 0},
        {settlement, "ram:NoSuchElement/ram:ID", 0},
        {settlement, "//udt:DateTimeString[@format = '102']", 3},
        {settlement, "//@currencyID", 1},
        {settlement, "//ram:ApplicableTradeTax/ram:CategoryCode", 5},
        {settlement, "//ram:PostalTradeAddress/ram:CountryID", 2},
        {settlement, "ram:ApplicableTradeTax/ram:CategoryCode/@noSuchAttribute", 0},
        // "[1]": the first that meets the predicates before it, of each parent.
        {root,
         "rsm:SupplyChainTradeTransaction/ram:IncludedSupplyChainTradeLineItem[1]/"
         "ram:SpecifiedLineTradeSettlement/ram:ApplicableTradeTax/ram:CategoryCode",
         1},
        {settlement, "ram:ApplicableTradeTax[ram:CategoryCode='Z'][1]/ram:CategoryCode", 1},
        {settlement, "ram:ApplicableTradeTax[1][ram:CategoryCode='Z']", 0},
        {root, "//ram:ApplicableTradeTax[1]/ram:CategoryCode", 4},
        {settlement, "ram:ApplicableTradeTax[translate(ram:TypeCode,'vat','VAT')='VAT']", 2},
        {settlement, "ram:ApplicableTradeTax[translate(ram:TypeCode, 'AT', 'a') = 'Va']", 2},
        {settlement, "ram:ApplicableTradeTax[translate(ram:TypeCode,'vat','VAT')='vat']", 0},
        {tax, "../ram:InvoiceCurrencyCode", 1},
        {tax, "../../ram:ApplicableHeaderTradeSettlement/ram:InvoiceCurrencyCode", 1},
        {tax, "../../../../rsm:CrossIndustryInvoice", 1},
        {root, "../rsm:CrossIndustryInvoice", 1},
        {root, "../../rsm:CrossIndustryInvoice", 0},
        {settlement, "ram:ApplicableTradeTax/ram:TypeCode[.='VAT']", 2},
        {settlement, "ram:ApplicableTradeTax/ram:CategoryCode[. = 'Z' or .='E']", 1},
        {tax, "../ram:ApplicableTradeTax[ram:CategoryCode='Z']/ram:BasisAmount", 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.xpath);
        // The lists are compared in order and with duplicates, so CiiXml must return document
        // order without repeats, as libxml2 does.
        const QList<xmlNodePtr> expected = libxml2Selects(c.context, c.xpath);
        EXPECT_EQ(expected.size(), c.count);
        EXPECT_EQ(xml->nodes(c.context, c.xpath), expected);
        // Asked again: a walk from the root is kept, a relative one walked anew.
        EXPECT_EQ(xml->nodes(c.context, c.xpath), expected);
    }
}

// Elements of one name inside each other: the children of the outer one
// come before and after those of the inner one.
TEST(CiiXmlPaths, aWalkBelowTheRootKeepsDocumentOrderWhereElementsNest)
{
    // Outer A holds B n=1, an inner A with B n=2, then B n=3; in document order "//ram:A/ram:B" is
    // 1, 2, 3, while a walk that took all of the outer A's children before the inner A's would
    // give 1, 3, 2.
    const QByteArray nested = "<ram:A xmlns:ram=\"urn:un:unece:uncefact:data:standard:"
                              "ReusableAggregateBusinessInformationEntity:100\">"
                              "<ram:B n=\"1\"/><ram:A><ram:B n=\"2\"/></ram:A><ram:B n=\"3\"/>"
                              "</ram:A>";
    QString error;
    const std::unique_ptr<CiiXml> xml = CiiXml::parse(nested, &error);
    ASSERT_TRUE(xml) << error.toStdString();
    for (const char *xpath : {"//ram:A/ram:B", "//ram:A/ram:B/@n", "//ram:B", "//@n"}) {
        SCOPED_TRACE(xpath);
        const QList<xmlNodePtr> expected = libxml2Selects(xml->root(), xpath);
        EXPECT_EQ(expected.size(), 3);
        // The paths here are all absolute, so they are asked with no context node.
        EXPECT_EQ(xml->nodes(nullptr, xpath), expected);
    }
}

TEST(CiiXmlPaths, aWalkStopsAtTheOperationLimit)
{
    QString error;
    // The third argument sets an operation limit of 5 for walks, too small for the walk down to
    // each line item's AssociatedDocumentLineDocument, so nodes() must throw CheckError.
    const std::unique_ptr<CiiXml> xml =
        CiiXml::parse(validatortest::buildInvoice({}).toUtf8(), &error, 5);
    ASSERT_TRUE(xml) << error.toStdString();
    try {
        xml->nodes(nullptr,
                   "/rsm:CrossIndustryInvoice/rsm:SupplyChainTradeTransaction/"
                   "ram:IncludedSupplyChainTradeLineItem/ram:AssociatedDocumentLineDocument");
        // Reached only if nodes() returned instead of throwing.
        ADD_FAILURE() << "no CheckError";
    } catch (const validator::CheckError &error) {
        // The limit is recognised by the text of the error message.
        EXPECT_TRUE(error.message().contains(QStringLiteral("Operation limit exceeded")))
            << error.message().toStdString();
    }
}

} // namespace

// xs:decimal's lexical form, exactly, also beyond the digits a long holds.
TEST(CiiXmlDecimals, readTheLexicalFormExactly)
{
    // The lambda strips a leading minus into the sign argument and passes the remaining digits
    // with a power-of-ten exponent, so ("123456789012345678905", -1) stands for
    // 12345678901234567890.5, beyond what a long holds.
    const auto decimal = [](const char *digits, int exponent) {
        return cii::decimalFromDigits(digits[0] == '-', digits + (digits[0] == '-'), exponent);
    };
    // The cases read Decimal(25, 2) as 12.50, Decimal(-1, 2) as -0.5 and Decimal(1, 2) as .5.
    const struct {
        const char *text;
        std::optional<validator::Decimal> value;
    } cases[] = {
        {" 12.50\n", validator::Decimal(25, 2)},
        {"-0.5", validator::Decimal(-1, 2)},
        {"+3", validator::Decimal(3)},
        {"1.", validator::Decimal(1)},
        {".5", validator::Decimal(1, 2)},
        {"123456789012345678", validator::Decimal(123456789012345678L)},
        {"12345678901234567890.5", decimal("123456789012345678905", -1)},
        {"-1234567890123456789012", decimal("-1234567890123456789012", 0)},
        {"0000000000000000000001.000", validator::Decimal(1)},
        {"", std::nullopt},
        {".", std::nullopt},
        {"-", std::nullopt},
        {"1.2.3", std::nullopt},
        {"12a", std::nullopt},
        {"1 2", std::nullopt},
        {"1e3", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        // Surrounding whitespace, a plus sign, leading zeros and a bare leading or trailing point
        // are accepted; an empty or lone sign or point, a second point, letters, inner spaces and
        // exponents give std::nullopt.
        EXPECT_EQ(CiiXml::parseDecimal(QString::fromUtf8(c.text)), c.value);
    }
}
