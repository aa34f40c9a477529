#include "validation.h"

#include "cellhints.h"
#include "ciixml.h"
#include "rules.h"
#include "structure.h"

#include <hybridcheck.h>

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
    if (!bytes.startsWith("%PDF-"))
        return validateDocument(bytes, options);

    const attach::HybridReport hybrid = attach::checkHybridBytes(bytes, path, QByteArray());
    Validation result;
    if (!hybrid.xml.isEmpty()) {
        ValidationOptions embedded;
        embedded.xrechnung = options.xrechnungForPdf;
        result = validateDocument(hybrid.xml, embedded);
    }
    QList<Finding> faults;
    for (const QString &fault : hybrid.faults)
        faults.append({HybridRule, Severity::Fatal, QStringLiteral("/"), fault, {}, {}});
    result.findings = faults + result.findings;
    return result;
}

} // namespace validator
