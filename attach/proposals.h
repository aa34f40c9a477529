#pragma once

// The files the attach tool pairs, as they are on disk: the printed PDFs
// and the invoice XML files, and the pairs it proposes.

#include "pairing.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace attach
{

struct PrintedPdf {
    QString file;
    QDateTime written;
};

// The newest PDFs of the folder (at most limit), newest first.
QList<PrintedPdf> recentPdfs(const QString &folder, int limit);

// The XML files of the folder that are Cross Industry Invoices with an
// invoice number and a Factur-X profile, newest first; others are skipped.
QList<XmlCandidate> invoiceXmlFiles(const QString &folder);

struct Proposal {
    PrintedPdf pdf;
    XmlCandidate xml; // the newest candidate of pairingCandidates
};

// For each PDF that has a candidate, the pair; PDFs whose text cannot be
// read or that have none are left out.
QList<Proposal> proposePairs(const QList<PrintedPdf> &pdfs, const QList<XmlCandidate> &xmlFiles);

} // namespace attach
