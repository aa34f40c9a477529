#include "proposals.h"

#include "attacherror.h"
#include "inputfiles.h"
#include "invoicexml.h"
#include "pagetext.h"

#include <QDir>

namespace attach
{

QList<PrintedPdf> recentPdfs(const QString &folder, int limit)
{
    QList<PrintedPdf> pdfs;
    const QFileInfoList infos = QDir(folder).entryInfoList(
        {QStringLiteral("*.pdf"), QStringLiteral("*.PDF")}, QDir::Files, QDir::Time);
    for (const QFileInfo &info : infos.mid(0, limit))
        pdfs.append({info.absoluteFilePath(), info.lastModified()});
    return pdfs;
}

QList<XmlCandidate> invoiceXmlFiles(const QString &folder)
{
    QList<XmlCandidate> files;
    const QFileInfoList infos =
        QDir(folder).entryInfoList({QStringLiteral("*.xml")}, QDir::Files, QDir::Time);
    for (const QFileInfo &info : infos) {
        try {
            const InvoiceXml invoice =
                readInvoiceXml(readInputFile(info.absoluteFilePath()), info.absoluteFilePath());
            files.append({info.absoluteFilePath(), invoice.invoiceNumber, info.lastModified()});
        } catch (const AttachError &) {
            // Not an invoice the tool can attach: no candidate.
        }
    }
    return files;
}

QList<Proposal> proposePairs(const QList<PrintedPdf> &pdfs, const QList<XmlCandidate> &xmlFiles)
{
    QList<Proposal> proposals;
    for (const PrintedPdf &pdf : pdfs) {
        std::optional<QString> text;
        try {
            text = pdfText(readInputFile(pdf.file));
        } catch (const AttachError &) {
            continue;
        }
        if (!text)
            continue;
        const QList<XmlCandidate> candidates = pairingCandidates(*text, pdf.written, xmlFiles);
        if (!candidates.isEmpty())
            proposals.append({pdf, candidates.first()});
    }
    return proposals;
}

} // namespace attach
