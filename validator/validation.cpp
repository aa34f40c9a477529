/*
 * Validates one invoice, given as bytes or as a file. validateDocument parses the XML, decides
 * whether XRechnung rules apply, runs the structure check and then, only on a sound structure, the
 * business rules, and adds cell hints for this tool's own documents. validateFile first looks at
 * the file's start to pick its size bound, reads it, and passes the bytes to validateBytes. That
 * function sends a PDF to the hybrid check and anything else to validateDocument. The read and
 * check errors that validateFile catches become a NotValidated reason.
 */
#include "validation.h"

#include "cellhints.h"
#include "ciixml.h"
#include "rules.h"
#include "structure.h"

#include <base/boundedfile.h>
#include <base/descriptor.h>
#include <cii/guideline.h>
#include <cii/inputbounds.h>

#include <QFile>

#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>

namespace validator
{

Validation validateDocument(const QByteArray &xml, const ValidationOptions &options)
{
    Validation result;
    QString error;
    const std::unique_ptr<CiiXml> document = CiiXml::parse(xml, &error, options.xpathOperations);
    if (!document) {
        result.findings.append({StructureRule,
                                Severity::Fatal,
                                QStringLiteral("/"),
                                QStringLiteral("The XML reader refuses the file: ") + error,
                                {},
                                {}});
        return result;
    }
    // XRechnung rules apply when the options force them or when the guideline ID names XRechnung.
    result.xrechnung =
        options.xrechnung || cii::namesXRechnung(document->value(
                                 nullptr, "/rsm:CrossIndustryInvoice/rsm:ExchangedDocumentContext/"
                                          "ram:GuidelineSpecifiedDocumentContextParameter/ram:ID"));
    checkStructure(*document, result.findings);
    // Business rules run only when the structure check found nothing, because they rely on a sound
    // structure.
    if (result.findings.isEmpty())
        checkRules(*document, result.xrechnung, result.findings);
    // Cell hints only fit documents naming this business process, which only this tool's writer
    // produces.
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

// sizeof includes the terminating null, hence the "- 1" below: five bytes are compared.
const char PdfStart[] = "%PDF-";

// Whether the file is a regular file that starts as a PDF does. Opens it
// without waiting for a writer and reads nothing from anything else; false
// when it cannot be opened (readRegularFile then says why).
bool startsAsPdf(const QString &path)
{
    const base::Descriptor file(
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    struct stat status;
    char head[sizeof PdfStart - 1];
    // A failed open, a non-regular file or a short read gives false, so the file is read with the
    // XML bound.
    return file.get() >= 0 && ::fstat(file.get(), &status) == 0 && S_ISREG(status.st_mode) &&
           ::read(file.get(), head, sizeof head) == ssize_t(sizeof head) &&
           std::memcmp(head, PdfStart, sizeof head) == 0;
}

// The file's bytes validated as an XML file or a hybrid PDF; throws what
// validateDocument throws.
Validation validateBytes(const QByteArray &bytes, const QString &path,
                         const ValidationOptions &options)
{
    // A file that changed from a PDF to a larger XML file since startsAsPdf
    // looked is refused by the XML reader.
    if (!bytes.startsWith(PdfStart))
        return validateDocument(bytes, options);
    if (!options.checkHybrid)
        throw CheckError(QStringLiteral("There is no hybrid check for a PDF."));
    // When the PDF carries no readable XML, result stays default-constructed and holds only the
    // hybrid faults.
    const HybridResult hybrid = options.checkHybrid(bytes, path);
    Validation result;
    if (!hybrid.xml.isEmpty()) {
        ValidationOptions embedded = options;
        // The embedded document follows xrechnungForPdf instead of the XML-file option.
        embedded.xrechnung = options.xrechnungForPdf;
        result = validateDocument(hybrid.xml, embedded);
    }
    QList<Finding> faults;
    for (const QString &fault : hybrid.faults)
        faults.append({HybridRule, Severity::Fatal, QStringLiteral("/"), fault, {}, {}});
    // Hybrid faults come before the embedded document's findings.
    result.findings = faults + result.findings;
    return result;
}

} // namespace

std::optional<Validation> validateFile(const QString &path, const ValidationOptions &options,
                                       NotValidated *failure)
{
    try {
        // startsAsPdf opens the file on its own; readRegularFile then opens it again and applies
        // the chosen bound.
        return validateBytes(
            base::readRegularFile(path, startsAsPdf(path) ? cii::MaxPdfBytes : cii::MaxXmlBytes),
            path, options);
    } catch (const base::FileError &error) {
        *failure = {NotValidated::Kind::Unreadable, error.reason()};
    } catch (const CheckError &error) {
        *failure = {NotValidated::Kind::Unchecked, error.message()};
    } catch (const std::bad_alloc &) {
        *failure = {NotValidated::Kind::Unchecked, QStringLiteral("There is not enough memory.")};
    }
    // Reached only after one of the caught exceptions has filled failure.
    return std::nullopt;
}

} // namespace validator
