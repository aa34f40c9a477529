#pragma once

// Reading the text of a PDF file with poppler, for tests that print.

#include <QString>

namespace testsupport
{

// The text of every page of the PDF file, pages joined by a form feed; the
// empty text when the file cannot be read as a PDF.
QString pdfText(const QString &path);

// The number of pages of the PDF file; 0 when it cannot be read as a PDF.
int pdfPageCount(const QString &path);

} // namespace testsupport
