#pragma once

// The files the attach tool pairs, as they are on disk: the printed PDFs
// and the invoice XML files, and the pairs it proposes.

#include "pairing.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace attach
{

// An entry of a folder as it is itself: a symbolic link is not followed.
struct FolderEntry {
    QString file; // absolute
    bool isRegularFile = false;
    QString kind; // what it is unless a regular file: "a symbolic link", "a FIFO", ...
    qint64 size = 0;
    QDateTime modified; // to the millisecond

    bool operator==(const FolderEntry &) const = default;
};

// The entries of the folder whose names match one of the patterns
// ("*.pdf"), hidden ones aside, in the order of their names; nothing is
// opened. Empty when the folder cannot be read.
QList<FolderEntry> folderEntries(const QString &folder, const QStringList &patterns);

// Why an entry is not read ("it is a symbolic link, not a regular file",
// "it holds 9 GiB, more than the 256 MiB read of such a file"); empty when it
// is a regular file of at most maxBytes.
QString unreadableReason(const FolderEntry &entry, qint64 maxBytes);

struct PrintedPdf {
    QString file;
    QDateTime written;
};

// The newest PDFs of the folder (at most limit), newest first: regular files
// of at most cii::MaxPdfBytes only.
QList<PrintedPdf> recentPdfs(const QString &folder, int limit);

// The invoice XML files of a folder, each read once. Not thread-safe.
class XmlIndex
{
public:
    explicit XmlIndex(QString folder);

    // Looks at the folder again and reads the "*.xml" files that are new or
    // whose size or modification time changed; the files that are gone are
    // forgotten. Returns a reason for each file newly found to be no
    // candidate: not a regular file, larger than cii::MaxXmlBytes, not
    // readable, or no Cross Industry Invoice with an invoice number and a
    // Factur-X profile (facturx::readInvoiceXml). Such a file is not read again until
    // it changes.
    QStringList update();

    // The candidates as of the last update, newest first.
    const QList<XmlCandidate> &candidates() const { return m_candidates; }

private:
    struct Entry {
        qint64 size = 0;
        QDateTime modified;
        std::optional<XmlCandidate> candidate;
    };

    QString m_folder;
    QHash<QString, Entry> m_entries;
    QList<XmlCandidate> m_candidates;
};

struct Proposal {
    PrintedPdf pdf;
    XmlCandidate xml; // Pairing::chosen() of the PDF's text
};

// For each PDF the pair its text proves (pairPrintout); PDFs whose text
// cannot be read, that prove none or whose pairing is ambiguous are left
// out.
QList<Proposal> proposePairs(const QList<PrintedPdf> &pdfs, const QList<XmlCandidate> &xmlFiles);

} // namespace attach
