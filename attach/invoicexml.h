#pragma once

// What the attach tool reads of a Cross Industry Invoice document: its
// invoice number and the Factur-X profile its guideline names.

#include <QByteArray>
#include <QString>

namespace attach
{

// A Factur-X / ZUGFeRD profile: the conformance level the XMP metadata
// names and the relationship of the embedded file to the document.
struct FacturXProfile {
    QString conformanceLevel; // "EN 16931", "BASIC", ...
    QString relationship;     // "Alternative" or "Data"

    bool operator==(const FacturXProfile &) const = default;
};

struct InvoiceXml {
    QString invoiceNumber; // rsm:ExchangedDocument/ram:ID, trimmed
    QString guideline;     // the guideline's identifier
    FacturXProfile profile;
};

// Reads the document. Throws AttachError, naming fileName, when the bytes
// are not a well-formed XML document, not a Cross Industry Invoice, hold no
// invoice number, or name a guideline that is no Factur-X profile
// (MINIMUM, BASIC WL, BASIC, EN 16931, EXTENDED, XRECHNUNG).
InvoiceXml readInvoiceXml(const QByteArray &bytes, const QString &fileName);

// Whether number occurs in text as a word of its own: the characters on
// either side of it are no letters or digits where the number's own first
// and last characters are. Runs of white space in the text count as one
// blank. An empty number occurs nowhere.
bool textContainsNumber(const QString &text, const QString &number);

} // namespace attach
