/*
 * Runs the built attach program as its own process and checks its command-line behaviour: joining
 * a printed PDF with an invoice XML into a hybrid, checking and extracting, refusing unsafe
 * outputs, and the watch mode that joins what the PDF printer writes. The Program fixture gives
 * each test a temporary folder holding the XML and the printed PDF. It points XDG_DATA_HOME inside
 * that folder, so the watch mode's lock, pid file, state and default log stay per test.
 * WatchTakeover adds copied and registered installs to check which watch mode serves after a
 * second start. Every watch mode a test starts is ended before the fixture's folder is removed.
 */
#include "attachfixtures.h"

#include <attach/watchowner.h>
#include <platform/installation.h>

#include <attach/places.h>
#include <facturx/hybridcheck.h>
#include <tests/support/sanitizers.h>
#include <tests/support/testfiles.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <functional>

#include <signal.h>

namespace
{

using attachtest::runTool;
using testsupport::readBytes;
using testsupport::writeBytes;

// The program under test, taken from the ATTACH_PROGRAM macro.
const QString AttachProgram = QStringLiteral(ATTACH_PROGRAM);

class Program : public testing::Test
{
protected:
    void SetUp() override
    {
        // Kept as bytes so that extraction results can be compared with it exactly.
        xml = attachtest::projectXml(QStringLiteral("zugferd_de_DE.xml"));
        writeBytes(path("2025-0042.xml"), xml);
        // The printed PDF carries the same invoice number as the XML, 2025-0042, which the join
        // reports in its output.
        writeBytes(path("Rechnung.pdf"), attachtest::printedInvoice(QStringLiteral("2025-0042")));
        // The watch mode keeps its lock and log in the user's data folder.
        environment.insert(QStringLiteral("XDG_DATA_HOME"), path("data"));
    }

    QString path(const QString &name) const { return dir.filePath(name); }

    // Starts the watch mode on PDF/ and einvoices/ with the log watch.log
    // (behind the program, if given, that starts it) and waits until it says
    // where it watches.
    // The program and its einvoices folder are those of an install when
    // given.
    void startWatching(QProcess &watching, const QStringList &before = {},
                       const QString &program = AttachProgram, QString einvoices = {})
    {
        // Unless an install's folder is given, the einvoices folder lies in the temporary folder
        // and is made here before the start.
        if (einvoices.isEmpty())
            einvoices = path("einvoices");
        QDir().mkpath(einvoices);
        watching.setProcessEnvironment(environment);
        const QStringList arguments = {QStringLiteral("--watch"),
                                       QStringLiteral("--pdf-folder"),
                                       path("PDF"),
                                       QStringLiteral("--einvoices"),
                                       einvoices,
                                       QStringLiteral("--log"),
                                       path("watch.log")};
        // With a prefix such as {"prlimit", "--as=2000000000"}, the first entry becomes the
        // executable, followed by the rest of the prefix, then the attach program and its own
        // arguments.
        if (before.isEmpty())
            watching.start(program, arguments);
        else
            watching.start(before.first(), before.mid(1) + QStringList(program) + arguments);
        // Blocks for up to 10 s for the first output, so the caller goes on only once the watch
        // mode is watching.
        ASSERT_TRUE(watching.waitForReadyRead(10000)) << "the watch mode says where it watches";
        ASSERT_TRUE(watching.readAllStandardOutput().startsWith("Watching "));
    }

    // Ends the watch mode as a user's kill would.
    static void end(QProcess &watching)
    {
        // A process that is not running has the pid 0, the signal's "every
        // process of the group".
        if (watching.processId() > 0)
            ::kill(pid_t(watching.processId()), SIGTERM);
        watching.waitForFinished();
    }

    QString watchLog() const { return QString::fromUtf8(readBytes(path("watch.log"))); }

    // Waits up to the milliseconds for the condition; whether it came true.
    static bool waitFor(int milliseconds, const std::function<bool()> &condition)
    {
        // Polls every 100 ms; the final check lets a condition that came true just as the deadline
        // passed still count.
        QDeadlineTimer deadline(milliseconds);
        while (!condition() && !deadline.hasExpired())
            QThread::msleep(100);
        return condition();
    }

