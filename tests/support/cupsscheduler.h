#pragma once

// A private CUPS scheduler for tests that print, with the maker's PDF printer
// on it.
//
// start() runs a cupsd of its own: its configuration, spool, cache, state
// and logs lie in a temporary folder, it listens on a local socket in that
// folder only, and it runs in a mount namespace of its own in which
// /etc/cups/cups-pdf.conf is replaced by a private one, so the cups-pdf
// backend writes its PDFs into outputFolder(). The machine's printing setup
// and any scheduler already running stay untouched. It then creates the queue
// "PRVX" (description "Pravex Printer") on cups-pdf, with pdftocairo as the
// renderer so that the PDF's text can be extracted, and points CUPS_SERVER of
// this process at the socket: programs started afterwards (an office) and
// libcups in this process reach this scheduler.
//
// An office reads the scheduler's queue list when it starts: start the
// scheduler before the office. The cups-pdf backend and the namespace need
// root (tests run as root). cups-pdf names a PDF after the job's title, the
// document's title for an office's job.
//
// The destructor (or stop()) ends cupsd by its process id and gives
// CUPS_SERVER its former value back. Not thread-safe; use it from the thread
// that made it.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace testsupport
{

class CupsScheduler
{
public:
    static inline const QString PdfQueue = QStringLiteral("PRVX");
    static inline const QString PdfQueueDescription = QStringLiteral("Pravex Printer");

    CupsScheduler();
    ~CupsScheduler();
    CupsScheduler(const CupsScheduler &) = delete;
    CupsScheduler &operator=(const CupsScheduler &) = delete;

    // Starts the scheduler, waits until it answers and creates the PDF
    // queue. The empty text on success, otherwise what went wrong (with the
    // scheduler's log); nothing is left running then.
    QString start();
    // Ends cupsd (SIGTERM, SIGKILL after 10 s) and restores CUPS_SERVER.
    void stop();
    bool isRunning() const;
    // cupsd's process id; 0 when it does not run.
    qint64 processId() const;

    // The local socket cupsd listens on; CUPS_SERVER while it runs.
    QString socketPath() const;
    // Where cups-pdf writes the PDFs.
    QString outputFolder() const;

    // Another queue on cups-pdf with the given description, or replaces the
    // description of an existing one. The empty text on success, otherwise
    // lpadmin's complaint.
    QString addPdfQueue(const QString &queue, const QString &description);
    // Makes the queue the scheduler's default. The empty text on success.
    QString setDefaultQueue(const QString &queue);
    // Removes a queue. The empty text on success.
    QString removeQueue(const QString &queue);

    // The PDF files in outputFolder(), sorted by name, full paths.
    QStringList pdfFiles() const;
    // Waits until the scheduler has no job left to do and at least `count`
    // PDF files lie in outputFolder(), at most timeoutMs. Returns
    // pdfFiles() (fewer than `count` when the time ran out).
    QStringList waitForPdfs(int count, int timeoutMs = 60000);
    // Waits until the scheduler has no job left to do; false when the time
    // ran out.
    bool waitUntilIdle(int timeoutMs = 60000);
    // Removes every file from outputFolder().
    void clearOutput();

    // The scheduler's error log, for failure messages.
    QString log() const;

private:
    bool answers() const;
    int activeJobs() const;
    QString lpadmin(const QStringList &arguments);
    QString writeConfiguration();

    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_cupsd;
    QByteArray m_formerServer;
    bool m_hadServer = false;
    bool m_serverSet = false;
};

} // namespace testsupport
