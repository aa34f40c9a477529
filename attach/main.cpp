// quillmark-attach: joins a printed invoice and its XML into one ZUGFeRD /
// Factur-X PDF/A-3, checks such a hybrid, takes its XML back out, or
// watches the PDF printer's folder and joins by itself.

#include "hybrid.h"
#include "places.h"
#include "watcher.h"
#include "watchowner.h"
#include <attach/gui/attachwindow.h>

#include <base/boundedfile.h>
#include <base/replacefile.h>
#include <cii/xmlreader.h>
#include <facturx/hybridcheck.h>
#include <facturx/inputfiles.h>
#include <platform/clock.h>
#include <platform/paths.h>

#include <QApplication>
#include <QCommandLineParser>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QTextStream>
#include <QThread>
#include <QTimer>

#include <cstdio>

namespace
{

// UsageError is returned for a command line that cannot be parsed or a make call without its
// arguments. Failure is returned for anything that goes wrong after the arguments were accepted,
// including a hybrid that is not sound.
enum ExitCode { Success = 0, Failure = 1, UsageError = 2 };

// The watch mode's QTimer calls Watcher::tick at this interval, in milliseconds.
const int WatchTickMs = 500;
// How long a watch mode that was asked to end is waited for.
const int TakeOverMs = 5000;

// One stream per channel is built on first use and shared by every caller, so text written through
// out() keeps its order. It must be flushed before stdout is written by other means.
QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

QTextStream &err()
{
    static QTextStream stream(stderr);
    return stream;
}

// Every member is registered with the parser in main, and the modes read their values back through
// these same objects, so a new option needs both a member here and an entry in addOptions.
struct Options {
    QCommandLineOption output{{QStringLiteral("o"), QStringLiteral("output")},
                              QStringLiteral("The file to write."),
                              QStringLiteral("file")};
    QCommandLineOption check{QStringLiteral("check"),
                             QStringLiteral("Reports whether the PDF is a sound hybrid invoice."),
                             QStringLiteral("pdf")};
    QCommandLineOption xml{QStringLiteral("xml"),
                           QStringLiteral("With --check: the XML file the embedded one must equal "
                                          "(without it the comparison is left out)."),
                           QStringLiteral("file")};
    QCommandLineOption extract{QStringLiteral("extract"),
                               QStringLiteral("Writes the embedded invoice XML (to standard "
                                              "output without -o)."),
                               QStringLiteral("pdf")};
    QCommandLineOption watch{QStringLiteral("watch"),
                             QStringLiteral("Joins every PDF the PDF printer writes with the "
                                            "invoice XML whose number, grand total and issue "
                                            "date it shows, until ended.")};
    QCommandLineOption window{QStringLiteral("window"),
                              QStringLiteral("Shows the window (also without arguments).")};
    QCommandLineOption pdfFolder{
        QStringLiteral("pdf-folder"),
        QStringLiteral("The PDF printer's folder (default: cups-pdf's, see --show-pdf-folder)."),
        QStringLiteral("folder")};
    QCommandLineOption showPdfFolder{
        QStringLiteral("show-pdf-folder"),
        QStringLiteral("Prints the folder cups-pdf writes this user's PDFs to (its \"Out\" "
                       "setting, ${HOME} and ${USER} taken from the password database), which "
                       "the watch mode watches.")};
    QCommandLineOption einvoices{QStringLiteral("einvoices"),
                                 QStringLiteral("The invoice XML folder (default: the registered "
                                                "installation's einvoices)."),
                                 QStringLiteral("folder")};
    QCommandLineOption log{QStringLiteral("log"), QStringLiteral("The watch mode's log file."),
                           QStringLiteral("file")};
};

// The two folders, or an empty einvoices folder (reported) when none is
// registered.
attach::WatchFolders folders(const QCommandLineParser &parser, const Options &options,
                             const QString &programDir)
{
    // Options given on the command line win over the defaults. Only the einvoices default reads
    // the installation registry; its RegistryError is reported here instead of thrown, which
    // leaves the folder empty.
    attach::WatchFolders result;
    result.printed = parser.isSet(options.pdfFolder) ? parser.value(options.pdfFolder)
                                                     : attach::printedPdfFolder();
    try {
        result.einvoices =
            parser.isSet(options.einvoices)
                ? parser.value(options.einvoices)
                : attach::registeredEinvoicesFolder(platform::installedRegistryFiles(programDir));
    } catch (const platform::RegistryError &e) {
        err() << e.message() << '\n';
    }
    // An empty folder from either cause gets this message, so a registry failure prints two lines.
    if (result.einvoices.isEmpty())
        err() << "Quillmark path not found. Please reinstall the software!\n";
    return result;
}

int make(const QStringList &positional, const QCommandLineParser &parser, const Options &options)
{
    // Exactly two positional arguments, the PDF then the XML, plus an output name are required.
    // Anything else exits with UsageError before any file is read.
    if (positional.size() != 2 || !parser.isSet(options.output)) {
        err() << "usage: quillmark-attach INVOICE.pdf INVOICE.xml -o OUT.pdf\n";
        return UsageError;
    }
    const QString outFile = parser.value(options.output);
    // The current time is taken once and handed in. An AttachError from makeHybrid passes up to
    // main's handler.
    const attach::HybridMade made = attach::makeHybrid(positional.at(0), positional.at(1), outFile,
                                                       platform::SystemClock().now());
    out() << "Written " << outFile << " (invoice number " << made.invoiceNumber << ", "
          << attach::madeHow(made) << ")\n";
    return Success;
}

int check(const QCommandLineParser &parser, const Options &options)
{
    const QString file = parser.value(options.check);
    // When --xml is not given, value() returns an empty string, and that is what checkHybrid
    // receives.
    const facturx::HybridReport report = facturx::checkHybrid(file, parser.value(options.xml));
    if (report.isSound())
        out() << file << ": a sound hybrid invoice (invoice number " << report.invoiceNumber
              << ")\n";
    else
        out() << file << ": not a sound hybrid invoice\n";
    // Faults and notes are listed in both outcomes; only the exit code tells a script whether the
    // hybrid is sound.
    for (const QString &fault : report.faults)
        out() << "  fault: " << fault << '\n';
    for (const QString &note : report.notes)
        out() << "  note: " << note << '\n';
    return report.isSound() ? Success : Failure;
}

int extract(const QCommandLineParser &parser, const Options &options)
{
    const QByteArray xml = facturx::extractInvoiceXml(parser.value(options.extract));
    if (!parser.isSet(options.output)) {
        // The buffered text stream is flushed first so that raw bytes written through stdio cannot
        // overtake text queued earlier.
        out().flush();
        std::fwrite(xml.constData(), 1, size_t(xml.size()), stdout);
        // A failed flush, such as one into a closed pipe, becomes Failure, so an incomplete output
        // is not reported as success.
        return std::fflush(stdout) == 0 ? Success : Failure;
    }
    const QString outFile = parser.value(options.output);
    // Canonical paths resolve links and relative names, so the input reached under another name is
    // refused too. The exists() test comes first because a missing output has no canonical path to
    // compare.
    if (QFileInfo(outFile).exists() &&
        QFileInfo(outFile).canonicalFilePath() ==
            QFileInfo(parser.value(options.extract)).canonicalFilePath()) {
        err() << "The output \"" << outFile << "\" is the input: choose another name\n";
        return Failure;
    }
    // replaceFile reports through FileError, not AttachError, so main's handler would not catch
    // it; it is turned into Failure here.
    try {
        base::replaceFile(outFile, xml);
    } catch (const base::FileError &e) {
        err() << e.message() << '\n';
        return Failure;
    }
    return Success;
}

// The watch mode holding the lock: as the pid file names it when that names
// the lock's holder, else known by its pid alone (a watch mode that wrote
// no pid file), which never serves as this one.
attach::WatchOwner lockHolder(const QLockFile &lock)
{
    qint64 pid = 0;
    QString host;
    QString application;
    lock.getLockInfo(&pid, &host, &application);
    // The pid file is used only when its pid equals the one the lock records. Otherwise a leftover
    // pid file of an earlier watch mode is ignored.
    const std::optional<attach::WatchOwner> named = attach::readPidFile(attach::watchPidFile());
    if (named && named->pid == pid)
        return *named;
    attach::WatchOwner holder;
    holder.pid = pid;
    return holder;
}

// Whether the watch process ended (or is no watch process) within the time.
bool endedWithin(qint64 pid, int milliseconds)
{
    // Polls every 50 ms, so a wait of TakeOverMs makes about 100 checks. A pid that is no longer a
    // watch process counts as ended at once.
    QDeadlineTimer deadline(milliseconds);
    while (attach::isWatchProcess(pid)) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
    return true;
}

// Takes the watch mode over for this process: true when it is this one's
// now, with the watch mode it ended in *replaced. A running one of the same
// program serving the same install is left to serve (*alreadyRuns). One of
// another install or an older program is ended by its pid, after checking
// that the pid is a watch process of this user's attach tool; so is one the
// pid file names whose lock Qt took as stale (its program file was
// replaced, so /proc names it as deleted).
bool takeOver(QLockFile &lock, const attach::WatchOwner &self,
              std::optional<attach::WatchOwner> *replaced, bool *alreadyRuns)
{
    // tryLock(0) returns at once. It also succeeds when Qt removes a stale lock, which is why the
    // pid file is then read for a watch mode that may still run.
    if (lock.tryLock(0)) {
        const std::optional<attach::WatchOwner> named = attach::readPidFile(attach::watchPidFile());
        if (named && attach::endWatchProcess(named->pid)) {
            *replaced = named;
            // A watch mode that outlives the wait is only reported; this process keeps the lock it
            // already holds.
            if (!endedWithin(named->pid, TakeOverMs))
                err() << "The watch mode of " << named->program << " (pid " << named->pid
                      << ") did not end.\n";
        }
        return true;
    }
    // LockFailedError means another process holds the lock. Any other error means the lock file
    // cannot be used at all, and nothing is ended.
    if (lock.error() != QLockFile::LockFailedError) {
        err() << "Cannot take the lock " << attach::watchLockFile() << '\n';
        return false;
    }
    const attach::WatchOwner holder = lockHolder(lock);
    // The same program serving the same install is left running, and watch() then exits with
    // Success.
    if (holder.servesAs(self)) {
        *alreadyRuns = true;
        return false;
    }
    // tryLock waits up to TakeOverMs for the ended holder to free the lock. Either failure returns
    // false without the lock.
    if (!attach::endWatchProcess(holder.pid) || !lock.tryLock(TakeOverMs)) {
        err() << "The watch mode runs (pid " << holder.pid << ", lock " << attach::watchLockFile()
              << ") and cannot be ended.\n";
        return false;
    }
    *replaced = holder;
    return true;
}

int watch(const QCommandLineParser &parser, const Options &options)
{
    const attach::WatchFolders watched =
        folders(parser, options, QCoreApplication::applicationDirPath());
    // Without an einvoices folder there is nowhere to write hybrids, so the watch mode does not
    // start; folders() has already printed why.
    if (watched.einvoices.isEmpty())
        return Failure;
    // QLockFile cannot create its file in a missing folder, so the folder is made first.
    QDir().mkpath(QFileInfo(attach::watchLockFile()).absolutePath());
    QLockFile lock(attach::watchLockFile());
    const attach::WatchOwner self = attach::thisWatchOwner(watched.einvoices);
    std::optional<attach::WatchOwner> replaced;
    bool alreadyRuns = false;
    if (!takeOver(lock, self, &replaced, &alreadyRuns)) {
        if (!alreadyRuns)
            return Failure;
        out() << "The watch mode already runs.\n";
        return Success;
    }
    platform::SystemClock clock;
    attach::AttachLog log(parser.isSet(options.log) ? parser.value(options.log)
                                                    : attach::watchLogFile());
    // All in one arg(), so that a "%" in a path is never taken for a marker.
    QString started = QStringLiteral("Watch mode of %1 (pid %2) started, serving the install "
                                     "\"%3\"")
                          .arg(self.program, QString::number(self.pid),
                               QFileInfo(watched.einvoices).absolutePath());
    // The replaced mode's program is named only when known; a holder found by its pid alone has
    // none.
    if (replaced)
        started +=
            QStringLiteral(", in place of the watch mode %1(pid %2)")
                .arg(replaced->program.isEmpty() ? QString() : "of " + replaced->program + u' ',
                     QString::number(replaced->pid));
    log.write(clock.now(), started + u'.');
    // A pid file that cannot be written is reported and logged but does not stop the watch mode. A
    // later takeover then knows this process only by the lock's pid.
    try {
        base::replaceFile(attach::watchPidFile(), attach::pidFileContent(self));
    } catch (const base::FileError &e) {
        err() << e.message() << '\n';
        log.write(clock.now(), e.message());
    }
    // When the printer's folder cannot be made, the watch mode runs on regardless.
    if (!QDir().mkpath(watched.printed)) {
        const QString missing =
            QStringLiteral("The PDF printer's folder \"%1\" is not there and cannot be made: "
                           "nothing printed is joined until it is there.")
                .arg(watched.printed);
        err() << missing << '\n';
        err().flush();
        log.write(clock.now(), missing);
    }
    // The lock, clock, log and watcher are all locals that live until exec() returns, which keeps
    // the lock held for the whole watch mode.
    attach::Watcher watcher(watched, attach::watchStateFile(), clock, log);
    watcher.start();
    out() << "Watching " << watched.printed << "; hybrids go to " << watched.einvoices
          << "; log: " << log.fileName() << '\n';
    out().flush();
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { watcher.tick(); });
    timer.start(WatchTickMs);
    return QCoreApplication::exec();
}

