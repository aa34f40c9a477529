/*
 * Reads a Cross Industry Invoice from XML bytes by parsing them into an XmlElement tree and
 * following namespace-qualified child paths from the root. The root element, the invoice number
 * and a known Factur-X profile are required, and each missing one throws a HybridError naming the
 * file. The grand total and the issue date are read leniently: when they are absent they are left
 * empty or invalid, and nothing is thrown.
 */
#include "invoicexml.h"

#include "hybriderror.h"
#include "xmltree.h"

#include <cii/namespaces.h>

#include <QStringList>

namespace facturx
{

namespace
{

// Elements are matched by namespace URI and local name, so whatever prefix a document binds to
// these namespaces does not matter.
const QString RsmNamespace = QLatin1String(cii::Rsm.uri);
const QString RamNamespace = QLatin1String(cii::Ram.uri);
const QString UdtNamespace = QLatin1String(cii::Udt.uri);

// Follows rsm:SupplyChainTradeTransaction, then the ram: path to GrandTotalAmount. Any missing
// step gives an empty string rather than an error. The text is returned as written, trimmed, and
// is never parsed as a number.
QString grandTotal(const XmlElement &root)
{
    const XmlElement *transaction =
        root.child(RsmNamespace, QStringLiteral("SupplyChainTradeTransaction"));
    const XmlElement *total =
        transaction
            ? transaction->descendant(
                  RamNamespace, {QStringLiteral("ApplicableHeaderTradeSettlement"),
                                 QStringLiteral("SpecifiedTradeSettlementHeaderMonetarySummation"),
                                 QStringLiteral("GrandTotalAmount")})
            : nullptr;
    return total ? total->text.trimmed() : QString();
}

// Only format 102, yyyyMMdd, is read. For example, "20250115" gives 15 January 2025. A value like
// "2025-01-15", a different format attribute or a missing element gives an invalid QDate.
QDate issueDate(const XmlElement *document)
{
    const XmlElement *issued =
        document ? document->child(RamNamespace, QStringLiteral("IssueDateTime")) : nullptr;
    const XmlElement *date =
        issued ? issued->child(UdtNamespace, QStringLiteral("DateTimeString")) : nullptr;
    // The format attribute is looked up with no namespace.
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
        throw HybridError(
            QStringLiteral("The XML file \"%1\" is not well-formed: %2").arg(fileName, reason));
    // Both the namespace and the local name must match, so a CrossIndustryInvoice root in another
    // namespace is refused.
    if (root->namespaceUri != RsmNamespace || root->name != QStringLiteral("CrossIndustryInvoice"))
        throw HybridError(
            QStringLiteral("The XML file \"%1\" is not a Cross Industry Invoice").arg(fileName));

    InvoiceXml invoice;
    const XmlElement *document = root->child(RsmNamespace, QStringLiteral("ExchangedDocument"));
    // The number is trimmed before the emptiness test. An ID holding only whitespace therefore
    // counts as missing and throws.
    const XmlElement *id = document ? document->child(RamNamespace, QStringLiteral("ID")) : nullptr;
    if (id)
        invoice.invoiceNumber = id->text.trimmed();
    if (invoice.invoiceNumber.isEmpty())
        throw HybridError(QStringLiteral("The XML file \"%1\" holds no invoice number "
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
    // A missing guideline element leaves guideline empty before this lookup; the profile decides
    // whether the document is accepted.
    invoice.profile = cii::profileOf(invoice.guideline);
    if (!invoice.profile)
        throw HybridError(
            QStringLiteral(
                "The XML file \"%1\" names the guideline \"%2\", which is no Factur-X profile")
                .arg(fileName, invoice.guideline));
    return invoice;
}

} // namespace facturx
