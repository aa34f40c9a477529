#pragma once

// Reading the files a hybrid invoice is made from or checked in: a PDF, an
// invoice XML file.

#include <cii/inputbounds.h>

#include <QByteArray>
#include <QString>

#include <memory>

class QPDF;

namespace facturx
{

// The whole file. Throws HybridError naming the file and the reason when it
// is missing, a folder, no regular file (a FIFO or a device is refused
// without reading from it), larger than maxBytes, or cannot be read.
QByteArray readInputFile(const QString &fileName, qint64 maxBytes = cii::MaxPdfBytes);

// An invoice XML file, bounded as the XML reader bounds a document.
QByteArray readXmlFile(const QString &fileName);

// Opens the bytes of a PDF with qpdf; the bytes must outlive the result.
// Warnings are kept in the document, not printed. Throws HybridError naming
// the file when the bytes are no PDF qpdf can open or the PDF is encrypted.
std::unique_ptr<QPDF> openPdf(const QByteArray &bytes, const QString &fileName);

} // namespace facturx
