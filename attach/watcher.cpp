#include "watcher.h"

#include "attacherror.h"
#include "hybrid.h"
#include "inputfiles.h"
#include "pagetext.h"
#include "proposals.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <utility>

namespace attach
{

namespace
{

const QStringList PdfPatterns = {QStringLiteral("*.pdf"), QStringLiteral("*.PDF")};

bool endsWithEof(const QString &file)
{
    QFile pdf(file);
    if (!pdf.open(QIODevice::ReadOnly))
        return false;
    const qint64 tail = 1024;
    if (pdf.size() > tail && !pdf.seek(pdf.size() - tail))
        return false;
    return pdf.readAll().trimmed().endsWith("%%EOF");
}

} // namespace

AttachLog::AttachLog(QString fileName) : m_fileName(std::move(fileName)) {}

void AttachLog::write(const QDateTime &time, const QString &message)
{
    QDir().mkpath(QFileInfo(m_fileName).absolutePath());
    QFile file(m_fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    file.write((time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral("  ") +
                message + u'\n')
                   .toUtf8());
}

Watcher::Watcher(WatchFolders folders, shell::Clock &clock, AttachLog &log)
    : m_folders(std::move(folders)), m_clock(clock), m_log(log)
{
}

void Watcher::start()
{
    const QDateTime now = m_clock.now();
    for (const QFileInfo &info : QDir(m_folders.printed).entryInfoList(PdfPatterns, QDir::Files))
        m_seen.insert(info.absoluteFilePath(), {info.size(), info.lastModified(), now, true});
    log(QStringLiteral("Watching \"%1\" for printed invoices; hybrids go to \"%2\".")
            .arg(m_folders.printed, m_folders.einvoices));
}

QStringList Watcher::tick()
{
    const QDateTime now = m_clock.now();
    QStringList written;
    QSet<QString> present;
    for (const QFileInfo &info : QDir(m_folders.printed).entryInfoList(PdfPatterns, QDir::Files)) {
        const QString pdf = info.absoluteFilePath();
        present.insert(pdf);
        auto seen = m_seen.find(pdf);
        if (seen == m_seen.end() || seen->size != info.size() ||
            seen->modified != info.lastModified()) {
            m_seen.insert(pdf, {info.size(), info.lastModified(), now, false});
            continue;
        }
        if (seen->handled || seen->unchangedSince.msecsTo(now) < SettleMilliseconds)
            continue;
        if (!endsWithEof(pdf)) {
            if (seen->unchangedSince.secsTo(now) >= IncompleteGiveUpSeconds) {
                seen->handled = true;
                log(QStringLiteral("Left \"%1\" alone: it has not been written to its end.")
                        .arg(pdf));
            }
            continue;
        }
        seen->handled = true;
        const QString hybrid = handle(pdf, info.lastModified());
        if (!hybrid.isEmpty())
            written.append(hybrid);
    }
    for (auto it = m_seen.begin(); it != m_seen.end();)
        it = present.contains(it.key()) ? std::next(it) : m_seen.erase(it);
    return written;
}

QString Watcher::handle(const QString &pdf, const QDateTime &written)
{
    std::optional<QString> text;
    try {
        text = pdfText(readInputFile(pdf));
    } catch (const AttachError &e) {
        log(QStringLiteral("Left \"%1\" alone: %2").arg(pdf, e.message()));
        return {};
    }
    if (!text) {
        log(QStringLiteral("Left \"%1\" alone: it is no PDF whose text can be read.").arg(pdf));
        return {};
    }
    const QList<XmlCandidate> candidates =
        pairingCandidates(*text, written, invoiceXmlFiles(m_folders.einvoices));
    if (candidates.isEmpty()) {
        log(QStringLiteral("Left \"%1\" alone: no invoice XML in \"%2\" whose invoice number is "
                           "in its text was written in the %3 minutes before it.")
                .arg(pdf, m_folders.einvoices)
                .arg(PairingWindowSeconds / 60));
        return {};
    }
    const XmlCandidate &chosen = candidates.first();
    if (candidates.size() > 1) {
        QStringList names;
        for (const XmlCandidate &c : candidates)
            names.append(QStringLiteral("\"%1\" (%2)").arg(c.file, c.invoiceNumber));
        log(QStringLiteral("\"%1\" fits %2 invoice XML files: %3; the newest, \"%4\", is taken.")
                .arg(pdf)
                .arg(candidates.size())
                .arg(names.join(QStringLiteral(", ")), chosen.file));
    }
    if (!isFileNameSafe(chosen.invoiceNumber)) {
        log(QStringLiteral("Left \"%1\" alone: the invoice number \"%2\" cannot name a file.")
                .arg(pdf, chosen.invoiceNumber));
        return {};
    }
    const QString out =
        QDir(m_folders.einvoices).filePath(chosen.invoiceNumber + QStringLiteral(".pdf"));
    try {
        makeHybrid(pdf, chosen.file, out, m_clock.now());
    } catch (const AttachError &e) {
        log(QStringLiteral("Could not join \"%1\" and \"%2\": %3")
                .arg(pdf, chosen.file, e.message()));
        return {};
    }
    log(QStringLiteral("Joined \"%1\" and \"%2\" into \"%3\".").arg(pdf, chosen.file, out));
    return out;
}

void Watcher::log(const QString &message)
{
    m_log.write(m_clock.now(), message);
}

} // namespace attach
