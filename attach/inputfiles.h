#pragma once

// Reading the files the attach tool is given.

#include <QByteArray>
#include <QString>

#include <memory>

class QPDF;

namespace attach
{

// The whole file. Throws AttachError naming the file and the system's
// reason when it is missing, a folder, or cannot be read.
QByteArray readInputFile(const QString &fileName);

// Opens the bytes of a PDF with qpdf; the bytes must outlive the result.
// Warnings are kept in the document, not printed. Throws AttachError naming
// the file when the bytes are no PDF qpdf can open or the PDF is encrypted.
std::unique_ptr<QPDF> openPdf(const QByteArray &bytes, const QString &fileName);

} // namespace attach
