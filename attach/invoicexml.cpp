/*
 * Reads a Cross Industry Invoice from its bytes through parseXml and walks the element tree by
 * namespace and local name. It checks the root element first, then takes the invoice number, the
 * grand total and the issue date, and last the guideline identifier. That identifier must equal
 * one entry of Profiles or begin with the XRechnung prefix. A missing required part throws an
 * AttachError naming the file; a missing optional part leaves its field empty. Matching a number
 * against printed text is left to PrintedText.
 */
#include "invoicexml.h"

#include "attacherror.h"
#include "pairing.h"
#include "xmltree.h"

#include <QStringList>

namespace attach
{

namespace
{

// Elements are matched by namespace URI, not by prefix, so a document that binds these namespaces
// to other prefixes reads the same.
const QString RsmNamespace =
    QStringLiteral("urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100");
const QString RamNamespace = QStringLiteral(
    "urn:un:unece:uncefact:data:standard:ReusableAggregateBusinessInformationEntity:100");
const QString UdtNamespace =
    QStringLiteral("urn:un:unece:uncefact:data:standard:UnqualifiedDataType:100");

// Pairs a guideline identifier with its profile. readInvoiceXml compares the whole trimmed
// identifier with each entry for equality, so "urn:factur-x.eu:1p0:basicwl" yields BASIC WL with
// the relationship Data.
struct GuidelineProfile {
    const char *guideline; // the guideline identifier, or its ending after "#conformant#"
    FacturXProfile profile;
};

// The Factur-X 1.0 guideline identifiers and what they mean for the PDF.
const GuidelineProfile Profiles[] = {
    {"urn:factur-x.eu:1p0:minimum", {QStringLiteral("MINIMUM"), QStringLiteral("Data")}},
    {"urn:factur-x.eu:1p0:basicwl", {QStringLiteral("BASIC WL"), QStringLiteral("Data")}},
    {"urn:cen.eu:en16931:2017#compliant#urn:factur-x.eu:1p0:basic",
     {QStringLiteral("BASIC"), QStringLiteral("Alternative")}},
    {"urn:cen.eu:en16931:2017", {QStringLiteral("EN 16931"), QStringLiteral("Alternative")}},
    {"urn:cen.eu:en16931:2017#conformant#urn:factur-x.eu:1p0:extended",
     {QStringLiteral("EXTENDED"), QStringLiteral("Alternative")}},
};

// The identifier may go on past this prefix, and any such identifier maps to XRECHNUNG.
bool isXRechnung(const QString &guideline)
{
    return guideline.startsWith(
        QStringLiteral("urn:cen.eu:en16931:2017#compliant#urn:xeinkauf.de:kosit:xrechnung_"));
}

QString grandTotal(const XmlElement &root)
{
    const XmlElement *transaction =
        root.child(RsmNamespace, QStringLiteral("SupplyChainTradeTransaction"));
    // Each step of the path is a ram child under the transaction. A missing step anywhere gives an
    // empty string, not an error.
    const XmlElement *total =
        transaction
            ? transaction->descendant(
                  RamNamespace, {QStringLiteral("ApplicableHeaderTradeSettlement"),
                                 QStringLiteral("SpecifiedTradeSettlementHeaderMonetarySummation"),
                                 QStringLiteral("GrandTotalAmount")})
            : nullptr;
    return total ? total->text.trimmed() : QString();
}

QDate issueDate(const XmlElement *document)
{
    const XmlElement *issued =
        document ? document->child(RamNamespace, QStringLiteral("IssueDateTime")) : nullptr;
    const XmlElement *date =
        issued ? issued->child(UdtNamespace, QStringLiteral("DateTimeString")) : nullptr;
    // Only a DateTimeString whose unqualified format attribute is "102" is read, as yyyyMMdd. Text
    // that QDate cannot parse gives an invalid date, just as a missing element does.
    if (!date || date->attribute(QString(), QStringLiteral("format")) != QStringLiteral("102"))
        return {};
    return QDate::fromString(date->text.trimmed(), QStringLiteral("yyyyMMdd"));
}

} // namespace

InvoiceXml readInvoiceXml(const QByteArray &bytes, const QString &fileName)
{
    QString reason;
    const std::optional<XmlElement> root = parseXml(bytes, &reason);
    if (!root)
        throw AttachError(
            QStringLiteral("The XML file \"%1\" is not well-formed: %2").arg(fileName, reason));
    if (root->namespaceUri != RsmNamespace || root->name != QStringLiteral("CrossIndustryInvoice"))
        throw AttachError(
            QStringLiteral("The XML file \"%1\" is not a Cross Industry Invoice").arg(fileName));

    InvoiceXml invoice;
    const XmlElement *document = root->child(RsmNamespace, QStringLiteral("ExchangedDocument"));
    const XmlElement *id = document ? document->child(RamNamespace, QStringLiteral("ID")) : nullptr;
    if (id)
        invoice.invoiceNumber = id->text.trimmed();
    // Also throws when ram:ID is present but blank, because the text is trimmed before this check.
    if (invoice.invoiceNumber.isEmpty())
        throw AttachError(QStringLiteral("The XML file \"%1\" holds no invoice number "
                                         "(rsm:ExchangedDocument/ram:ID)")
                              .arg(fileName));
    invoice.grandTotal = grandTotal(*root);
    invoice.issueDate = issueDate(document);

    const XmlElement *context =
        root->child(RsmNamespace, QStringLiteral("ExchangedDocumentContext"));
    const XmlElement *guideline =
        context ? context->descendant(RamNamespace,
                                      {QStringLiteral("GuidelineSpecifiedDocumentContextParameter"),
                                       QStringLiteral("ID")})
                : nullptr;
    if (guideline)
        invoice.guideline = guideline->text.trimmed();
    // The first exact match returns at once. An unmatched identifier, including the empty one left
    // when the context or its ID is missing, falls through to the prefix test and then to the
    // error.
    for (const GuidelineProfile &p : Profiles) {
        if (invoice.guideline == QLatin1String(p.guideline)) {
            invoice.profile = p.profile;
            return invoice;
        }
    }
    if (isXRechnung(invoice.guideline)) {
        invoice.profile = {QStringLiteral("XRECHNUNG"), QStringLiteral("Alternative")};
        return invoice;
    }
    throw AttachError(
        QStringLiteral(
            "The XML file \"%1\" names the guideline \"%2\", which is no Factur-X profile")
            .arg(fileName, invoice.guideline));
}

bool textContainsNumber(const QString &text, const QString &number)
{
    return PrintedText(text).containsNumber(number);
}

} // namespace attach
