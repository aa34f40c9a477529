#pragma once

// What PDF/A-3b asks of a PDF's own content, whatever the file carries: the
// faults a join cannot mend without rendering the pages again, and those it
// mends (the compression, the annotations' flags).

#include <QStringList>

#include <functional>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

namespace facturx
{

// Calls visit for every dictionary of the file: the trailer, every indirect
// object (a stream's dictionary) and the direct dictionaries inside them.
void forEachDictionary(QPDF &pdf, const std::function<void(QPDFObjectHandle)> &visit);

// Calls visit for every annotation dictionary of every page, with the
// page's number (from 1).
void forEachAnnotation(QPDF &pdf, const std::function<void(QPDFObjectHandle, int)> &visit);

// The annotation flags PDF/A asks for: Print set; Invisible, Hidden, NoView
// and ToggleNoView clear (a Popup annotation is free of both).
inline constexpr int PrintFlag = 4;
inline constexpr int ConcealingFlags = 1 | 2 | 32 | 256;

// One sentence per kind of fault in the content, each kind once, in a fixed
// order; empty when the content may stay as it is in a PDF/A-3b with an
// RGB output intent:
//  - JavaScript; an action PDF/A forbids (Launch, SubmitForm, ImportData,
//    ResetForm, Sound, Movie, Hide, SetOCGState, Rendition, Trans,
//    GoTo3DView), a named action other than NextPage, PrevPage, FirstPage
//    and LastPage, additional actions (/AA) of the catalog, a page or a
//    form field's widget;
//  - a font that is not embedded (Type 3 fonts are by nature);
//  - an LZW-compressed inline image, a stream whose data lie in
//    an outside file, a PostScript or reference XObject, OPI, image
//    alternates, interpolated images, transfer functions;
//  - DeviceCMYK colours, where the output intent's profile is not CMYK;
//  - an annotation of a kind PDF/A forbids (3D, Sound, Screen, Movie) or
//    one that is concealed (ConcealingFlags).
// The content of every page, form and pattern is read once (the caller
// bounds how much its streams decode to, decodesWithin), at most
// MaxContentSteps operators and operands in all: beyond that the rest is
// left unread, which is a fault of its own. A content stream that does not
// parse counts with what was read of it. Throws what qpdf throws on a
// damaged object.
QStringList contentFaults(QPDF &pdf);

// One sentence when a stream is LZW-compressed, which qpdf mends by
// writing it deflated.
QStringList compressionFaults(QPDF &pdf);

// One sentence per annotation that lacks the print flag (a Popup needs
// none), naming its kind and page.
QStringList unprintedAnnotations(QPDF &pdf);

} // namespace facturx
