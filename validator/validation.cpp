#include "validation.h"

#include "cellhints.h"
#include "ciixml.h"
#include "rules.h"
#include "structure.h"

#include <hybridcheck.h>

#include <boundedfile.h>

#include <algorithm>

namespace validator
{

Validation validateDocument(const QByteArray &xml, const ValidationOptions &options)
{
    Validation result;
    QString error;
    const std::unique_ptr<CiiXml> document = CiiXml::parse(xml, &error, options.xpathOperations);
    if (!document) {
        result.findings.append({QStringLiteral("CII-D16B"),
                                Severity::Fatal,
                                QStringLiteral("/"),
                                QStringLiteral("The XML reader refuses the file: ") + error,
                                {},
                                {}});
        return result;
    }
    result.xrechnung = options.xrechnung || namesXRechnung(*document);
    checkStructure(*document, result.findings);
    if (result.findings.isEmpty())
        checkRules(*document, result.xrechnung, result.findings);
    if (document->value(nullptr, "/rsm:CrossIndustryInvoice/rsm:ExchangedDocumentContext/"
                                 "ram:BusinessProcessSpecifiedDocumentContextParameter/ram:ID") ==
        u"urn:cen.eu:en16931:business_process")
        addCellHints(result.findings);
    return result;
}

QString NotValidated::text() const
{
    return (kind == Kind::Unreadable ? QStringLiteral("cannot be read: ")
                                     : QStringLiteral("cannot be checked: ")) +
           reason;
}

namespace
{

// The file's bytes validated as an XML file or a hybrid PDF. Throws
// FileError for an XML file beyond its bound, and what validateDocument
// throws.
Validation validateBytes(const QByteArray &bytes, const QString &path,
                         const ValidationOptions &options)
{
    if (!bytes.startsWith("%PDF-")) {
        if (bytes.size() > cii::MaxXmlBytes) {
            const QString reason =
                QStringLiteral("It is larger than %1, the most an invoice XML file may have.")
                    .arg(base::sizeText(cii::MaxXmlBytes));
            throw base::FileError(QStringLiteral("Cannot read file \"%1\". %2").arg(path, reason),
                                  reason);
        }
        return validateDocument(bytes, options);
    }
    const attach::HybridReport hybrid = attach::checkHybridBytes(bytes, path, QByteArray());
    Validation result;
    if (!hybrid.xml.isEmpty()) {
        ValidationOptions embedded = options;
        embedded.xrechnung = options.xrechnungForPdf;
        result = validateDocument(hybrid.xml, embedded);
    }
    QList<Finding> faults;
    for (const QString &fault : hybrid.faults)
        faults.append({HybridRule, Severity::Fatal, QStringLiteral("/"), fault, {}, {}});
    result.findings = faults + result.findings;
    return result;
}

} // namespace

std::optional<Validation> validateFile(const QString &path, const ValidationOptions &options,
                                       NotValidated *failure)
{
    try {
        return validateBytes(base::readRegularFile(path, std::max(MaxPdfBytes, cii::MaxXmlBytes)),
                             path, options);
    } catch (const base::FileError &error) {
        *failure = {NotValidated::Kind::Unreadable, error.reason()};
    } catch (const CheckError &error) {
        *failure = {NotValidated::Kind::Unchecked, error.message()};
    } catch (const std::bad_alloc &) {
        *failure = {NotValidated::Kind::Unchecked, QStringLiteral("There is not enough memory.")};
    }
    return std::nullopt;
}

} // namespace validator
