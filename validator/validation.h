#pragma once

// Validating one e-invoice document: structure, EN 16931 and, when asked or
// named by the document, XRechnung.

#include "ciixml.h"
#include "finding.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace validator
{

// What the hybrid check (facturx::checkHybridBytes) says of a PDF: one
// sentence per fault, and the invoice XML the PDF carries, empty when it
// carries none that could be read.
struct HybridResult {
    QStringList faults;
    QByteArray xml;
};

// Checks the bytes of a PDF, named fileName in the faults, as a hybrid
// invoice. Throws CheckError when the check itself cannot run or fails.
using HybridCheck = std::function<HybridResult(const QByteArray &pdf, const QString &fileName)>;

struct ValidationOptions {
    // Apply the XRechnung rules to an XML file even when its document does
    // not name XRechnung in its guideline identifier (BT-24).
    bool xrechnung = false;
    // The same for the document embedded in a hybrid PDF.
    bool xrechnungForPdf = false;
    // The steps each XPath evaluation may take (CiiXml::parse).
    unsigned long xpathOperations = MaxXPathOperations;
    // The check of a PDF; without it a PDF cannot be checked.
    HybridCheck checkHybrid = {};
};

// Validates a Cross Industry Invoice document given as its bytes. Bytes
// that cii::readXml refuses (not well-formed, a DOCTYPE, nested deeper or
// larger than its bounds) give one fatal StructureRule finding (structure.h)
// with the reader's reason ("The XML reader refuses the file: ..."). When the
// structure check finds faults, only those are reported: the business rules
// assume a sound structure. Findings on elements this tool's document writer
// fills from the workbook carry the cell to fix when the document is one of
// this tool's (it names the business process
// "urn:cen.eu:en16931:business_process", as only this tool writes it).
// Throws CheckError when the checking itself fails and std::bad_alloc when
// memory runs out: a document is never called valid on a check left out.
Validation validateDocument(const QByteArray &xml, const ValidationOptions &options);

// The identifier of the findings on a hybrid PDF itself.
inline const QString HybridRule = QStringLiteral("FACTUR-X");

// Why a file has no validation.
struct NotValidated {
    enum class Kind {
        // Missing, no regular file (a folder, FIFO, device or socket), too
        // large, or the system refuses to read it.
        Unreadable,
        // The checking itself failed (CheckError, memory).
        Unchecked,
    };
    Kind kind = Kind::Unreadable;
    QString reason;

    // "cannot be read: <reason>" or "cannot be checked: <reason>".
    QString text() const;
};

// The e-invoice file: a Cross Industry Invoice XML file, or a PDF (a file
// that starts with "%PDF-"), read only when it is a regular file within its
// bound (base::readRegularFile): cii::MaxPdfBytes for a PDF,
// cii::MaxXmlBytes for anything else. A FIFO, a device or a file beyond its
// bound is refused without blocking and without being read. A PDF is checked
// as a hybrid invoice by options.checkHybrid (the attach tool's check, see
// hybridprocess.h), each fault a fatal HybridRule finding, and the XML it carries is validated
// like a file of its own; the embedded XML is not compared with any other
// file. nullopt when the file cannot be read or the checking fails; then
// failure says why. Throws nothing else.
std::optional<Validation> validateFile(const QString &path, const ValidationOptions &options,
                                       NotValidated *failure);

} // namespace validator
