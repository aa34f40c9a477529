/*
 * Reads the two folders the pairing works on and proposes pairs. folderEntries lists matching
 * names and lstats each one without opening it, and unreadableReason decides whether an entry may
 * be read. recentPdfs keeps the newest readable PDFs. XmlIndex keeps a parsed candidate per XML
 * file and reparses only files whose size or time changed. proposePairs reads each PDF's text and
 * pairs it against those candidates.
 */
#include "proposals.h"

#include "attacherror.h"
#include "pagetext.h"

#include <base/boundedfile.h>
#include <cii/xmlreader.h>
#include <facturx/inputfiles.h>
#include <facturx/invoicexml.h>

#include <QDir>
#include <QFile>

#include <algorithm>

#include <sys/stat.h>

namespace attach
{

namespace
{

// The kinds are tested in this order; any kind not listed here falls to "no regular file".
QString kindOf(mode_t mode)
{
    if (S_ISLNK(mode))
        return QStringLiteral("a symbolic link");
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    if (S_ISFIFO(mode))
        return QStringLiteral("a FIFO");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("a device");
    return QStringLiteral("no regular file");
}

bool newerFirst(const QDateTime &a, const QString &fileA, const QDateTime &b, const QString &fileB)
{
    // Newer comes first; equal times fall back to the file name in ascending order. This keeps the
    // order total, so sorting the same files always gives the same list.
    return a != b ? a > b : fileA < fileB;
}

} // namespace

QList<FolderEntry> folderEntries(const QString &folder, const QStringList &patterns)
{
    QList<FolderEntry> entries;
    const QDir dir(folder);
    // QDir::System lets FIFOs, sockets and device files be listed, so they are reported with their
    // kind rather than passed over.
    const QStringList names =
        dir.entryList(patterns, QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &name : names) {
        FolderEntry entry;
        entry.file = dir.absoluteFilePath(name);
        struct stat status;
        // lstat describes a symbolic link itself, not its target, so a link is reported as a link.
        if (::lstat(QFile::encodeName(entry.file).constData(), &status) != 0)
            continue; // gone since the listing
        entry.isRegularFile = S_ISREG(status.st_mode);
        if (!entry.isRegularFile)
            entry.kind = kindOf(status.st_mode);
        entry.size = qint64(status.st_size);
        // Seconds and nanoseconds are cut to milliseconds, the precision at which XmlIndex
        // compares times to spot changes.
        entry.modified = QDateTime::fromMSecsSinceEpoch(qint64(status.st_mtim.tv_sec) * 1000 +
                                                        status.st_mtim.tv_nsec / 1000000);
        entries.append(entry);
    }
    return entries;
}

QString unreadableReason(const FolderEntry &entry, qint64 maxBytes)
{
    if (!entry.isRegularFile)
        return QStringLiteral("it is %1, not a regular file").arg(entry.kind);
    // The size bound is applied to regular files only; other kinds are refused first.
    if (entry.size > maxBytes)
        return QStringLiteral("it holds %1 bytes, more than the %2 read of such a file")
            .arg(entry.size)
            .arg(base::sizeText(maxBytes));
    return {};
}

QList<PrintedPdf> recentPdfs(const QString &folder, int limit)
{
    QList<PrintedPdf> pdfs;
    for (const FolderEntry &entry :
         folderEntries(folder, {QStringLiteral("*.pdf"), QStringLiteral("*.PDF")})) {
        if (unreadableReason(entry, cii::MaxPdfBytes).isEmpty())
            pdfs.append({entry.file, entry.modified});
    }
    std::sort(pdfs.begin(), pdfs.end(), [](const PrintedPdf &a, const PrintedPdf &b) {
        return newerFirst(a.written, a.file, b.written, b.file);
    });
    // At most limit entries from the front, which are the newest ones.
    return pdfs.mid(0, limit);
}

XmlIndex::XmlIndex(QString folder) : m_folder(std::move(folder)) {}

QStringList XmlIndex::update()
{
    QStringList refused;
    QHash<QString, Entry> entries;
    bool changed = false;
    // A fresh table is built on each call, so files that are no longer listed drop out.
    for (const FolderEntry &file : folderEntries(m_folder, {QStringLiteral("*.xml")})) {
        const auto known = m_entries.constFind(file.file);
        // An unchanged size and time reuse the stored entry, refused entries included. So a
        // refused file is neither reread nor reported again.
        if (known != m_entries.constEnd() && known->size == file.size &&
            known->modified == file.modified) {
            entries.insert(file.file, *known);
            continue;
        }
        changed = true;
        // A refused file is stored with no candidate, which keeps it from being read again until
        // it changes.
        Entry entry{file.size, file.modified, std::nullopt};
        const QString unreadable = unreadableReason(file, cii::MaxXmlBytes);
        if (!unreadable.isEmpty()) {
            refused.append(QStringLiteral("\"%1\": %2").arg(file.file, unreadable));
        } else {
            // Only AttachError is caught here; its message becomes the file's reason in refused.
            try {
                const facturx::InvoiceXml invoice =
                    facturx::readInvoiceXml(facturx::readXmlFile(file.file), file.file);
                entry.candidate = XmlCandidate{file.file, invoice.invoiceNumber, invoice.grandTotal,
                                               invoice.issueDate, file.modified};
            } catch (const AttachError &e) {
                refused.append(e.message());
            }
        }
        entries.insert(file.file, entry);
    }
    // A smaller count means a file went away, which also changes the candidates.
    changed = changed || entries.size() != m_entries.size();
    m_entries = std::move(entries);
    // When nothing is new, changed or gone, the sorted candidates stay as they were.
    if (!changed)
        return refused;

    m_candidates.clear();
    for (const Entry &entry : std::as_const(m_entries)) {
        if (entry.candidate)
            m_candidates.append(*entry.candidate);
    }
    // Sorted the same way recentPdfs sorts its PDFs, since the QHash iteration order is arbitrary.
    std::sort(m_candidates.begin(), m_candidates.end(),
              [](const XmlCandidate &a, const XmlCandidate &b) {
                  return newerFirst(a.written, a.file, b.written, b.file);
              });
    return refused;
}

QList<Proposal> proposePairs(const QList<PrintedPdf> &pdfs, const QList<XmlCandidate> &xmlFiles)
{
    QList<Proposal> proposals;
    for (const PrintedPdf &pdf : pdfs) {
        std::optional<QString> text;
        try {
            // A PDF that cannot be read, or that poppler cannot open, is skipped without stopping
            // the rest.
            text = pdfText(facturx::readInputFile(pdf.file));
        } catch (const AttachError &) {
            continue;
        }
        if (!text)
            continue;
        // chosen() is empty when nothing is proven or the pairing is ambiguous, and such PDFs
        // yield no proposal.
        if (const std::optional<XmlCandidate> xml =
                pairPrintout(*text, pdf.written, xmlFiles).chosen())
            proposals.append({pdf, *xml});
    }
    return proposals;
}

} // namespace attach
