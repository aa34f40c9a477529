#pragma once

// Validating one e-invoice document: structure, EN 16931 and, when asked or
// named by the document, XRechnung.

#include "finding.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace validator
{

struct ValidationOptions {
    // Apply the XRechnung rules to an XML file even when its document does
    // not name XRechnung in its guideline identifier (BT-24).
    bool xrechnung = false;
    // The same for the document embedded in a hybrid PDF.
    bool xrechnungForPdf = false;
};

// Validates a Cross Industry Invoice document given as its bytes. Bytes
// that are not well-formed XML give one fatal "CII-D16B" finding. When the
// structure check finds faults, only those are reported: the business rules
// assume a sound structure. Findings on elements this tool's document writer
// fills from the workbook carry the cell to fix when the document is one of
// this tool's (it names the business process
// "urn:cen.eu:en16931:business_process", as only this tool writes it).
Validation validateDocument(const QByteArray &xml, const ValidationOptions &options);

// The identifier of the findings on a hybrid PDF itself.
inline const QString HybridRule = QStringLiteral("FACTUR-X");

// The e-invoice file: a Cross Industry Invoice XML file, or a PDF (a file
// that starts with "%PDF-"). A PDF is checked as a hybrid invoice by the
// attach tool's check, each fault a fatal HybridRule finding, and the XML
// it carries is validated like a file of its own; the embedded XML is not
// compared with any other file. nullopt when the file cannot be read; then
// error says why.
std::optional<Validation> validateFile(const QString &path, const ValidationOptions &options,
                                       QString *error);

} // namespace validator
