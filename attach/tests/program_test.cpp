#include "attachfixtures.h"

#include <hybridcheck.h>
#include <places.h>
#include <sanitizers.h>
#include <testfiles.h>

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

const QString AttachProgram = QStringLiteral(ATTACH_PROGRAM);

class Program : public testing::Test
{
protected:
    void SetUp() override
    {
        xml = attachtest::projectXml(QStringLiteral("zugferd_de_DE.xml"));
        writeBytes(path("2025-0042.xml"), xml);
        writeBytes(path("Rechnung.pdf"), attachtest::printedInvoice(QStringLiteral("2025-0042")));
        // The watch mode keeps its lock and log in the user's data folder.
        environment.insert(QStringLiteral("XDG_DATA_HOME"), path("data"));
    }

    QString path(const QString &name) const { return dir.filePath(name); }

    // Starts the watch mode on PDF/ and einvoices/ with the log watch.log
    // (behind the program, if given, that starts it) and waits until it says
    // where it watches.
    void startWatching(QProcess &watching, const QStringList &before = {})
    {
        QDir().mkpath(path("einvoices"));
        watching.setProcessEnvironment(environment);
        const QStringList arguments = {QStringLiteral("--watch"),
                                       QStringLiteral("--pdf-folder"),
                                       path("PDF"),
                                       QStringLiteral("--einvoices"),
                                       path("einvoices"),
                                       QStringLiteral("--log"),
                                       path("watch.log")};
        if (before.isEmpty())
            watching.start(AttachProgram, arguments);
        else
            watching.start(before.first(), before.mid(1) + QStringList(AttachProgram) + arguments);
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
        QDeadlineTimer deadline(milliseconds);
        while (!condition() && !deadline.hasExpired())
            QThread::msleep(100);
        return condition();
    }

    QTemporaryDir dir;
    QByteArray xml;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
};