int showWindow(const QCommandLineParser &parser, const Options &options)
{
    platform::SystemClock clock;
    // folders() may yield an empty einvoices folder; unlike the watch mode, the window is shown
    // anyway.
    attach::AttachWindow window(folders(parser, options, QApplication::applicationDirPath()),
                                clock);
    window.show();
    return QApplication::exec();
}

} // namespace

int main(int argc, char *argv[])
{
    // Arguments are decoded from the local 8-bit encoding and handed to parse() rather than
    // process(). That way a bad command line returns UsageError here instead of Qt exiting on its
    // own, and no application object is needed yet.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));

    Options options;
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Joins a printed invoice and its Cross Industry Invoice XML into one "
                       "ZUGFeRD / Factur-X PDF/A-3.\n\nIt reads regular files only: a PDF of at "
                       "most %1, an XML file of at most %2 (as an embedded file too, after "
                       "decompression), nested at most %3 elements deep, without a DOCTYPE. "
                       "It writes by replacing the output, never through a link at its name.")
            .arg(base::sizeText(cii::MaxPdfBytes), base::sizeText(cii::MaxXmlBytes))
            .arg(cii::MaxXmlDepth));
    parser.addHelpOption();
    parser.addOptions({options.output, options.check, options.xml, options.extract, options.watch,
                       options.window, options.pdfFolder, options.showPdfFolder, options.einvoices,
                       options.log});
    parser.addPositionalArgument(QStringLiteral("pdf"), QStringLiteral("The printed invoice."));
    parser.addPositionalArgument(QStringLiteral("xml"), QStringLiteral("Its invoice XML."));
    if (!parser.parse(arguments)) {
        QTextStream(stderr) << parser.errorText() << '\n';
        return UsageError;
    }
    const QStringList positional = parser.positionalArguments();
    // Any positional argument or mode option means command-line use. A bare call, --window, or
    // folder and log options alone open the window.
    const bool commandLine = !positional.isEmpty() || parser.isSet(options.check) ||
                             parser.isSet(options.extract) || parser.isSet(options.watch) ||
                             parser.isSet(options.showPdfFolder) ||
                             parser.isSet(QStringLiteral("help"));

    // Only the window needs a display.
    if (!commandLine) {
        // The application object must exist before showWindow builds any widget, and it stays
        // alive until the event loop returns.
        QApplication app(argc, argv);
        return showWindow(parser, options);
    }
    QCoreApplication app(argc, argv);
    if (parser.isSet(QStringLiteral("help"))) {
        out() << parser.helpText();
        return Success;
    }
    if (parser.isSet(options.showPdfFolder)) {
        out() << attach::printedPdfFolder() << '\n';
        return Success;
    }
    // Modes are tried in a fixed order, so when several are given only the first runs: --check,
    // then --extract, then --watch, and last the joining. An AttachError from any of them ends in
    // Failure with its message.
    try {
        if (parser.isSet(options.check))
            return check(parser, options);
        if (parser.isSet(options.extract))
            return extract(parser, options);
        if (parser.isSet(options.watch))
            return watch(parser, options);
        return make(positional, parser, options);
    } catch (const attach::AttachError &e) {
        err() << e.message() << '\n';
        return Failure;
    }
}
