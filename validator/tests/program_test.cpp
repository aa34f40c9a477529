// The real program on hostile input, as a 2 GB address space allows it: each
// run ends by itself with a clear message, none crashes or hangs.

#include "documents.h"
#include "testinvoice.h"
#include <attach/tests/attachfixtures.h>

#include <tests/support/sanitizers.h>
#include <tests/support/standinvalidator.h>
#include <validator/report.h>
#include <validator/window/findingsview.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

#include <sys/resource.h>
#include <sys/stat.h>

namespace
{

using namespace validatortest;

struct ProgramRun {
    bool ended = false;
    QProcess::ExitStatus status = QProcess::CrashExit;
    int exitCode = -1;
    QString output;
};

// Runs the program with the arguments and its address space held to
// addressSpace bytes. A run that has not ended after a minute is killed:
// that is a hang, not a speed.
ProgramRun runProgram(const QStringList &arguments, rlim_t addressSpace = 2'000'000'000)
{
    QProcess process;
    process.setChildProcessModifier([addressSpace] {
        const rlimit space{addressSpace, addressSpace};
        setrlimit(RLIMIT_AS, &space);
    });
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral(VALIDATOR_PROGRAM), arguments);
    ProgramRun run;
    run.ended = process.waitForFinished(60'000);
    if (!run.ended) {
        process.kill();
        process.waitForFinished();
    }
    run.status = process.exitStatus();
    run.exitCode = process.exitCode();
    run.output = QString::fromUtf8(process.readAll());
    return run;
}

TEST(Program, endsOnEveryHostileInputWithAClearMessage)
{
    SKIP_UNDER_ADDRESS_SANITIZER();
    QTemporaryDir dir;
    const auto file = [&](const char *name, const QByteArray &bytes) {
        const QString path = dir.filePath(QLatin1String(name));
        testsupport::writeBytes(path, bytes);
        return path;
    };
    const QString fifo = dir.filePath(QStringLiteral("fifo.xml"));
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString huge = file("huge.xml", "<a>");
    ASSERT_TRUE(QFile::resize(huge, qint64(4) << 30));

    const struct {
        const char *name;
        QString file;
        int exitCode;
        const char *message;
    } cases[] = {
        {"an entity blown up a billion times", file("entities.xml", entityBlowUp(9)), 1,
         "declares a DOCTYPE"},
        {"a FIFO nobody writes to", fifo, 2, "cannot be read: It is not a regular file."},
        {"a device without end", QStringLiteral("/dev/zero"), 2,
         "cannot be read: It is not a regular file."},
        {"a sparse file of 4 GiB", huge, 2, "cannot be read: It is larger than 32 MiB."},
        {"a hundred thousand findings", file("notes.xml", invoiceWithFaultyNotes(100'000)), 1,
         "ram:IncludedNote[100000]: Text is not allowed in this element."},
        {"a million elements deep", file("deep.xml", nestedElements(1'000'000)), 1,
         "nested deeper than 64 elements"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramRun run = runProgram({c.file});
        ASSERT_TRUE(run.ended) << "still running after a minute";
        EXPECT_EQ(run.status, QProcess::NormalExit) << run.output.right(2000).toStdString();
        EXPECT_EQ(run.exitCode, c.exitCode) << run.output.right(2000).toStdString();
        EXPECT_TRUE(run.output.contains(QLatin1String(c.message)))
            << run.output.right(2000).toStdString();
    }
}

// Memory that runs out while reading, parsing, checking or reporting makes
// the file "cannot be checked", never a verdict: a sound invoice is valid
// or not checked at every limit, and the program never crashes.
TEST(Program, memoryRunningOutAnywhereIsNeverAVerdict)
{
    SKIP_UNDER_ADDRESS_SANITIZER();
    QTemporaryDir dir;
    // Sound, and large enough that each step needs memory: 150,000 notes.
    const QString file = dir.filePath(QStringLiteral("notes.xml"));
    testsupport::writeBytes(
        file, exampleDocument("xrechnung_de_DE.xml")
                  .replace("</ram:IssueDateTime>",
                           "</ram:IssueDateTime>" +
                               QByteArray("<ram:IncludedNote><ram:Content>Hinweis</ram:Content>"
                                          "</ram:IncludedNote>")
                                   .repeated(150'000)));
    constexpr rlim_t Step = 16'000'000;
    // The least address space the program starts in, as the machine's
    // libraries decide.
    rlim_t limit = Step;
    while (limit < 2'000'000'000 && runProgram({QStringLiteral("--rules")}, limit).exitCode != 0)
        limit += Step;
    ASSERT_LT(limit, rlim_t(2'000'000'000));

    int notChecked = 0;
    for (;; limit += Step) {
        SCOPED_TRACE(limit);
        ASSERT_LT(limit, rlim_t(2'000'000'000));
        const ProgramRun run = runProgram({file}, limit);
        ASSERT_TRUE(run.ended);
        ASSERT_EQ(run.status, QProcess::NormalExit) << run.output.toStdString();
        if (run.exitCode == 0) {
            EXPECT_TRUE(
                run.output.endsWith(QStringLiteral("notes.xml: valid, 0 fatal, 0 warnings\n")))
                << run.output.toStdString();
            break;
        }
        ASSERT_EQ(run.exitCode, 2) << run.output.toStdString();
        EXPECT_EQ(run.output,
                  file + QStringLiteral(": cannot be checked: There is not enough memory.\n"));
        ++notChecked;
    }
    // The limits below the one that sufficed did run out on the way.
    EXPECT_GT(notChecked, 0);
}

// The maker's visible run hands the fatal findings to the window program
// beside it on its standard input, and starts it only when there are any: a
// stand-in window keeps what it was handed.
TEST(Program, aVisibleRunHandsItsFatalFindingsToTheWindowProgram)
{
    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("quillmark-validate"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(VALIDATOR_PROGRAM), program));
    const QString shown = dir.filePath(QStringLiteral("shown.json"));
    testsupport::writeProgram(dir.filePath(QStringLiteral("quillmark-findings")),
                              "#!/bin/sh\ncat > '" + shown.toUtf8() + "'\n");
    const auto file = [&](const char *name, const QByteArray &bytes) {
        const QString path = dir.filePath(QLatin1String(name));
        testsupport::writeBytes(path, bytes);
        return path;
    };
    const QString good = file("good.xml", exampleDocument("xrechnung_de_DE.xml"));
    const QString bad = file("bad.xml", buildInvoice(TestInvoice{})
                                            .replace(QStringLiteral("<ram:ID>R-2025-100</ram:ID>"),
                                                     QStringLiteral("<ram:ID/>"))
                                            .toUtf8());
    const QString missing = dir.filePath(QStringLiteral("missing.xml"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    const struct {
        const char *name;
        QString file;
        const char *mode;
        int exitCode;
        bool shown;
    } cases[] = {
        {"a valid file", good, "show", 0, false},
        {"fatal findings", bad, "show", 1, true},
        {"fatal findings in a hidden run", bad, "hidden", 1, false},
        {"a missing file", missing, "show", 2, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(shown);
        const attachtest::ToolRun run = attachtest::runTool(
            program,
            {QStringLiteral("-mode"), QLatin1String(c.mode), QStringLiteral("-infile"), c.file},
            environment);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.errors.toStdString();
        ASSERT_EQ(QFile::exists(shown), c.shown);
        if (!c.shown)
            continue;
        QString error;
        const std::optional<validator::FindingsView> view =
            validator::readFindingsView(readBytes(shown), &error);
        ASSERT_TRUE(view) << error.toStdString();
        EXPECT_EQ(view->file, c.file);
        EXPECT_EQ(view->validated, c.exitCode == 1);
        if (view->validated) {
            EXPECT_EQ(view->report, validator::reportFileName(c.file));
            EXPECT_GT(view->fatalCount, 0);
            EXPECT_EQ(view->rows.size(), view->fatalCount);
            EXPECT_TRUE(std::any_of(view->rows.begin(), view->rows.end(), [](const auto &row) {
                return row.rule == QStringLiteral("BR-02") && !row.message.isEmpty();
            }));
        } else {
            EXPECT_TRUE(view->unreadable);
            EXPECT_FALSE(view->reason.isEmpty());
        }
    }
}

} // namespace
