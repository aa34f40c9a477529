/*
 * Implements the watch mode. On each tick() a Watcher looks at the printed folder and waits for
 * every PDF to settle and be complete. It then pairs the PDF's text with an invoice XML from the
 * e-invoice folder and writes a hybrid named after the invoice number. m_seen keeps each seen path
 * with its size, its modification time, the time since which it has been unchanged, and whether it
 * is handled. The handled entries are written to a JSON state file, and start() seeds m_seen from
 * that file, so PDFs handled in an earlier run are skipped. Every decision is written through
 * AttachLog, which appends timestamped lines.
 */
#include "watcher.h"

#include "attacherror.h"
#include "hybrid.h"
#include "pagetext.h"

#include <base/descriptor.h>
#include <base/replacefile.h>
#include <facturx/inputfiles.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <cerrno>
#include <exception>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace attach
{

namespace
{

// Names ending in .pdf or .PDF.
const QStringList PdfPatterns = {QStringLiteral("*.pdf"), QStringLiteral("*.PDF")};

// Whether the file is a regular file whose last bytes, blanks aside, are
// "%%EOF". Reads only its tail; a link, a FIFO or a device is not opened or
// not read.
bool endsWithEof(const QString &file)
{
    // Only the last 1024 bytes are read: a 5000-byte file is read from offset 3976, a shorter file
    // is read whole, and an empty one never ends with %%EOF.
    const qint64 tail = 1024;
    // O_NOFOLLOW makes the open fail on a symbolic link, and O_NONBLOCK keeps it from waiting on a
    // FIFO. fstat on the descriptor then rejects anything but a regular file.
    base::Descriptor pdf(::open(QFile::encodeName(file).constData(),
                                O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat status;
    if (pdf.get() < 0 || ::fstat(pdf.get(), &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    QByteArray bytes(qsizetype(std::min<qint64>(tail, status.st_size)), '\0');
    const ssize_t read =
        ::pread(pdf.get(), bytes.data(), size_t(bytes.size()), status.st_size - bytes.size());
    // A short read counts as incomplete, and trimming lets a trailing newline follow %%EOF.
    return read == bytes.size() && bytes.trimmed().endsWith("%%EOF");
}

// '"/e/5.xml" (5), "/e/5b.xml" (5)'
QString namesOf(const QList<XmlCandidate> &files)
{
    QStringList names;
    for (const XmlCandidate &c : files)
        names.append(QStringLiteral("\"%1\" (%2)").arg(c.file, c.invoiceNumber));
    return names.join(QStringLiteral(", "));
}

} // namespace

AttachLog::AttachLog(QString fileName) : m_fileName(std::move(fileName)) {}

void AttachLog::write(const QDateTime &time, const QString &message)
{
    // The folder is made on every write, so a missing folder exists before the open.
    QDir().mkpath(QFileInfo(m_fileName).absolutePath());
    // O_NOFOLLOW refuses a symbolic link, even a dangling one behind which O_CREAT would create a
    // file. O_NONBLOCK makes opening a FIFO that has no reader fail at once instead of waiting.
    base::Descriptor file(
        ::open(QFile::encodeName(m_fileName).constData(),
               O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0666));
    struct stat status;
    // Anything that is not a regular file is left as it is, and the message is dropped without a
    // word.
    if (file.get() < 0 || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode))
        return;
    // The line is the time as yyyy-MM-dd HH:mm:ss, two spaces, the message and a newline, encoded
    // as UTF-8.
    const QByteArray line = (time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
                             QStringLiteral("  ") + message + u'\n')
                                .toUtf8();
    const char *data = line.constData();
    qsizetype left = line.size();
    // Writes until every byte is out. A partial write continues where it stopped and EINTR
    // retries, while any other failure or a zero-byte write gives up the rest.
    while (left > 0) {
        const ssize_t written = ::write(file.get(), data, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        data += written;
        left -= written;
    }
}

// The clock and the log are held by reference and must outlive the watcher.
Watcher::Watcher(WatchFolders folders, QString stateFile, platform::Clock &clock, AttachLog &log)
    : m_folders(std::move(folders)), m_stateFile(std::move(stateFile)), m_clock(clock), m_log(log),
      m_xmlIndex(m_folders.einvoices)
{
}

void Watcher::start()
{
    log(QStringLiteral("Watching \"%1\" for printed invoices; hybrids go to \"%2\".")
            .arg(m_folders.printed, m_folders.einvoices));
    const QDateTime now = m_clock.now();
    QString problem;
    // problem is set when there is no state file, when it cannot be read, or when it belongs to
    // another folder; handled is empty in all three cases.
    const QHash<QString, Seen> handled = readState(&problem);
    const QList<FolderEntry> entries = folderEntries(m_folders.printed, PdfPatterns);
    // Without a usable record, every PDF now in the folder is taken as handled and stamped
    // unchanged since now, and the record is written at once. Only PDFs that come or change later
    // are joined.
    if (!problem.isEmpty()) {
        for (const FolderEntry &entry : entries)
            m_seen.insert(entry.file, {entry.size, entry.modified, now, true});
        writeState();
        log(QStringLiteral("%1: the %2 PDFs in \"%3\" are taken as handled; those printed from "
                           "now on are joined.")
                .arg(problem)
                .arg(entries.size())
                .arg(m_folders.printed));
        return;
    }
    // A PDF counts as handled only if its size and modification time both match the record. Any
    // other PDF, including one the record lacks, stays out of m_seen, so the first tick treats it
    // as new.
    int waiting = 0;
    for (const FolderEntry &entry : entries) {
        const auto known = handled.constFind(entry.file);
        if (known != handled.constEnd() && known->size == entry.size &&
            known->modified == entry.modified)
            m_seen.insert(entry.file, {entry.size, entry.modified, now, true});
        else
            ++waiting;
    }
    if (waiting > 0)
        log(QStringLiteral("%1 PDFs in \"%2\" came or changed while the watch mode did not run, "
                           "or were not finished; they are handled now.")
                .arg(waiting)
                .arg(m_folders.printed));
}

QStringList Watcher::tick()
{
    const QDateTime now = m_clock.now();
    QStringList written;
    QSet<QString> present;
    for (const FolderEntry &entry : folderEntries(m_folders.printed, PdfPatterns)) {
        present.insert(entry.file);
        auto seen = m_seen.find(entry.file);
        // A new or changed entry restarts its settle time from now. A regular file then waits for
        // a later tick, while a link, FIFO, socket or folder is checked in this same tick.
        if (seen == m_seen.end() || seen->size != entry.size || seen->modified != entry.modified) {
            seen = m_seen.insert(entry.file, {entry.size, entry.modified, now, false});
            if (entry.isRegularFile)
                continue;
        }
        // Handled entries are skipped until they change, and a regular file goes on only after
        // staying unchanged for SettleMilliseconds.
        if (seen->handled ||
            (entry.isRegularFile && seen->unchangedSince.msecsTo(now) < SettleMilliseconds))
            continue;
        // Refused entries, such as a link, a FIFO or a file larger than cii::MaxPdfBytes, are
        // logged and recorded as handled, so neither later ticks nor a restart report them again.
        if (const QString unreadable = unreadableReason(entry, cii::MaxPdfBytes);
            !unreadable.isEmpty()) {
            log(QStringLiteral("Left \"%1\" alone: %2.").arg(entry.file, unreadable));
            markHandled(entry.file);
            continue;
        }
        // An unfinished PDF waits until IncompleteGiveUpSeconds have passed since its last change,
        // then is logged and recorded. A file that keeps growing restarts that count on every
        // change.
        if (!endsWithEof(entry.file)) {
            if (seen->unchangedSince.secsTo(now) >= IncompleteGiveUpSeconds) {
                log(QStringLiteral("Left \"%1\" alone: it has not been written to its end.")
                        .arg(entry.file));
                markHandled(entry.file);
            }
            continue;
        }
        // The PDF's modification time is passed as its print time, and XML files are judged by
        // whether they were written before it.
        const QString hybrid = handle(entry.file, entry.modified);
        // The PDF is marked handled whatever the outcome, so a failed join is not tried again
        // until the file changes. Because the record follows the join, a run cut short between the
        // two joins again on restart.
        markHandled(entry.file);
        if (!hybrid.isEmpty())
            written.append(hybrid);
    }
    bool forgotten = false;
    // Entries whose file is gone are dropped. The state is rewritten only if one of them was
    // handled, since unhandled entries are not in it.
    for (auto it = m_seen.begin(); it != m_seen.end();) {
        if (present.contains(it.key())) {
            ++it;
            continue;
        }
        forgotten = forgotten || it->handled;
        it = m_seen.erase(it);
    }
    if (forgotten)
        writeState();
    return written;
}

QString Watcher::handle(const QString &pdf, const QDateTime &written)
{
    try {
        return join(pdf, written);
    } catch (const std::exception &e) {
        // Out of memory on a hostile PDF, or a failure of a library below.
        log(QStringLiteral("Left \"%1\" alone: %2").arg(pdf, base::errorMessage(e)));
        return {};
    }
}

QString Watcher::join(const QString &pdf, const QDateTime &written)
{
    std::optional<QString> text;
    try {
        // A failed read arrives as an AttachError and is logged; a text of nullopt is logged as no
        // PDF whose text can be read.
        text = pdfText(facturx::readInputFile(pdf));
    } catch (const AttachError &e) {
        log(QStringLiteral("Left \"%1\" alone: %2").arg(pdf, e.message()));
        return {};
    }
    if (!text) {
        log(QStringLiteral("Left \"%1\" alone: it is no PDF whose text can be read.").arg(pdf));
        return {};
    }
    // The XML index is brought up to date only when a printout is about to be paired, and each
    // refusal it reports is logged.
    for (const QString &refused : m_xmlIndex.update())
        log(QStringLiteral("Not an invoice XML to pair with: %1").arg(refused));
    const Pairing pairing = pairPrintout(*text, written, m_xmlIndex.candidates());
    if (pairing.proven.isEmpty()) {
        QString weaker;
        // Up to LoggedWeakerMatches near misses are explained, each noting when a hybrid of that
        // invoice number already exists and is kept; any further ones are only counted.
        for (const Evidence &evidence : pairing.weaker.mid(0, LoggedWeakerMatches)) {
            weaker += QStringLiteral("; ") + whyUnproven(evidence);
            const QString hybrid = hybridOf(evidence.xml.invoiceNumber);
            if (!hybrid.isEmpty() && QFileInfo::exists(hybrid))
                weaker += QStringLiteral(" (the hybrid \"%1\" stays as it is)").arg(hybrid);
        }
        if (pairing.weaker.size() > LoggedWeakerMatches)
            weaker += QStringLiteral("; and so for %1 more")
                          .arg(pairing.weaker.size() - LoggedWeakerMatches);
        log(QStringLiteral("Left \"%1\" alone: no invoice XML in \"%2\" written before it has its "
                           "invoice number, grand total and issue date in its text%3.")
                .arg(pdf, m_folders.einvoices, weaker));
        return {};
    }
    // Proven files of different invoice numbers leave the printout alone, since no single hybrid
    // name fits them.
    if (pairing.isAmbiguous()) {
        log(QStringLiteral("Left \"%1\" alone: its text proves invoice XML files of different "
                           "invoice numbers: %2.")
                .arg(pdf, namesOf(pairing.proven)));
        return {};
    }
    // When several files fit, the first proven one is the one the log names as the newest.
    const XmlCandidate &chosen = pairing.proven.first();
    if (pairing.proven.size() > 1)
        log(QStringLiteral("\"%1\" fits %2 invoice XML files: %3; the newest, \"%4\", is taken.")
                .arg(pdf)
                .arg(pairing.proven.size())
                .arg(namesOf(pairing.proven), chosen.file));
    // An invoice number that cannot name a file gives no output path, so the printout is left
    // alone.
    const QString out = hybridOf(chosen.invoiceNumber);
    if (out.isEmpty()) {
        log(QStringLiteral("Left \"%1\" alone: the invoice number \"%2\" cannot name a file.")
                .arg(pdf, chosen.invoiceNumber));
        return {};
    }
    // Checked before makeHybrid writes, so the log can say whether an existing hybrid was
    // replaced.
    const bool replacing = QFileInfo::exists(out);
    HybridMade made;
    try {
        made = makeHybrid(pdf, chosen.file, out, m_clock.now());
    } catch (const AttachError &e) {
        log(QStringLiteral("Could not join \"%1\" and \"%2\": %3")
                .arg(pdf, chosen.file, e.message()));
        return {};
    }
    log(QStringLiteral("Joined \"%1\" and \"%2\" into \"%3\"%4, %5.")
            .arg(pdf, chosen.file, out,
                 replacing ? QStringLiteral(", in place of the hybrid there") : QString(),
                 madeHow(made)));
    return out;
}

QString Watcher::hybridOf(const QString &invoiceNumber) const
{
    // For example, "2026-0007" gives "<e-invoice folder>/2026-0007.pdf", and a number that
    // isFileNameSafe rejects gives an empty path.
    if (!isFileNameSafe(invoiceNumber))
        return {};
    return QDir(m_folders.einvoices).filePath(invoiceNumber + QStringLiteral(".pdf"));
}

void Watcher::markHandled(const QString &pdf)
{
    // operator[] adds a default entry for a path not yet seen, and every mark rewrites the whole
    // state file.
    m_seen[pdf].handled = true;
    writeState();
}

// {"folder": "/home/u/PDF", "handled": [{"name": "a.pdf", "size": 1234,
//  "modified": <milliseconds since 1970 UTC>}, ...]}
QHash<QString, Watcher::Seen> Watcher::readState(QString *problem) const
{
    // The record is bound to the printed folder's absolute path, so a record kept for another
    // folder is not used.
    const QString folder = QDir(m_folders.printed).absolutePath();
    QHash<QString, Seen> handled;
    if (!QFileInfo::exists(m_stateFile)) {
        *problem = QStringLiteral("No record of handled PDFs yet (first start)");
        return handled;
    }
    QJsonDocument document;
    try {
        QJsonParseError error;
        // An empty or broken file gives a null document, which becomes the same "cannot be read"
        // problem as a failed read.
        document = QJsonDocument::fromJson(facturx::readInputFile(m_stateFile), &error);
        if (document.isNull())
            throw AttachError(error.errorString());
    } catch (const AttachError &e) {
        *problem = QStringLiteral("The record of handled PDFs \"%1\" cannot be read (%2)")
                       .arg(m_stateFile, e.message());
        return handled;
    }
    const QJsonObject state = document.object();
    if (state.value(QStringLiteral("folder")).toString() != folder) {
        *problem = QStringLiteral("The record of handled PDFs \"%1\" is kept for another folder")
                       .arg(m_stateFile);
        return handled;
    }
    for (const QJsonValue &value : state.value(QStringLiteral("handled")).toArray()) {
        const QJsonObject pdf = value.toObject();
        const QString name = pdf.value(QStringLiteral("name")).toString();
        // Only plain names are taken, so every entry is joined back onto this folder; an empty
        // name or one with a slash is skipped.
        if (name.isEmpty() || name.contains(u'/'))
            continue;
        // JSON numbers are doubles, so size and time are read as doubles and cast back.
        // unchangedSince stays null because start() stamps its own time.
        handled.insert(QDir(folder).filePath(name),
                       {qint64(pdf.value(QStringLiteral("size")).toDouble()),
                        QDateTime::fromMSecsSinceEpoch(
                            qint64(pdf.value(QStringLiteral("modified")).toDouble())),
                        QDateTime(), true});
    }
    return handled;
}

void Watcher::writeState()
{
    // Only handled entries are kept, each by file name alone under the folder's absolute path.
    QJsonArray handled;
    for (auto it = m_seen.cbegin(); it != m_seen.cend(); ++it) {
        if (!it->handled)
            continue;
        handled.append(QJsonObject{
            {QStringLiteral("name"), QFileInfo(it.key()).fileName()},
            {QStringLiteral("size"), double(it->size)},
            {QStringLiteral("modified"), double(it->modified.toMSecsSinceEpoch())},
        });
    }
    const QJsonObject state{
        {QStringLiteral("folder"), QDir(m_folders.printed).absolutePath()},
        {QStringLiteral("handled"), handled},
    };
    try {
        QDir().mkpath(QFileInfo(m_stateFile).absolutePath());
        base::replaceFile(m_stateFile, QJsonDocument(state).toJson());
        // A successful write clears the flag, so a later failure is logged again.
        m_stateWriteFailed = false;
    } catch (const base::Error &e) {
        // Said once: until it can be written again, a restart handles again
        // what was handled since.
        if (!m_stateWriteFailed)
            log(QStringLiteral("Cannot keep the record of handled PDFs: %1").arg(e.message()));
        m_stateWriteFailed = true;
    }
}

void Watcher::log(const QString &message)
{
    // Each message carries the clock's time at the moment it is logged.
    m_log.write(m_clock.now(), message);
}

} // namespace attach
