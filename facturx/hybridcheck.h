#pragma once

// Checking a hybrid invoice, a PDF/A-3 that carries its Cross Industry
// Invoice XML as the embedded file "factur-x.xml" (ZUGFeRD / Factur-X), and
// taking that XML back out.
//
// Both functions read the whole file into memory (a regular file of at most
// cii::MaxPdfBytes), keep no state and may be called from any thread. Neither
// changes the file.

#include "hybriderror.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace facturx
{

// The name under which a hybrid carries its XML.
inline const QString EmbeddedXmlName = QStringLiteral("factur-x.xml");

struct HybridReport {
    // One sentence per check the file fails, in the order of the checks
    // below; empty when the file is a sound hybrid.
    QStringList faults;
    // What the check could not look at and says so without failing (no
    // XML file to compare the embedded one with).
    QStringList notes;
    // The embedded XML and its invoice number; empty when they could not
    // be read.
    QByteArray xml;
    QString invoiceNumber;

    bool isSound() const { return faults.isEmpty(); }
};

// Checks that the file is a sound hybrid invoice. There is no PDF/A
// validator behind this; it checks, in this order:
//  - the file can be read and is a PDF that is not encrypted;
//  - qpdf's own check is clean (structure, every stream decodes, within
//    MaxDecodedBytes in all, every page's content parses, no warnings);
//  - the content as PDF/A-3b asks (contentFaults, pdfacontent.h): no
//    JavaScript, no forbidden action, every font embedded, no forbidden
//    filter, colour or annotation; no LZW-compressed stream; and every
//    annotation but a Popup marked for printing;
//  - an output intent GTS_PDFA1 whose ICC profile decodes, gives its own
//    length in its header, has the stream's number of components and is
//    an output device's or a display's profile;
//  - the embedded file "factur-x.xml" (or "xrechnung.xml") in the
//    embedded-files name tree, its Filespec dictionary with /F and /UF,
//    listed in the catalog's /AF array with the /AFRelationship its
//    profile asks for (/Alternative for EN 16931, BASIC, EXTENDED and
//    XRECHNUNG, /Data for MINIMUM and BASIC WL), the stream's /Subtype
//    text/xml, its /CreationDate and /ModDate, and its /Size equal to its
//    length, decoded within cii::MaxXmlBytes;
//  - no further embedded file that is an invoice document (a Cross
//    Industry Invoice, a UBL Invoice or CreditNote), wherever it is
//    attached: a receiver might read that one instead; each further one
//    listed in an /AF array, with an /AFRelationship and a MIME type;
//  - the XML well-formed, a Cross Industry Invoice with an invoice number
//    and a Factur-X profile;
//  - XMP metadata with pdfaid:part 3 and a conformance level, the Factur-X
//    extension schema declaring the fx namespace and its properties, the
//    properties fx:DocumentType INVOICE, fx:DocumentFileName (the embedded
//    name), fx:Version 1.0 and fx:ConformanceLevel (the XML's profile), no
//    property undeclared (undeclaredProperties, xmp.h), and
//    every entry of the document information repeated in it with the same
//    text or time;
//  - the invoice number in the text of the pages (pageTexts, contenttext.h),
//    read only when the streams decode within the bound;
//  - the embedded XML byte for byte the file xmlFile. With xmlFile empty
//    the comparison is left out with a note: nothing is read but the PDF
//    and the XML file named.
// A file that cannot be read or opened gives one fault and no further
// check; a damaged object met on the way is a fault of the check that met
// it. Never throws.
HybridReport checkHybrid(const QString &pdfFile, const QString &xmlFile = QString());

// The same check on the bytes of a PDF (named fileName in the faults),
// comparing the embedded XML with expectedXml unless that is null.
HybridReport checkHybridBytes(const QByteArray &pdf, const QString &fileName,
                              const QByteArray &expectedXml);

// The bytes of the embedded invoice XML ("factur-x.xml", else
// "xrechnung.xml"), exactly as embedded. Throws HybridError naming the file
// when it cannot be read, is no PDF, is encrypted, carries no such file, or
// the file decodes to more than cii::MaxXmlBytes.
QByteArray extractInvoiceXml(const QString &pdfFile);

} // namespace facturx
