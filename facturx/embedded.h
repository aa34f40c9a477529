#pragma once

// What a PDF carries inside: stream data read within a bound, and the
// embedded files that are invoice documents.

#include <QByteArray>
#include <QList>
#include <QString>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

namespace facturx
{

// How large one decoded stream that the tool holds in memory (the invoice
// XML, the XMP metadata, an ICC profile) may be, and how much all streams of
// a PDF may decode to when the check decodes them: far above any invoice.
inline constexpr qint64 MaxStreamBytes = 32 * 1024 * 1024;
inline constexpr qint64 MaxDecodedBytes = 512 * 1024 * 1024;

// The stream's data with every filter undone. Throws HybridError when it
// would be longer than maxBytes (decoding stops there) or cannot be decoded;
// what names the stream in the message ("The embedded file factur-x.xml").
QByteArray streamBytes(QPDFObjectHandle stream, const QString &what,
                       qint64 maxBytes = MaxStreamBytes);

// Decodes every stream of the PDF without keeping the data. Returns false
// as soon as they decode to more than maxBytes in all; a stream that cannot
// be decoded leaves a warning in the PDF, as qpdf's own check does.
bool decodesWithin(QPDF &pdf, qint64 maxBytes = MaxDecodedBytes);

struct EmbeddedFile {
    QString name; // the Filespec dictionary's /UF, else /F
    QPDFObjectHandle fileSpec;
    QPDFObjectHandle stream;
};

// Every embedded file of the PDF: each Filespec dictionary with an embedded
// file stream, wherever it stands (the name tree, /AF, an annotation).
QList<EmbeddedFile> embeddedFiles(QPDF &pdf);

// Whether the file's data begin with an invoice document: a root element
// CrossIndustryInvoice of the Cross Industry Invoice namespace, or Invoice
// or CreditNote of UBL's. Only the beginning of the data is decoded.
bool isInvoiceDocument(const EmbeddedFile &file);

} // namespace facturx
