// The real program on hostile input, as a 2 GB address space allows it: each
// run ends by itself with a clear message, none crashes or hangs.

#include "documents.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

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

// Runs the program on the file with its address space held to 2 GB. A run
// that has not ended after a minute is killed: that is a hang, not a speed.
ProgramRun runProgram(const QString &file)
{
    QProcess process;
    process.setChildProcessModifier([] {
        const rlimit space{2'000'000'000, 2'000'000'000};
        setrlimit(RLIMIT_AS, &space);
    });
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral(VALIDATOR_PROGRAM), {file});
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
        {"a sparse file of 4 GiB", huge, 2, "cannot be read: It is larger than 64 MiB."},
        {"a hundred thousand findings", file("notes.xml", invoiceWithFaultyNotes(100'000)), 1,
         "ram:IncludedNote[100000]: Text is not allowed in this element."},
        {"a million elements deep", file("deep.xml", nestedElements(1'000'000)), 1,
         "nested deeper than 64 elements"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramRun run = runProgram(c.file);
        ASSERT_TRUE(run.ended) << "still running after a minute";
        EXPECT_EQ(run.status, QProcess::NormalExit) << run.output.right(2000).toStdString();
        EXPECT_EQ(run.exitCode, c.exitCode) << run.output.right(2000).toStdString();
        EXPECT_TRUE(run.output.contains(QLatin1String(c.message)))
            << run.output.right(2000).toStdString();
    }
}

} // namespace