    QTemporaryDir dir;
    QByteArray xml;
    // Passed to every started watch mode, so a second start sees the lock of the first through the
    // same XDG_DATA_HOME.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
};

TEST_F(Program, joinsChecksAndExtracts)
{
    const auto made = runTool(AttachProgram, {path("Rechnung.pdf"), path("2025-0042.xml"),
                                              QStringLiteral("-o"), path("2025-0042.pdf")});
    EXPECT_EQ(made.exitCode, 0) << made.errors.toStdString();
    // The printed fixture has an unembedded Helvetica font, so the join reports a Ghostscript
    // conversion along with the invoice number.
    EXPECT_EQ(made.output,
              "Written " + path("2025-0042.pdf").toUtf8() +
                  " (invoice number 2025-0042, converted by Ghostscript: The font Helvetica is "
                  "not embedded.)\n");

    const auto checked = runTool(AttachProgram, {QStringLiteral("--check"), path("2025-0042.pdf"),
                                                 QStringLiteral("--xml"), path("2025-0042.xml")});
    EXPECT_EQ(checked.exitCode, 0);
    EXPECT_EQ(checked.output, path("2025-0042.pdf").toUtf8() +
                                  ": a sound hybrid invoice (invoice number 2025-0042)\n");

    const auto toStandardOutput =
        runTool(AttachProgram, {QStringLiteral("--extract"), path("2025-0042.pdf")});
    EXPECT_EQ(toStandardOutput.exitCode, 0);
    EXPECT_EQ(toStandardOutput.output, xml);
    // Extracting into a folder that does not exist fails with exit code 1; once the folder is
    // made, the same command succeeds and writes the XML unchanged.
    const auto toFile = runTool(AttachProgram, {QStringLiteral("--extract"), path("2025-0042.pdf"),
                                                QStringLiteral("-o"), path("out/factur-x.xml")});
    EXPECT_EQ(toFile.exitCode, 1) << "a missing folder is an error";
    QDir().mkpath(path("out"));
    EXPECT_EQ(runTool(AttachProgram, {QStringLiteral("--extract"), path("2025-0042.pdf"),
                                      QStringLiteral("-o"), path("out/factur-x.xml")})
                  .exitCode,
              0);
    EXPECT_EQ(readBytes(path("out/factur-x.xml")), xml);
}

// Each output is written beside its name and renamed over it: a link planted
// there is replaced, and the file it points to keeps its content; an output
// that names an input is refused before anything is read or written.
TEST_F(Program, outputsNeverGoThroughALinkNorOverAnInput)
{
    // Makes the hybrid that the extract rows read from.
    ASSERT_EQ(runTool(AttachProgram, {path("Rechnung.pdf"), path("2025-0042.xml"),
                                      QStringLiteral("-o"), path("hybrid.pdf")})
                  .exitCode,
              0);
    const QByteArray important = "important, not to be overwritten";
    writeBytes(path("important.txt"), important);
    struct Case {
        const char *name;
        // The output to check is always the last argument, so the loop finds it without parsing.
        QStringList arguments; // the output is the last argument
        int exitCode;
        const char *error; // a part of standard error; nullptr: none
    };
    const QString out = path("out.pdf");
    const Case cases[] = {
        {"joinIntoALink",
         {path("Rechnung.pdf"), path("2025-0042.xml"), QStringLiteral("-o"), out},
         0,
         nullptr},
        {"extractIntoALink",
         {QStringLiteral("--extract"), path("hybrid.pdf"), QStringLiteral("-o"), out},
         0,
         nullptr},
        {"joinOverTheXml",
         {path("Rechnung.pdf"), path("2025-0042.xml"), QStringLiteral("-o"), path("2025-0042.xml")},
         1,
         "is the input"},
        {"joinOverThePdf",
         {path("Rechnung.pdf"), path("2025-0042.xml"), QStringLiteral("-o"), path("Rechnung.pdf")},
         1,
         "is the input"},
        {"extractOverItsPdf",
         {QStringLiteral("--extract"), path("hybrid.pdf"), QStringLiteral("-o"),
          path("hybrid.pdf")},
         1,
         "is the input"},
    };
    // Each row first replaces out.pdf with a fresh link to important.txt, so every row runs with a
    // planted link there, even rows whose output is another file.
    for (const Case &row : cases) {
        QFile::remove(out);
        ASSERT_TRUE(QFile::link(path("important.txt"), out));
        const QString output = row.arguments.last();
        // Taken before the run so that a refused run can be shown to leave its output untouched.
        const QByteArray before = readBytes(output);

        const auto run = runTool(AttachProgram, row.arguments);

        EXPECT_EQ(run.exitCode, row.exitCode) << row.name << ": " << run.errors.toStdString();
        // In every row the link's target keeps its content, whether the run succeeded or was
        // refused.
        EXPECT_EQ(readBytes(path("important.txt")), important) << row.name;
        if (row.error) {
            EXPECT_TRUE(run.errors.contains(row.error))
                << row.name << ": " << run.errors.toStdString();
            EXPECT_EQ(readBytes(output), before) << row.name;
        } else {
            // A successful run leaves a regular file in place of the link, holding the new output
            // rather than the link target's text.
            EXPECT_FALSE(QFileInfo(out).isSymLink()) << row.name;
            EXPECT_NE(readBytes(out), important) << row.name;
        }
    }
    // The XML survives the joinOverTheXml row unchanged.
    EXPECT_EQ(readBytes(path("2025-0042.xml")), xml);
}

TEST_F(Program, reportsAPdfThatIsNoHybridAndFailures)
{
    // A plain printed PDF is reported as unsound with exit code 1, and each fault is listed on an
    // indented line.
    const auto checked = runTool(AttachProgram, {QStringLiteral("--check"), path("Rechnung.pdf")});
    EXPECT_EQ(checked.exitCode, 1);
    EXPECT_TRUE(checked.output.startsWith(path("Rechnung.pdf").toUtf8() +
                                          ": not a sound hybrid invoice\n"));
    EXPECT_TRUE(checked.output.contains("  fault: The font Helvetica is not embedded.\n"));

    const auto extracted =
        runTool(AttachProgram, {QStringLiteral("--extract"), path("Rechnung.pdf")});
    EXPECT_EQ(extracted.exitCode, 1);
    EXPECT_EQ(extracted.errors,
              "\"" + path("Rechnung.pdf").toUtf8() + "\" carries no embedded factur-x.xml\n");

    const auto missing = runTool(AttachProgram, {path("missing.pdf"), path("2025-0042.xml"),
                                                 QStringLiteral("-o"), path("2025-0042.pdf")});
    EXPECT_EQ(missing.exitCode, 1);
    // A missing input fails before any output is made.
    EXPECT_EQ(missing.errors, "The file \"" + path("missing.pdf").toUtf8() + "\" does not exist\n");
    EXPECT_FALSE(QFileInfo::exists(path("2025-0042.pdf")));

    // Without -o a join is a usage error, which gives exit code 2, not 1.
    const auto usage = runTool(AttachProgram, {path("Rechnung.pdf"), path("2025-0042.xml")});
    EXPECT_EQ(usage.exitCode, 2);
}

TEST_F(Program, watchModeJoinsWhatThePrinterWritesAndRunsOnce)
{
    QDir().mkpath(path("einvoices"));
    QProcess watching;
    watching.setProcessEnvironment(environment);
    // Started without --log, so the log goes to its default place under the data folder.
    watching.start(AttachProgram, {QStringLiteral("--watch"), QStringLiteral("--pdf-folder"),
                                   path("PDF"), QStringLiteral("--einvoices"), path("einvoices")});
    ASSERT_TRUE(watching.waitForReadyRead(10000)) << "the watch mode says where it watches";
    EXPECT_TRUE(watching.readAllStandardOutput().startsWith("Watching " + path("PDF").toUtf8()));

    // A second start with the same environment finds the first one running, says so and exits with
    // code 0.
    const auto second = runTool(
        AttachProgram,
        {QStringLiteral("--watch"), QStringLiteral("--einvoices"), path("einvoices")}, environment);
    EXPECT_EQ(second.exitCode, 0);
    EXPECT_EQ(second.output, "The watch mode already runs.\n");

    // The XML goes into einvoices before the PDF appears in the printer's folder.
    writeBytes(path("einvoices/2025-0042.xml"), xml);
    writeBytes(path("PDF/Rechnung.pdf"), readBytes(path("Rechnung.pdf")));
    const QString hybrid = path("einvoices/2025-0042.pdf");
    QDeadlineTimer deadline(20000);
    while (!QFileInfo::exists(hybrid) && !deadline.hasExpired())
        QThread::msleep(100);
    // Killed outright here; the log is read afterwards from the data folder.
    watching.kill();
    watching.waitForFinished();

    EXPECT_TRUE(facturx::checkHybrid(hybrid).isSound());
    const QString log = QString::fromUtf8(readBytes(path("data/PravexWorks/Quillmark/attach.log")));
    EXPECT_TRUE(
        log.contains(QStringLiteral("Joined \"%1\" and \"%2\" into \"%3\", converted by "
                                    "Ghostscript: The font Helvetica is not embedded.")
                         .arg(path("PDF/Rechnung.pdf"), path("einvoices/2025-0042.xml"), hybrid)))
        << log.toStdString();
}

TEST_F(Program, watchModeJoinsAPdfPrintedWhileItWasNotRunning)
{
    QProcess first;
    startWatching(first);
    // Running once and ending leaves state behind, so that the second start can find PDFs that
    // arrived while no watch mode ran.
    end(first);

    writeBytes(path("einvoices/2025-0042.xml"), xml);
    writeBytes(path("PDF/Rechnung.pdf"), readBytes(path("Rechnung.pdf")));
    const QString hybrid = path("einvoices/2025-0042.pdf");
    QProcess second;
    startWatching(second);
    EXPECT_TRUE(waitFor(20000, [&] { return QFileInfo::exists(hybrid); }));
    end(second);

    EXPECT_TRUE(facturx::checkHybrid(hybrid).isSound());
    // The second start reports the one PDF written between the two runs and then joins it.
    EXPECT_TRUE(watchLog().contains(QStringLiteral("1 PDFs in \"%1\" came or changed while the "
                                                   "watch mode did not run")
                                        .arg(path("PDF"))))
        << watchLog().toStdString();
    EXPECT_TRUE(QFileInfo::exists(path("data/PravexWorks/Quillmark/attach-watch.state")));
}

TEST_F(Program, watchModeUnderAMemoryBoundLeavesALinkToDevZeroAndAHugeFileAlone)
{
    // The address sanitizer reserves far more address space than the bound below allows.
    SKIP_UNDER_ADDRESS_SANITIZER();
    QProcess watching;
    // prlimit caps the address space at 2e9 bytes, so reading /dev/zero or the huge file whole
    // could not succeed within it.
    startWatching(watching, {QStringLiteral("prlimit"), QStringLiteral("--as=2000000000")});
    ASSERT_TRUE(QFile::link("/dev/zero", path("PDF/zero.pdf")));
    QFile huge(path("PDF/huge.pdf"));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    // 8 << 30 is 8589934592 bytes, the size named in the expected log line; resize sets the size
    // without writing the bytes.
    ASSERT_TRUE(huge.resize(qint64(8) << 30));
    huge.close();

    const QString zeroLine = QStringLiteral("Left \"%1\" alone: it is a symbolic link, not a "
                                            "regular file.")
                                 .arg(path("PDF/zero.pdf"));
    const QString hugeLine =
        QStringLiteral("Left \"%1\" alone: it holds 8589934592 bytes").arg(path("PDF/huge.pdf"));
    EXPECT_TRUE(waitFor(10000, [&] {
        return watchLog().contains(zeroLine) && watchLog().contains(hugeLine);
    })) << watchLog().toStdString();

    // After leaving both files alone, the watch mode must still join an ordinary printout.
    writeBytes(path("einvoices/2025-0042.xml"), xml);
    writeBytes(path("PDF/Rechnung.pdf"), readBytes(path("Rechnung.pdf")));
    const QString hybrid = path("einvoices/2025-0042.pdf");
    EXPECT_TRUE(waitFor(20000, [&] { return QFileInfo::exists(hybrid); }))
        << watchLog().toStdString();
    EXPECT_EQ(watching.state(), QProcess::Running) << "it did not crash";
    end(watching);
    EXPECT_TRUE(facturx::checkHybrid(hybrid).isSound());
}

// An install of the attach tool in a folder of the case: its program, a
// copy of the one built (made anew, as a reinstall does, when it is there),
// registered as the install step does, and its einvoices folder.
struct Install {
    // The canonical path of the copied program, as install returns it, which is the form compared
    // with the pid file.
    QString program;
    QString einvoices;
};

class WatchTakeover : public Program
{
protected:
    // Removing the old copy before copying mimics a reinstall, which gives a new file with the
    // same path. Each install registers its own machine file under its folder, while all installs
    // share one user.reg.
    Install install(const QString &name)
    {
        const Install made{path(name + "/bin/quillmark-attach"), path(name + "/einvoices")};
        QDir().mkpath(path(name + "/bin"));
        QFile::remove(made.program);
        EXPECT_TRUE(QFile::copy(AttachProgram, made.program));
        platform::registerInstallation(
            platform::RegistryFiles{path(name + "/etc/quillmark/HKEY_LOCAL_MACHINE.reg"),
                                    path("user.reg")},
            path(name));
        // expectPidFileNames compares the pid file against this canonical path.
        return {QFileInfo(made.program).canonicalFilePath(), made.einvoices};
    }

