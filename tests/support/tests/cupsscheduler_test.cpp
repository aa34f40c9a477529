/*
 * Checks that CupsScheduler runs a scheduler of its own: start points CUPS_SERVER at the
 * scheduler's socket, lp prints a text file through its PDF queue into the scheduler's folder, and
 * the machine's cups-pdf configuration stays unchanged. Stopping the scheduler ends and reaps its
 * process, and once the scheduler is destroyed CUPS_SERVER holds its earlier value again.
 */
#include <tests/support/cupsscheduler.h>
#include <tests/support/pdftext.h>
#include <tests/support/testfiles.h>

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace
{

// Gives an empty digest for a file it cannot read, so a missing configuration file compares equal
// before and after the run.
QByteArray digestOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

TEST(CupsScheduler, printsToItsOwnFolderAndLeavesTheMachineAsItWas)
{
    const QByteArray machineConfiguration = digestOf(QStringLiteral("/etc/cups/cups-pdf.conf"));
    // A known value, so the check after the block can show that the scheduler put back what was
    // there before it started.
    qputenv("CUPS_SERVER", "/nonexistent/cups.sock");
    qint64 pid = 0;
    {
        testsupport::CupsScheduler scheduler;
        const QString failure = scheduler.start();
        ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
        EXPECT_EQ(qgetenv("CUPS_SERVER"), QFile::encodeName(scheduler.socketPath()));

        QProcess lpstat;
        lpstat.start(QStringLiteral("lpstat"), {QStringLiteral("-l"), QStringLiteral("-p"),
                                                testsupport::CupsScheduler::PdfQueue});
        ASSERT_TRUE(lpstat.waitForFinished(10000));
        EXPECT_TRUE(lpstat.readAllStandardOutput().contains("Pravex Printer"));

        QTemporaryDir dir;
        const QString text = dir.filePath(QStringLiteral("letter.txt"));
        testsupport::writeBytes(text, "Rechnung 2025-01-4711\n");
        QProcess lp;
        // The -t title becomes the start of the PDF's file name, as the check on the file name
        // below expects.
        lp.start(QStringLiteral("lp"), {QStringLiteral("-d"), testsupport::CupsScheduler::PdfQueue,
                                        QStringLiteral("-t"), QStringLiteral("Brief"), text});
        ASSERT_TRUE(lp.waitForFinished(10000));
        ASSERT_EQ(lp.exitCode(), 0) << lp.readAllStandardError().toStdString();

        const QStringList pdfs = scheduler.waitForPdfs(1);
        ASSERT_EQ(pdfs.size(), 1) << scheduler.log().toStdString();
        EXPECT_TRUE(QFileInfo(pdfs[0]).fileName().startsWith(QStringLiteral("Brief")));
        EXPECT_TRUE(
            testsupport::pdfText(pdfs[0]).contains(QStringLiteral("Rechnung 2025-01-4711")));
        // The machine's own cups-pdf configuration is untouched while it runs.
        EXPECT_EQ(digestOf(QStringLiteral("/etc/cups/cups-pdf.conf")), machineConfiguration);

        pid = scheduler.processId();
        ASSERT_GT(pid, 0);
        // Emptying the output folder must leave no PDF files listed.
        scheduler.clearOutput();
        EXPECT_TRUE(scheduler.pdfFiles().isEmpty());
        scheduler.stop();
        EXPECT_FALSE(scheduler.isRunning());
        // An entry under /proc stays until the process has been waited for, so its absence shows
        // the process both ended and was reaped.
        EXPECT_FALSE(QFile::exists(QStringLiteral("/proc/%1").arg(pid))) << "ended and reaped";
    }
    EXPECT_EQ(qgetenv("CUPS_SERVER"), QByteArray("/nonexistent/cups.sock"));
    qunsetenv("CUPS_SERVER");
}

} // namespace
