#pragma once

// Making a hybrid invoice: a printed PDF and its Cross Industry Invoice XML
// become one PDF/A-3b that carries the XML as "factur-x.xml" (ZUGFeRD /
// Factur-X).

#include "attacherror.h"

#include <QDateTime>
#include <QString>

namespace attach
{

// Makes outFile from the PDF and the XML and returns the invoice number.
//
// The PDF is converted to PDF/A-3b by Ghostscript (every font embedded, the
// sRGB output intent of SrgbProfileFile); the XML is embedded byte for byte
// as "factur-x.xml" (text/xml, the XML file's creation and modification
// times, its size and checksum), listed in the catalog's /AF array with the
// relationship its profile asks for and in the embedded-files name tree; the
// XMP metadata name PDF/A-3b and the Factur-X properties, and repeat the
// document information, whose creation time is the printed PDF's (no later
// than now) and whose modification time is now.
//
// The result must pass checkHybridBytes against the XML before it is
// written. It is written to a new file beside outFile and renamed over it,
// so a reader sees either the old file or the whole new one, and a link at
// outFile is replaced, never followed.
//
// Throws AttachError and writes nothing when: outFile names one of the
// inputs; a file is missing, no regular file, too large (cii::MaxPdfBytes,
// cii::MaxXmlBytes) or cannot be read; the PDF is not one, is encrypted or
// already carries an invoice document; the XML is not well-formed,
// not a Cross Industry Invoice, has no invoice number or no Factur-X
// profile; the PDF's text does not hold the invoice number; Ghostscript
// fails; the result fails its check; outFile cannot be written.
QString makeHybrid(const QString &pdfFile, const QString &xmlFile, const QString &outFile,
                   const QDateTime &now);

} // namespace attach