TEST_F(Program, joinsChecksAndExtracts)
{
    const auto made = runTool(AttachProgram, {path("Rechnung.pdf"), path("2025-0042.xml"),
                                              QStringLiteral("-o"), path("2025-0042.pdf")});
    EXPECT_EQ(made.exitCode, 0) << made.errors.toStdString();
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
    ASSERT_EQ(runTool(AttachProgram, {path("Rechnung.pdf"), path("2025-0042.xml"),
                                      QStringLiteral("-o"), path("hybrid.pdf")})
                  .exitCode,
              0);
    const QByteArray important = "important, not to be overwritten";
    writeBytes(path("important.txt"), important);
    struct Case {
        const char *name;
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
    for (const Case &row : cases) {
        QFile::remove(out);
        ASSERT_TRUE(QFile::link(path("important.txt"), out));
        const QString output = row.arguments.last();
        const QByteArray before = readBytes(output);

        const auto run = runTool(AttachProgram, row.arguments);

        EXPECT_EQ(run.exitCode, row.exitCode) << row.name << ": " << run.errors.toStdString();
        EXPECT_EQ(readBytes(path("important.txt")), important) << row.name;
        if (row.error) {
            EXPECT_TRUE(run.errors.contains(row.error))
                << row.name << ": " << run.errors.toStdString();
            EXPECT_EQ(readBytes(output), before) << row.name;
        } else {
            EXPECT_FALSE(QFileInfo(out).isSymLink()) << row.name;
            EXPECT_NE(readBytes(out), important) << row.name;
        }
    }
    EXPECT_EQ(readBytes(path("2025-0042.xml")), xml);
}

TEST_F(Program, reportsAPdfThatIsNoHybridAndFailures)
{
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
    EXPECT_EQ(missing.errors, "The file \"" + path("missing.pdf").toUtf8() + "\" does not exist\n");
    EXPECT_FALSE(QFileInfo::exists(path("2025-0042.pdf")));

    const auto usage = runTool(AttachProgram, {path("Rechnung.pdf"), path("2025-0042.xml")});
    EXPECT_EQ(usage.exitCode, 2);
}

TEST_F(Program, watchModeJoinsWhatThePrinterWritesAndRunsOnce)
{
    QDir().mkpath(path("einvoices"));
    QProcess watching;
    watching.setProcessEnvironment(environment);
    watching.start(AttachProgram, {QStringLiteral("--watch"), QStringLiteral("--pdf-folder"),
                                   path("PDF"), QStringLiteral("--einvoices"), path("einvoices")});
    ASSERT_TRUE(watching.waitForReadyRead(10000)) << "the watch mode says where it watches";
    EXPECT_TRUE(watching.readAllStandardOutput().startsWith("Watching " + path("PDF").toUtf8()));

    const auto second = runTool(
        AttachProgram,
        {QStringLiteral("--watch"), QStringLiteral("--einvoices"), path("einvoices")}, environment);
    EXPECT_EQ(second.exitCode, 0);
    EXPECT_EQ(second.output, "The watch mode already runs.\n");

    writeBytes(path("einvoices/2025-0042.xml"), xml);
    writeBytes(path("PDF/Rechnung.pdf"), readBytes(path("Rechnung.pdf")));
    const QString hybrid = path("einvoices/2025-0042.pdf");
    QDeadlineTimer deadline(20000);
    while (!QFileInfo::exists(hybrid) && !deadline.hasExpired())
        QThread::msleep(100);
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
    end(first);

    writeBytes(path("einvoices/2025-0042.xml"), xml);
    writeBytes(path("PDF/Rechnung.pdf"), readBytes(path("Rechnung.pdf")));
    const QString hybrid = path("einvoices/2025-0042.pdf");
    QProcess second;
    startWatching(second);
    EXPECT_TRUE(waitFor(20000, [&] { return QFileInfo::exists(hybrid); }));
    end(second);

    EXPECT_TRUE(facturx::checkHybrid(hybrid).isSound());
    EXPECT_TRUE(watchLog().contains(QStringLiteral("1 PDFs in \"%1\" came or changed while the "
                                                   "watch mode did not run")
                                        .arg(path("PDF"))))
        << watchLog().toStdString();
    EXPECT_TRUE(QFileInfo::exists(path("data/PravexWorks/Quillmark/attach-watch.state")));
}

TEST_F(Program, watchModeUnderAMemoryBoundLeavesALinkToDevZeroAndAHugeFileAlone)
{
    SKIP_UNDER_ADDRESS_SANITIZER();
    QProcess watching;
    startWatching(watching, {QStringLiteral("prlimit"), QStringLiteral("--as=2000000000")});
    ASSERT_TRUE(QFile::link("/dev/zero", path("PDF/zero.pdf")));
    QFile huge(path("PDF/huge.pdf"));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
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

    writeBytes(path("einvoices/2025-0042.xml"), xml);
    writeBytes(path("PDF/Rechnung.pdf"), readBytes(path("Rechnung.pdf")));
    const QString hybrid = path("einvoices/2025-0042.pdf");
    EXPECT_TRUE(waitFor(20000, [&] { return QFileInfo::exists(hybrid); }))
        << watchLog().toStdString();
    EXPECT_EQ(watching.state(), QProcess::Running) << "it did not crash";
    end(watching);
    EXPECT_TRUE(facturx::checkHybrid(hybrid).isSound());
}

// run.sh announces what the watch mode watches: cups-pdf's folder as
// cups-pdf resolves it, whatever $HOME says.
TEST_F(Program, showsThePrintersFolderAsTheWatchModeResolvesIt)
{
    QProcessEnvironment elsewhere = environment;
    elsewhere.insert(QStringLiteral("HOME"), path("elsewhere"));
    const auto shown = runTool(AttachProgram, {QStringLiteral("--show-pdf-folder")}, elsewhere);
    EXPECT_EQ(shown.exitCode, 0);
    EXPECT_EQ(shown.output, attach::printedPdfFolder().toUtf8() + '\n');
}

// A printer's folder that cannot be made is said at the start and logged;
// the watch mode goes on, and joins once the folder is there.
TEST_F(Program, watchModeSaysWhenThePrintersFolderCannotBeMade)
{
    writeBytes(path("PDF"), "a file where the folder should be");
    QProcess watching;
    startWatching(watching);
    const QString missing = QStringLiteral("The PDF printer's folder \"%1\" is not there and "
                                           "cannot be made: nothing printed is joined until it is "
                                           "there.")
                                .arg(path("PDF"));
    EXPECT_TRUE(QString::fromUtf8(watching.readAllStandardError()).contains(missing));
    EXPECT_TRUE(watchLog().contains(missing)) << watchLog().toStdString();
    EXPECT_EQ(watching.state(), QProcess::Running);

    QFile::remove(path("PDF"));
    QDir().mkpath(path("PDF"));
    writeBytes(path("einvoices/2025-0042.xml"), xml);
    writeBytes(path("PDF/Rechnung.pdf"), readBytes(path("Rechnung.pdf")));
    EXPECT_TRUE(waitFor(20000, [&] { return QFileInfo::exists(path("einvoices/2025-0042.pdf")); }))
        << watchLog().toStdString();
    end(watching);
}

} // namespace
