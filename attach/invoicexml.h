#pragma once

// What the attach tool reads of a Cross Industry Invoice document: its
// invoice number, the Factur-X profile its guideline names, and the grand
// total and issue date a printout of it shows.

#include <QByteArray>
#include <QDate>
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
    // BT-112, ram:SpecifiedTradeSettlementHeaderMonetarySummation/
    // ram:GrandTotalAmount as the document writes it ("3829.18"), trimmed;
    // empty when missing.
    QString grandTotal;
    // BT-2, rsm:ExchangedDocument/ram:IssueDateTime/udt:DateTimeString of
    // format 102 ("20250115"); invalid when missing, of another format or
    // no date.
    QDate issueDate;
};

// Reads the document. Throws AttachError, naming fileName, when the bytes
// are not a well-formed XML document, not a Cross Industry Invoice, hold no
// invoice number, or name a guideline that is no Factur-X profile
// (MINIMUM, BASIC WL, BASIC, EN 16931, EXTENDED, XRECHNUNG). A missing or
// unreadable grand total or issue date is no error: the fields stay empty.
InvoiceXml readInvoiceXml(const QByteArray &bytes, const QString &fileName);

// Whether number occurs in text as a word of its own: the characters on
// either side of it are no letters or digits where the number's own first
// and last characters are. Runs of white space in the text count as one
// blank. An empty number occurs nowhere.
bool textContainsNumber(const QString &text, const QString &number);

} // namespace attach
