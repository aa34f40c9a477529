#pragma once

// Converting a PDF to PDF/A-3b with Ghostscript, run as a program of its own.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace attach
{

// The sRGB colour profile of Debian's icc-profiles-free, the output intent
// of every hybrid.
inline const QString SrgbProfileFile = QStringLiteral("/usr/share/color/icc/sRGB.icc");

// Ghostscript's answer to the PDF: PDF/A-3 with every font embedded and
// colours converted to RGB; the output intent and the metadata are left to
// the caller. Runs "gs" from the PATH with a list of arguments (no shell)
// and waits at most two minutes. Throws AttachError when Ghostscript is
// missing, fails or gives nothing.
// The bytes are handed to Ghostscript in a temporary file; pdfFile only
// names them in errors.
QByteArray convertToPdfA(const QByteArray &pdf, const QString &pdfFile);

// Throws AttachError when the converted pages' text (pageTexts,
// contenttext.h) is not the printed pages' text, naming pdfFile, the page
// and its first line that differs in both, or the two page counts.
void requireTextKept(const QStringList &printed, const QStringList &converted,
                     const QString &pdfFile);

} // namespace attach
