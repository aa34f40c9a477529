#pragma once

// The text a PDF's pages draw, read from their content streams with qpdf
// (no renderer, no font program), and finding an invoice number in it.

#include <QString>
#include <QStringList>

class QPDF;

namespace facturx
{

// How much the reading may do in one PDF, far above any invoice: the content
// it parses (page contents, each form XObject again wherever it is drawn,
// and the fonts' character maps) and the operators and characters it handles.
// Beyond either bound it stops and gives the text read so far.
inline constexpr qint64 MaxContentBytes = 64 * 1024 * 1024;
inline constexpr qint64 MaxContentSteps = 1'000'000;

// The text each page draws, in the order of the pages and, within a page,
// in the order the characters are drawn. A character is the font's ToUnicode
// map's text for its code, else its encoding's (the standard encodings and
// the glyph names of Latin text), else U+FFFD. A character placed on another
// line than the one before (its baseline off by more than half the font
// size) starts a new line; one placed more than a tenth of the font size
// after the end of the one before, or more than a fifth of it back, starts a
// new word, with a blank between them. Form XObjects are read where they are
// drawn, at most 12 deep and none within itself. A page, form or map that
// cannot be parsed gives what was read of it before the fault. Never throws
// but std::bad_alloc.
QStringList pageTexts(QPDF &pdf);

// Whether number occurs in text as a word of its own: the characters on
// either side of it are no letters or digits where the number's own first
// and last characters are. Runs of white space in the text and in the
// number count as one blank. An empty number occurs nowhere.
bool containsNumber(const QString &text, const QString &number);

} // namespace facturx
