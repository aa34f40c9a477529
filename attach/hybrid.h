#pragma once

// Making a hybrid invoice: a printed PDF and its Cross Industry Invoice XML
// become one PDF/A-3b that carries the XML as "factur-x.xml" (ZUGFeRD /
// Factur-X).

#include "attacherror.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace attach
{

struct HybridMade {
    QString invoiceNumber;
    // Why the printed PDF was converted by Ghostscript (contentFaults,
    // pdfacontent.h); empty when its pages were kept as printed.
    QStringList convertedFor;
};

// "its pages kept as printed", or "converted by Ghostscript: <why>", for
// the log and the user.
QString madeHow(const HybridMade &made);

// Makes outFile from the PDF and the XML.
//
// A printed PDF whose content may stay in a PDF/A-3b (contentFaults,
// pdfacontent.h: what LibreOffice prints through cups-pdf) is kept as it
// is: its pages, text, links, embedded files and document information.
// Any other is converted to PDF/A-3b by Ghostscript (convertToPdfA), which
// renders the pages again; the printed title, author, subject, keywords,
// creator and creation time are carried over, and the pages' text
// (pageTexts, contenttext.h) must be the printed text, page for page.
//
// Then qpdf adds what PDF/A-3 asks for: the sRGB output intent of
// SrgbProfileFile; the print flag on every annotation but a Popup; the XML
// embedded byte for byte as "factur-x.xml" (text/xml, the XML file's
// creation and modification times, its size and checksum), in the
// embedded-files name tree and in the catalog's /AF array with the
// relationship its profile asks for, beside every file the PDF already
// carries, each listed there with its own relationship (Unspecified where
// it has none) and a MIME type (application/octet-stream where it has
// none); XMP metadata that name PDF/A-3b and the Factur-X properties and
// repeat the document information, whose creation time is the printed
// PDF's (no later than now; its text as printed) and whose modification
// time is now; an /ID (and no /DocChecksum of the printed file).
//
// The result must pass checkHybridBytes against the XML before it is
// written. It is written to a new file beside outFile and renamed over it,
// so a reader sees either the old file or the whole new one, and a link at
// outFile is replaced, never followed.
//
// Throws AttachError and writes nothing when: outFile names one of the
// inputs; a file is missing, no regular file, too large (cii::MaxPdfBytes,
// cii::MaxXmlBytes) or cannot be read; the PDF is not one, is encrypted,
// decodes to more than facturx::MaxDecodedBytes, already carries an
// invoice document or carries a file that cannot be listed in /AF; the XML
// is not well-formed, not a Cross Industry Invoice, has no invoice number
// or no Factur-X profile; the PDF's text does not hold the invoice number;
// Ghostscript fails or changes the text; the result fails its check;
// outFile cannot be written.
HybridMade makeHybrid(const QString &pdfFile, const QString &xmlFile, const QString &outFile,
                      const QDateTime &now);

} // namespace attach
