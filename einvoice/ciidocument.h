#pragma once

// The e-invoice document: a Cross Industry Invoice under the EN 16931
// guideline "urn:cen.eu:en16931:2017", as ZUGFeRD (Factur-X) and as
// XRechnung, built from the open invoice workbook.

#include "cellreading.h"

#include <excel/automation.h>

#include <QLocale>
#include <QString>

namespace einvoice
{

// What the writers read, borrowed from the caller; any pointer may be null.
struct InvoiceWorkbook {
    // The workbook; its "Invoice" sheet's shapes hold the seller's VAT
    // identifier.
    excel::Workbook *workbook = nullptr;
    // The "Invoice" sheet (cellmap.h, InvoiceCell).
    excel::Worksheet *invoiceSheet = nullptr;
    // The "MoreInvoicePositions" sheet, and how many position blocks it has;
    // blocks 1 to positions become the line items.
    excel::Worksheet *positionsSheet = nullptr;
    qint32 positions = 0;
};

// The ZUGFeRD document as one text, every line ended by CR LF, the last one
// included. Reads the sheets anew for each document - the "Invoice" sheet's
// cells in one call, the position blocks in one call per thousand - and
// writes nothing into the workbook.
// Numbers are read and written under the locale (cii/decimal.h); every element is
// written whatever its cell holds, and nothing is validated: an empty cell
// gives an empty element, an amount that is no number 0.00, a date cell
// without a dd.mm.yyyy date "No date found".
// A failure to find the seller's VAT identifier goes to reportFailure (see
// ReadVatIdFromShapes) and the document is built without it. Any other
// failure of the spreadsheet, and a cell that cannot be read as text, throws
// excel::Error; then nothing is returned.
QString BuildZugferdXml(const InvoiceWorkbook &invoice, const QLocale &locale,
                        const ReportFailure &reportFailure);

// The XRechnung document: the ZUGFeRD document with one more line, the
// buyer's Leitweg-ID as BuyerReference, the first child of the header trade
// agreement. Fails as BuildZugferdXml.
QString BuildXRechnungXml(const InvoiceWorkbook &invoice, const QLocale &locale,
                          const ReportFailure &reportFailure);

} // namespace einvoice
