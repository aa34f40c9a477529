#include "invoicexml.h"

#include "attacherror.h"
#include "xmltree.h"

#include <QStringList>

namespace attach
{

namespace
{

const QString RsmNamespace =
    QStringLiteral("urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100");
const QString RamNamespace = QStringLiteral(
    "urn:un:unece:uncefact:data:standard:ReusableAggregateBusinessInformationEntity:100");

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

bool isXRechnung(const QString &guideline)
{
    return guideline.startsWith(
        QStringLiteral("urn:cen.eu:en16931:2017#compliant#urn:xeinkauf.de:kosit:xrechnung_"));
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
    if (invoice.invoiceNumber.isEmpty())
        throw AttachError(QStringLiteral("The XML file \"%1\" holds no invoice number "
                                         "(rsm:ExchangedDocument/ram:ID)")
                              .arg(fileName));

    const XmlElement *context =
        root->child(RsmNamespace, QStringLiteral("ExchangedDocumentContext"));
    const XmlElement *guideline =
        context ? context->descendant(RamNamespace,
                                      {QStringLiteral("GuidelineSpecifiedDocumentContextParameter"),
                                       QStringLiteral("ID")})
                : nullptr;
    if (guideline)
        invoice.guideline = guideline->text.trimmed();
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
    if (number.isEmpty())
        return false;
    const QString simplified = text.simplified();
    const QString wanted = number.simplified();
    const bool wordStart = wanted.front().isLetterOrNumber();
    const bool wordEnd = wanted.back().isLetterOrNumber();
    for (qsizetype at = simplified.indexOf(wanted); at >= 0;
         at = simplified.indexOf(wanted, at + 1)) {
        const qsizetype after = at + wanted.size();
        const bool startOk = !wordStart || at == 0 || !simplified.at(at - 1).isLetterOrNumber();
        const bool endOk =
            !wordEnd || after == simplified.size() || !simplified.at(after).isLetterOrNumber();
        if (startOk && endOk)
            return true;
    }
    return false;
}

} // namespace attach