    QString pidFile() const { return path("data/PravexWorks/Quillmark/attach-watch.pid"); }

    // The pid file names the process with the install's program and folder.
    void expectPidFileNames(const QProcess &watching, const Install &at) const
    {
        const std::optional<attach::WatchOwner> named = attach::readPidFile(pidFile());
        ASSERT_TRUE(named.has_value()) << readBytes(pidFile()).toStdString();
        EXPECT_EQ(named->pid, watching.processId());
        EXPECT_EQ(named->program, at.program);
        // The identity distinguishes a program made anew at the same path, as in the reinstall
        // row.
        EXPECT_EQ(named->programIdentity, attach::programIdentity(at.program));
        EXPECT_EQ(named->einvoices, at.einvoices);
    }

    // A printout made now lands as a hybrid in the einvoices folder given.
    void expectJoinedInto(const QString &einvoices)
    {
        writeBytes(einvoices + QStringLiteral("/2025-0042.xml"), xml);
        writeBytes(path("PDF/Rechnung.pdf"), readBytes(path("Rechnung.pdf")));
        const QString hybrid = einvoices + QStringLiteral("/2025-0042.pdf");
        EXPECT_TRUE(waitFor(20000, [&] { return QFileInfo::exists(hybrid); }))
            << watchLog().toStdString();
    }
};

struct TakeoverCase {
    const char *name;
    const char *second; // the install of the second start
    bool reinstalled;   // its program made anew before the second start
    bool firstEnds;
};

void PrintTo(const TakeoverCase &row, std::ostream *os)
{
    *os << row.name;
}

class WatchTakeoverOf : public WatchTakeover, public testing::WithParamInterface<TakeoverCase>
{
};

// anotherInstall is a different install, aReinstallWithTheOldProgramDeleted re-makes the first
// install's program, and theSameInstallAgain starts the unchanged first program again. Only the
// last one leaves the first watch mode serving.
const TakeoverCase TakeoverCases[] = {
    {"anotherInstall", "second", false, true},
    {"aReinstallWithTheOldProgramDeleted", "first", true, true},
    {"theSameInstallAgain", "first", false, false},
};

TEST_P(WatchTakeoverOf, leavesTheInstallLastStartedServing)
{
    const Install first = install(QStringLiteral("first"));
    QProcess a;
    startWatching(a, {}, first.program, first.einvoices);
    const qint64 firstPid = a.processId();
    // The first install is reused as it stands only when the row neither reinstalls nor names
    // another install.
    const Install second = GetParam().reinstalled || QString(GetParam().second) != "first"
                               ? install(QString::fromLatin1(GetParam().second))
                               : first;

    // Started as run.sh starts it: the einvoices folder is the registered one.
    QProcess b;
    b.setProcessEnvironment(environment);
    // No --einvoices is given here, so the watch mode must take the folder from the registration
    // that install made.
    b.start(second.program, {QStringLiteral("--watch"), QStringLiteral("--pdf-folder"), path("PDF"),
                             QStringLiteral("--log"), path("watch.log")});
    // The longer wait covers a second start that first ends the running one.
    ASSERT_TRUE(b.waitForReadyRead(15000)) << b.readAllStandardError().toStdString();
    const QByteArray said = b.readAllStandardOutput();

    if (GetParam().firstEnds) {
        EXPECT_TRUE(said.startsWith("Watching ")) << said.toStdString();
        EXPECT_TRUE(a.waitForFinished(10000)) << "the first watch mode was ended";
        EXPECT_EQ(b.state(), QProcess::Running);
        expectPidFileNames(b, second);
        // The takeover is logged with both programs, both pids and the install now served.
        EXPECT_TRUE(watchLog().contains(
            QStringLiteral("Watch mode of %1 (pid %2) started, serving the install \"%3\", in "
                           "place of the watch mode of %4 (pid %5).")
                .arg(second.program)
                .arg(b.processId())
                .arg(path(GetParam().second), first.program)
                .arg(firstPid)))
            << watchLog().toStdString();
        expectJoinedInto(second.einvoices);
        end(b);
    } else {
        // An unchanged program of the same install does not replace the running one; it only
        // reports that one already runs.
        EXPECT_EQ(said, "The watch mode already runs.\n");
        EXPECT_TRUE(b.waitForFinished(10000));
        EXPECT_EQ(b.exitCode(), 0);
        EXPECT_EQ(a.state(), QProcess::Running);
        expectPidFileNames(a, first);
        expectJoinedInto(first.einvoices);
        end(a);
    }
}

INSTANTIATE_TEST_SUITE_P(Installs, WatchTakeoverOf, testing::ValuesIn(TakeoverCases),
                         [](const auto &info) { return std::string(info.param.name); });

// A pid file naming a process that is no watch mode of the attach tool
// (left from a crash, its pid taken since) is never signalled: neither when
// no watch mode runs nor when the pid file names it in place of the one
// that holds the lock, which is ended instead.
TEST_F(WatchTakeover, neverSignalsAProcessThatIsNoWatchMode)
{
    // A plain sleep, and a shell whose command line contains --watch, so that an argument alone
    // cannot pass it off as a watch mode.
    const QStringList strangers[] = {
        {QStringLiteral("sleep"), QStringLiteral("60")},
        {QStringLiteral("sh"), QStringLiteral("-c"), QStringLiteral("sleep 60"),
         QStringLiteral("--watch")},
    };
    for (const QStringList &stranger : strangers) {
        for (const bool watchModeRuns : {false, true}) {
            SCOPED_TRACE(stranger.join(u' ').toStdString() +
                         (watchModeRuns ? ", a watch mode runs" : ", none runs"));
            QProcess other;
            other.start(stranger.first(), stranger.mid(1));
            ASSERT_TRUE(other.waitForStarted());
            QProcess a;
            if (watchModeRuns)
                startWatching(a);
            // A pid file naming the stranger's pid together with the attach program, as a crash
            // followed by pid reuse could leave it.
            writeBytes(pidFile(), "pid " + QByteArray::number(other.processId()) + "\nprogram " +
                                      AttachProgram.toUtf8() + "\n");

            const Install second = install(QStringLiteral("second"));
            QProcess b;
            startWatching(b, {}, second.program, second.einvoices);
            if (watchModeRuns) {
                // When a real watch mode holds the lock, that one is ended instead of the
                // stranger.
                EXPECT_TRUE(a.waitForFinished(10000)) << "the lock's holder was ended";
            }
            // Still running after half a second counts as not signalled.
            EXPECT_FALSE(other.waitForFinished(500)) << "it was not signalled";
            expectPidFileNames(b, second);
            end(b);
            // The stranger is killed here, since nothing in the code under test was allowed to end
            // it.
            other.kill();
            other.waitForFinished();
        }
    }
}

// run.sh announces what the watch mode watches: cups-pdf's folder as
// cups-pdf resolves it, whatever $HOME says.
TEST_F(Program, showsThePrintersFolderAsTheWatchModeResolvesIt)
{
    QProcessEnvironment elsewhere = environment;
    elsewhere.insert(QStringLiteral("HOME"), path("elsewhere"));
    // $HOME points at a folder that does not exist, yet the shown folder must equal what this test
    // process resolves with its own environment.
    const auto shown = runTool(AttachProgram, {QStringLiteral("--show-pdf-folder")}, elsewhere);
    EXPECT_EQ(shown.exitCode, 0);
    EXPECT_EQ(shown.output, attach::printedPdfFolder().toUtf8() + '\n');
}

// A printer's folder that cannot be made is said at the start and logged;
// the watch mode goes on, and joins once the folder is there.
TEST_F(Program, watchModeSaysWhenThePrintersFolderCannotBeMade)
{
    // A file at the folder's path makes creating the folder fail.
    writeBytes(path("PDF"), "a file where the folder should be");
    QProcess watching;
    startWatching(watching);
    const QString missing = QStringLiteral("The PDF printer's folder \"%1\" is not there and "
                                           "cannot be made: nothing printed is joined until it is "
                                           "there.")
                                .arg(path("PDF"));
    // The message appears both on standard error at the start and in the log.
    EXPECT_TRUE(QString::fromUtf8(watching.readAllStandardError()).contains(missing));
    EXPECT_TRUE(watchLog().contains(missing)) << watchLog().toStdString();
    EXPECT_EQ(watching.state(), QProcess::Running);

    // Once a folder replaces the file, the still-running watch mode joins what arrives there.
    QFile::remove(path("PDF"));
    QDir().mkpath(path("PDF"));
    writeBytes(path("einvoices/2025-0042.xml"), xml);
    writeBytes(path("PDF/Rechnung.pdf"), readBytes(path("Rechnung.pdf")));
    EXPECT_TRUE(waitFor(20000, [&] { return QFileInfo::exists(path("einvoices/2025-0042.pdf")); }))
        << watchLog().toStdString();
    end(watching);
}

} // namespace
