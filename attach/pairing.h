#pragma once

// Which invoice XML belongs to a printed PDF: the one whose invoice number
// the PDF's text holds and that was written shortly before the PDF.

#include <QDateTime>
#include <QList>
#include <QString>

namespace attach
{

// How long before a printed PDF its XML may have been written, and how far
// after it (file times of two programs need not agree to the second).
inline constexpr qint64 PairingWindowSeconds = 10 * 60;
inline constexpr qint64 PairingToleranceSeconds = 5;

struct XmlCandidate {
    QString file;
    QString invoiceNumber;
    QDateTime written;

    bool operator==(const XmlCandidate &) const = default;
};

// The XML files that fit the printed PDF, newest first: its invoice number
// occurs in the text (textContainsNumber), it was written no more than
// PairingWindowSeconds before the PDF and no more than
// PairingToleranceSeconds after it. Of files written at the same time the
// one with the longer invoice number comes first.
QList<XmlCandidate> pairingCandidates(const QString &pdfText, const QDateTime &pdfWritten,
                                      const QList<XmlCandidate> &xmlFiles);

// Whether an invoice number can name the hybrid "<number>.pdf" in the
// einvoices folder: not empty, no "/" or "\", no character below U+0020,
// and not "." or "..".
bool isFileNameSafe(const QString &invoiceNumber);

} // namespace attach
