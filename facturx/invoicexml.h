#pragma once

// What a hybrid invoice's tools read of a Cross Industry Invoice document:
// its invoice number, the Factur-X profile its guideline names, and the
// grand total and issue date a printout of it shows.

#include <cii/guideline.h>

#include <QByteArray>
#include <QDate>
#include <QString>

namespace facturx
{

struct InvoiceXml {
    QString invoiceNumber; // rsm:ExchangedDocument/ram:ID, trimmed
    QString guideline;     // the guideline's identifier
    // The profile the guideline names (cii::profileOf); never null in a
    // document readInvoiceXml returns.
    const cii::GuidelineProfile *profile = nullptr;
    // BT-112, ram:SpecifiedTradeSettlementHeaderMonetarySummation/
    // ram:GrandTotalAmount as the document writes it ("3829.18"), trimmed;
    // empty when missing.
    QString grandTotal;
    // BT-2, rsm:ExchangedDocument/ram:IssueDateTime/udt:DateTimeString of
    // format 102 ("20250115"); invalid when missing, of another format or
    // no date.
    QDate issueDate;
};

// Reads the document. Throws HybridError, naming fileName, when the bytes
// are not a well-formed XML document, not a Cross Industry Invoice, hold no
// invoice number, or name a guideline that is no Factur-X profile
// (cii::GuidelineProfiles: MINIMUM, BASIC WL, BASIC, EN 16931, EXTENDED,
// XRECHNUNG). A missing or
// unreadable grand total or issue date is no error: the fields stay empty.
InvoiceXml readInvoiceXml(const QByteArray &bytes, const QString &fileName);

} // namespace facturx
