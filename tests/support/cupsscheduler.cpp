/*
 * Runs a private CUPS scheduler for printing tests and drives it through its socket and lpadmin.
 * start() checks that cupsd and the cups-pdf driver exist and writes cupsd's configuration and a
 * private cups-pdf configuration into the temporary folder. It then launches cupsd in its own
 * mount namespace, where the private file is bind-mounted over the shared one, and polls the
 * socket until it connects. Only then does it point CUPS_SERVER at the socket and add the PDF
 * queue. stop() undoes both the process and the environment change, and every failing step of
 * start() after launch calls it so nothing is left half set up. The queue helpers run lpadmin
 * against the socket, while the wait helpers poll libcups for active jobs and the output folder
 * for PDFs.
 */
#include "cupsscheduler.h"

#include <cups/cups.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace testsupport
{

namespace
{

// The file the cups-pdf backend reads; start() refuses to run without it, because a bind mount
// needs an existing file to cover.
const QString CupsPdfConfiguration = QStringLiteral("/etc/cups/cups-pdf.conf");
const QString CupsPdfDriver = QStringLiteral("/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd");

// The whole file as UTF-8, or the empty text when it cannot be opened, so log() still works when a
// log was never written.
QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// True only when the file opened and every byte was written; any earlier content is truncated.
bool writeText(const QString &path, const QString &text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(text.toUtf8()) == text.toUtf8().size();
}

// Searches only these system folders, not PATH, so the result is empty when the program lies
// elsewhere.
QString program(const QString &name)
{
    return QStandardPaths::findExecutable(
        name, {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin"), QStringLiteral("/sbin")});
}

} // namespace

// Group and others get only search permission, so they can reach the known paths inside but cannot
// list the folder.
CupsScheduler::CupsScheduler()
{
    // The filters run as the scheduler's user "lp" and must reach the spool.
    QFile::setPermissions(m_dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                            QFileDevice::ExeOwner | QFileDevice::ExeGroup |
                                            QFileDevice::ExeOther);
}

CupsScheduler::~CupsScheduler()
{
    // stop() does nothing when no process and no environment change exist, so destroying a
    // scheduler that never started is fine.
    stop();
}

QString CupsScheduler::socketPath() const
{
    // The socket lies inside this instance's temporary folder, so it never collides with the
    // system's scheduler or another instance.
    return m_dir.filePath(QStringLiteral("cups.sock"));
}

QString CupsScheduler::outputFolder() const
{
    return m_dir.filePath(QStringLiteral("pdf"));
}

QString CupsScheduler::writeConfiguration()
{
    const QString root = m_dir.path();
    // mkpath also makes intermediate folders, so spool/tmp creates the spool folder that
    // RequestRoot below names.
    for (const char *folder : {"etc", "spool/tmp", "cache", "state", "log", "pdf", "pdfspool"}) {
        if (!QDir(root).mkpath(QLatin1String(folder)))
            return QStringLiteral("cannot make %1/%2").arg(root, QLatin1String(folder));
    }
    // cupsd listens only on the socket path; the location and policy blocks contain no deny rule,
    // so every local client may submit jobs and administer without authentication, which lpadmin
    // relies on.
    const QString scheduler = QStringLiteral("Listen %1\n"
                                             "Browsing No\n"
                                             "WebInterface No\n"
                                             "LogLevel info\n"
                                             "DefaultAuthType None\n"
                                             "<Location />\n"
                                             "  Order allow,deny\n"
                                             "  Allow all\n"
                                             "</Location>\n"
                                             "<Policy default>\n"
                                             "  <Limit All>\n"
                                             "    Order deny,allow\n"
                                             "  </Limit>\n"
                                             "</Policy>\n")
                                  .arg(socketPath());
    // Every path is under the temporary folder; filters run as lp, which is why the constructor
    // opened the folder for searching by others.
    const QString files = QStringLiteral("ServerRoot %1/etc\n"
                                         "RequestRoot %1/spool\n"
                                         "TempDir %1/spool/tmp\n"
                                         "CacheDir %1/cache\n"
                                         "StateDir %1/state\n"
                                         "ErrorLog %1/log/error_log\n"
                                         "AccessLog %1/log/access_log\n"
                                         "PageLog %1/log/page_log\n"
                                         "Printcap %1/state/printcap\n"
                                         "User lp\n"
                                         "Group lp\n"
                                         "SystemGroup root\n")
                              .arg(root);
    // Written beside etc, not inside it; start() bind-mounts this file over the shared cups-pdf
    // configuration inside cupsd's namespace, so Out sends PDFs to outputFolder().
    const QString cupsPdf = QStringLiteral("Out %1\n"
                                           "Spool %2/pdfspool\n"
                                           "Grp root\n")
                                .arg(outputFolder(), root);
    if (!writeText(root + QStringLiteral("/etc/cupsd.conf"), scheduler) ||
        !writeText(root + QStringLiteral("/etc/cups-files.conf"), files) ||
        !writeText(root + QStringLiteral("/cups-pdf.conf"), cupsPdf))
        return QStringLiteral("cannot write the configuration into %1").arg(root);
    return QString();
}

QString CupsScheduler::start()
{
    // A second call while cupsd runs reports success without starting another process.
    if (isRunning())
        return QString();
    if (!m_dir.isValid())
        return QStringLiteral("no temporary folder");
    // All prerequisites are checked before anything is written, so a missing package leaves the
    // folder empty.
    if (!QFileInfo(CupsPdfConfiguration).isFile() || !QFileInfo(CupsPdfDriver).isFile())
        return QStringLiteral("cups-pdf is not installed (printer-driver-cups-pdf)");
    const QString cupsd = program(QStringLiteral("cupsd"));
    if (cupsd.isEmpty())
        return QStringLiteral("cupsd is not installed (cups)");
    const QString failure = writeConfiguration();
    if (!failure.isEmpty())
        return failure;

    // -f keeps cupsd in the foreground so QProcess tracks the real scheduler process; -c and -s
    // name the two files written above.
    m_cupsd = std::make_unique<QProcess>();
    m_cupsd->setProgram(cupsd);
    m_cupsd->setArguments({QStringLiteral("-f"), QStringLiteral("-c"),
                           m_dir.filePath(QStringLiteral("etc/cupsd.conf")), QStringLiteral("-s"),
                           m_dir.filePath(QStringLiteral("etc/cups-files.conf"))});
    // Both streams go to one file; standard error appends so its opening does not truncate what
    // standard output opened.
    m_cupsd->setStandardOutputFile(m_dir.filePath(QStringLiteral("log/cupsd.out")));
    m_cupsd->setStandardErrorFile(m_dir.filePath(QStringLiteral("log/cupsd.out")),
                                  QIODevice::Append);
    // The paths are encoded here and captured by value, so the child needs no allocation or Qt
    // call to reach them.
    const QByteArray privateConfiguration =
        QFile::encodeName(m_dir.filePath(QStringLiteral("cups-pdf.conf")));
    const QByteArray sharedConfiguration = QFile::encodeName(CupsPdfConfiguration);
    m_cupsd->setChildProcessModifier([privateConfiguration, sharedConfiguration] {
        // Runs in the child between fork and exec: only async-signal-safe calls.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // Each step runs only after the previous one succeeded, and step keeps the message of the
        // first failure.
        const char *step = nullptr;
        // unshare gives cupsd its own copy of the mounts; making / recursively private then stops
        // the bind mount from propagating back to the machine's namespace.
        if (::unshare(CLONE_NEWNS) != 0)
            step = "unshare(CLONE_NEWNS) failed\n";
        else if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            step = "making the mounts private failed\n";
        else if (::mount(privateConfiguration.constData(), sharedConfiguration.constData(), nullptr,
                         MS_BIND, nullptr) != 0)
            step = "bind-mounting the cups-pdf configuration failed\n";
        // On failure the child writes the step to standard error and exits with 126 before exec,
        // so cupsd never runs with the shared configuration.
        if (step) {
            const ssize_t ignored = ::write(2, step, std::strlen(step));
            (void)ignored;
            ::_exit(126);
        }
    });
    m_cupsd->start();
    // This only shows that the process started; cupsd may still be reading its configuration,
    // hence the socket poll below.
    if (!m_cupsd->waitForStarted(10000)) {
        const QString error = m_cupsd->errorString();
        // CUPS_SERVER is not touched yet, so dropping the process is all the cleanup needed.
        m_cupsd.reset();
        return QStringLiteral("cupsd did not start: ") + error;
    }

    // Polls every 50 ms for up to 20 s; a process that ends stops the loop at once instead of
    // waiting out the deadline.
    const QDeadlineTimer deadline(20000);
    while (!answers()) {
        if (m_cupsd->state() != QProcess::Running || deadline.hasExpired()) {
            // The state is checked again to tell a timeout from an ended process in the message.
            const QString why = m_cupsd->state() == QProcess::Running
                                    ? QStringLiteral("cupsd did not answer within 20 s")
                                    : QStringLiteral("cupsd ended");
            // The log is read before stop(), which ends the process but leaves the log files in
            // the folder.
            const QString text = why + QStringLiteral(":\n") + log();
            stop();
            return text;
        }
        QThread::msleep(50);
    }

    // The former value and whether it existed are kept apart, so stop() can tell an empty variable
    // from an unset one.
    m_formerServer = qgetenv("CUPS_SERVER");
    m_hadServer = qEnvironmentVariableIsSet("CUPS_SERVER");
    // From here on, libcups calls in this process and programs started afterwards reach this
    // scheduler; lpadmin gets the socket through -h as well.
    qputenv("CUPS_SERVER", QFile::encodeName(socketPath()));
    m_serverSet = true;

    const QString queue = addPdfQueue(PdfQueue, PdfQueueDescription);
    if (!queue.isEmpty()) {
        // stop() also restores CUPS_SERVER, since it was set just above.
        stop();
        return queue;
    }
    return QString();
}

void CupsScheduler::stop()
{
    if (m_cupsd) {
        // SIGTERM first, and SIGKILL only when cupsd has not exited after 10 s.
        if (m_cupsd->state() != QProcess::NotRunning) {
            m_cupsd->terminate();
            if (!m_cupsd->waitForFinished(10000)) {
                m_cupsd->kill();
                m_cupsd->waitForFinished(5000);
            }
        }
        m_cupsd.reset();
    }
    // Restores CUPS_SERVER only when start() changed it, so a stop() without a start() leaves the
    // environment as it was.
    if (m_serverSet) {
        if (m_hadServer)
            qputenv("CUPS_SERVER", m_formerServer);
        else
            qunsetenv("CUPS_SERVER");
        m_serverSet = false;
    }
}

bool CupsScheduler::isRunning() const
{
    // A process that started but has ended counts as not running, so start() may run again and
    // replace it.
    return m_cupsd && m_cupsd->state() == QProcess::Running;
}

qint64 CupsScheduler::processId() const
{
    return isRunning() ? m_cupsd->processId() : 0;
}

bool CupsScheduler::answers() const
{
    // Opening a connection with a 1 s timeout is the whole test; nothing is sent over it.
    http_t *http = httpConnect2(QFile::encodeName(socketPath()).constData(), 0, nullptr, AF_UNSPEC,
                                HTTP_ENCRYPTION_NEVER, 1, 1000, nullptr);
    if (!http)
        return false;
    httpClose(http);
    return true;
}

int CupsScheduler::activeJobs() const
{
    http_t *http = httpConnect2(QFile::encodeName(socketPath()).constData(), 0, nullptr, AF_UNSPEC,
                                HTTP_ENCRYPTION_NEVER, 1, 5000, nullptr);
    // -1 when the socket does not connect; the wait helpers compare with 0, so an unreachable
    // scheduler keeps them waiting until their deadline.
    if (!http)
        return -1;
    cups_job_t *jobs = nullptr;
    // Only active jobs are counted, so finished and cancelled jobs do not delay the waits.
    const int count = cupsGetJobs2(http, &jobs, nullptr, 0, CUPS_WHICHJOBS_ACTIVE);
    cupsFreeJobs(count, jobs);
    httpClose(http);
    return count;
}

QString CupsScheduler::lpadmin(const QStringList &arguments)
{
    QProcess process;
    // -h points lpadmin at this socket explicitly, independent of CUPS_SERVER. When lpadmin is not
    // found the process never starts, waitForFinished fails at once, and the text carries Qt's
    // error string.
    process.start(program(QStringLiteral("lpadmin")),
                  QStringList{QStringLiteral("-h"), socketPath()} + arguments);
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
        return QStringLiteral("lpadmin did not finish: ") + process.errorString();
    }
    // A crash and a non-zero exit code both fail; the text names the arguments and carries
    // lpadmin's standard error.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QStringLiteral("lpadmin %1 failed: %2")
            .arg(arguments.join(QLatin1Char(' ')),
                 QString::fromLocal8Bit(process.readAllStandardError()));
    return QString();
}

QString CupsScheduler::addPdfQueue(const QString &queue, const QString &description)
{
    // -v attaches the queue to the cups-pdf backend, the option selects pdftocairo as renderer,
    // and -E enables the queue and makes it accept jobs.
    return lpadmin({QStringLiteral("-p"), queue, QStringLiteral("-D"), description,
                    QStringLiteral("-v"), QStringLiteral("cups-pdf:/"), QStringLiteral("-P"),
                    CupsPdfDriver, QStringLiteral("-o"),
                    QStringLiteral("pdftops-renderer-default=pdftocairo"), QStringLiteral("-E")});
}

QString CupsScheduler::setDefaultQueue(const QString &queue)
{
    return lpadmin({QStringLiteral("-d"), queue});
}

QString CupsScheduler::removeQueue(const QString &queue)
{
    return lpadmin({QStringLiteral("-x"), queue});
}

QStringList CupsScheduler::pdfFiles() const
{
    QStringList files;
    const QDir folder(outputFolder());
    // Only regular files ending in .pdf, sorted by name; other files in the folder are left out.
    for (const QString &name : folder.entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name))
        files.append(folder.filePath(name));
    return files;
}

bool CupsScheduler::waitUntilIdle(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    // Polls every 100 ms; an unreachable scheduler (-1) counts as busy.
    while (activeJobs() != 0) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(100);
    }
    return true;
}

QStringList CupsScheduler::waitForPdfs(int count, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    // Polling goes on while either condition fails, and on expiry whatever is there is returned,
    // so callers compare the size with count.
    while (activeJobs() != 0 || pdfFiles().size() < count) {
        if (deadline.hasExpired())
            break;
        QThread::msleep(100);
    }
    return pdfFiles();
}

void CupsScheduler::clearOutput()
{
    // Removes every regular file, not only PDFs; subfolders stay.
    for (const QString &file : QDir(outputFolder()).entryList(QDir::Files))
        QFile::remove(QDir(outputFolder()).filePath(file));
}

QString CupsScheduler::log() const
{
    // cupsd's own output first, then its error log; a file that does not exist adds nothing.
    return readText(m_dir.filePath(QStringLiteral("log/cupsd.out"))) +
           readText(m_dir.filePath(QStringLiteral("log/error_log")));
}

} // namespace testsupport
