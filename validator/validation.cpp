#include "validation.h"

#include "cellhints.h"
#include "ciixml.h"
#include "rules.h"
#include "structure.h"

#include <QFile>

namespace validator
{

Validation validateDocument(const QByteArray &xml, const ValidationOptions &options)
{
    Validation result;
    QString error;
    const std::unique_ptr<CiiXml> document = CiiXml::parse(xml, &error);
    if (!document) {
        result.findings.append({QStringLiteral("CII-D16B"),
                                Severity::Fatal,
                                QStringLiteral("/"),
                                QStringLiteral("The file is not well-formed XML: ") + error,
                                {},
                                {}});
        return result;
    }
    result.xrechnung = options.xrechnung || namesXRechnung(*document);
    checkStructure(document->root(), result.findings);
    if (result.findings.isEmpty())
        checkRules(*document, result.xrechnung, result.findings);
    if (document->value(nullptr, "/rsm:CrossIndustryInvoice/rsm:ExchangedDocumentContext/"
                                 "ram:BusinessProcessSpecifiedDocumentContextParameter/ram:ID") ==
        u"urn:cen.eu:en16931:business_process")
        addCellHints(result.findings);
    return result;
}

std::optional<Validation> validateFile(const QString &path, const ValidationOptions &options,
                                       QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    if (bytes.startsWith("%PDF-")) {
        if (error)
            *error = QStringLiteral("hybrid PDF invoices cannot be read by this build");
        return std::nullopt;
    }
    return validateDocument(bytes, options);
}

} // namespace validator
