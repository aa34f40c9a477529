#include "invoiceformfixture.h"

#include <platform/settings.h>
#include <platform/startup.h>
#include <tests/support/standinvalidator.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <cerrno>
#include <csignal>
#include <sys/resource.h>

namespace
{

using platform::MessageKind;

class XRechnungFlow : public InvoiceFormFixture
{
protected:
    void SetUp() override
    {
        InvoiceFormFixture::SetUp();
        validatorDir = dir.filePath(QStringLiteral("validator"));
        validator = testsupport::installStandInValidator(files, validatorDir);
    }

    // Expected path of the written document, from the number as the flow should use it after
    // trimming: for 2026-02-4711 it is <installDir>/einvoices/factur-x_Rg-2026-02-4711.xml.
    QString outputFile(const QString &invoiceNumber) const
    {
        return installDir + QStringLiteral("/einvoices/factur-x_Rg-") + invoiceNumber +
               QStringLiteral(".xml");
    }

    QString validatorDir;
    QString validator;
};

// Yields an empty array when the file cannot be opened, so a missing file and an empty one fail
// the same isEmpty check.
QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST_F(XRechnungFlow, writesValidatesAndOpensTheFile)
{
    // The blanks around the number show that the flow trims it; the file name, the launch and the
    // dialog all use 2026-02-4711.
    app::TForm1 &window = startWithInvoice(QStringLiteral(" 2026-02-4711 "),
                                           QStringLiteral("04011000-1234512345-06"));
    window.ButtonXRechnung->click();

    const QString file = outputFile(QStringLiteral("2026-02-4711"));
    const QByteArray written = contentOf(file);
    ASSERT_FALSE(written.isEmpty());
    EXPECT_TRUE(
        written.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"")); // no byte-order mark
    EXPECT_TRUE(
        written.contains("<ram:BuyerReference>04011000-1234512345-06</ram:BuyerReference>"));
    EXPECT_TRUE(written.contains("Spannpratze"));

    // Exactly one program start is expected: the validator, run hidden on the written file.
    ASSERT_EQ(desktop.started.size(), 1);
    EXPECT_EQ(desktop.started[0].program, validator);
    EXPECT_EQ(desktop.started[0].arguments,
              QStringList({QStringLiteral("-mode"), QStringLiteral("hidden"),
                           QStringLiteral("-infile"), file}));
    // The status line quotes the program and each option value, but not the option names.
    EXPECT_EQ(window.lblLog->text(), QStringLiteral("Calling Validator: \"") + validator +
                                         QStringLiteral("\" -mode \"hidden\" -infile \"") + file +
                                         QLatin1Char('"'));
    // One information box follows the validation, and the file is then handed to the desktop to
    // open.
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].kind, MessageKind::Information);
    EXPECT_EQ(dialogs.shown[0].text, QStringLiteral("XRechnung successfully created: ") + file);
    EXPECT_EQ(desktop.openedFiles, QStringList({file}));
}

TEST_F(XRechnungFlow, stopsAtTheFirstMissingPrecondition)
{
    // Each case must yield exactly one box and must leave no file, no validator start and nothing
    // named evil* in the fixture's folder.
    struct Case {
        const char *name;
        QString invoiceNumber;
        QString leitwegId;
        MessageKind kind;
        QString message;
    };
    const QString placeholder =
        QStringLiteral("A \"Leitweg ID\" (Routing ID) must be present in cell E24. Abort now!");
    const QString noNumber = QStringLiteral("No invoice number found in E21. Abort now!");
    // The placeholder cases keep the usable number 1 so only the Leitweg-ID check can fire, and
    // the number cases use Leitweg-ID x so that check passes and the number check is reached. The
    // second case shows the Leitweg-ID is trimmed first: a blank and a tab around the placeholder
    // still count as the placeholder.
    const Case cases[] = {
        {"placeholder", QStringLiteral("1"), QStringLiteral("k.A."), MessageKind::Warning,
         placeholder},
        {"placeholder with blanks", QStringLiteral("1"), QStringLiteral(" k.A.\t"),
         MessageKind::Warning, placeholder},
        {"no invoice number", QString(), QStringLiteral("x"), MessageKind::Warning, noNumber},
        {"blank invoice number", QStringLiteral("  "), QStringLiteral("x"), MessageKind::Warning,
         noNumber},
        {"a folder in the invoice number", QStringLiteral("../../evil"), QStringLiteral("x"),
         MessageKind::Warning,
         QStringLiteral("The invoice number in E21 holds a path separator and cannot be used in "
                        "a file name. Abort now!")},
        {"a backslash in the invoice number", QStringLiteral("2026\\1"), QStringLiteral("x"),
         MessageKind::Warning,
         QStringLiteral("The invoice number in E21 holds a path separator and cannot be used in "
                        "a file name. Abort now!")},
        {"a tab and a line feed in the invoice number", QStringLiteral("Rg-R\t\n-1"),
         QStringLiteral("x"), MessageKind::Warning,
         QStringLiteral("The invoice number in E21 holds a control character and cannot be used "
                        "in a file name. Abort now!")},
        {"a carriage return in the invoice number", QStringLiteral("1\r2"), QStringLiteral("x"),
         MessageKind::Warning,
         QStringLiteral("The invoice number in E21 holds a control character and cannot be used "
                        "in a file name. Abort now!")},
    };
    // dialogs.shown is cleared per case so the count of one belongs to this case, while
    // desktop.started is never cleared, so a start in any case would also fail every later one.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.shown.clear();
        app::TForm1 &window = startWithInvoice(c.invoiceNumber, c.leitwegId);
        window.XRechnung_Erzeugen();
        ASSERT_EQ(dialogs.shown.size(), 1);
        EXPECT_EQ(dialogs.shown[0].kind, c.kind);
        EXPECT_EQ(dialogs.shown[0].text, c.message);
        EXPECT_TRUE(desktop.started.isEmpty());
        EXPECT_TRUE(QDir(installDir + QStringLiteral("/einvoices")).isEmpty());
        // A number such as ../../evil must not lead to a file outside the einvoices folder, so
        // nothing matching evil* may appear in the fixture's folder.
        EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral("evil*")}).isEmpty());
    }
}

// Only the exact placeholder, after trimming, is refused. Another capitalisation, a missing final
// dot and an empty cell all pass and are written unchanged as BuyerReference, the empty one as an
// empty element.
TEST_F(XRechnungFlow, otherSpellingsOfThePlaceholderAreLeitwegIds)
{
    for (const QString &leitwegId : {QStringLiteral("K.A."), QStringLiteral("k.A"), QString()}) {
        SCOPED_TRACE(leitwegId.toStdString());
        app::TForm1 &window = startWithInvoice(QStringLiteral("7"), leitwegId);
        window.XRechnung_Erzeugen();
        EXPECT_TRUE(
            contentOf(outputFile(QStringLiteral("7")))
                .contains("<ram:BuyerReference>" + leitwegId.toUtf8() + "</ram:BuyerReference>"));
        // Removed so that the next spelling, which writes to the same number, does not meet the
        // overwrite question.
        QFile::remove(outputFile(QStringLiteral("7")));
    }
}

// With no workbook started, the click stops at the open-workbook guard before the install path,
// which is also emptied here, is looked at.
TEST_F(XRechnungFlow, withoutAWorkbookOnlyTheGuardSpeaks)
{
    setString(platform::InstallKey, platform::InstallPathValue, QString());
    app::TForm1 &window = start();
    window.ButtonXRechnung->click();
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].kind, MessageKind::Information);
    EXPECT_EQ(dialogs.shown[0].text, QStringLiteral("Please open excel invoice first!"));
}

TEST_F(XRechnungFlow, withoutAnInstallPathNothingIsRead)
{
    setString(platform::InstallKey, platform::InstallPathValue, QString());
    app::TForm1 &window = startWithInvoice(QStringLiteral("1"), QStringLiteral("x"));
    // Calls made while starting are dropped so that only those of the flow are counted.
    automation.clearCalls();
    window.XRechnung_Erzeugen();
    // The install path is checked before any cell is read, so the automation sees no call at all.
    EXPECT_EQ(shownTexts(), QStringList({QStringLiteral("QUILLMARK path not found!")}));
    EXPECT_TRUE(automation.calls().isEmpty());
}

// The first run answers No and must leave the old bytes. The second run, on the same form, answers
// Yes and must overwrite the file and validate it.
TEST_F(XRechnungFlow, anExistingFileIsKeptWhenTheAnswerIsNo)
{
    app::TForm1 &window = startWithInvoice(QStringLiteral("2026-02-4711"), QStringLiteral("x"));
    const QString file = outputFile(QStringLiteral("2026-02-4711"));
    QFile old(file);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    dialogs.answers = {platform::MessageAnswer::No};
    automation.clearCalls();

    window.XRechnung_Erzeugen();

    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].buttons, platform::MessageButtons::YesNo);
    EXPECT_EQ(dialogs.shown[0].text,
              QStringLiteral("There is already an e-invoice under this invoice number!\n\rTo avoid "
                             "accidentally overwriting it now, you should change the invoice "
                             "number (last 4 digits) manually and then click the Print button "
                             "again.\n\rOr do you want to go ahead and overwrite it now?"));
    EXPECT_EQ(contentOf(file), QByteArray("old"));
    EXPECT_TRUE(desktop.started.isEmpty());
    // Only the two cells of the checks were read; no document was built.
    EXPECT_EQ(automation.calls().filter(QStringLiteral("Range.value")).size(), 2);

    dialogs.answers = {platform::MessageAnswer::Yes};
    window.XRechnung_Erzeugen();
    EXPECT_TRUE(contentOf(file).startsWith("<?xml"));
    EXPECT_EQ(desktop.started.size(), 1);
}

// The flow does not create the einvoices folder. With the folder gone, the write fails as one
// error box naming the target path, and the validator is not run.
TEST_F(XRechnungFlow, aMissingInvoiceFolderIsReportedAndNothingIsValidated)
{
    QDir(installDir + QStringLiteral("/einvoices")).removeRecursively();
    app::TForm1 &window = startWithInvoice(QStringLiteral("1"), QStringLiteral("x"));
    window.XRechnung_Erzeugen();
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].kind, MessageKind::Error);
    EXPECT_TRUE(dialogs.shown[0].text.startsWith(QStringLiteral("Error in XRechnung_Erzeugen: ")));
    EXPECT_TRUE(dialogs.shown[0].text.contains(outputFile(QStringLiteral("1"))));
    EXPECT_TRUE(desktop.started.isEmpty());
}

// A missing validator does not end the flow: after its notice and the download page, the flow
// still reports success and opens the file, so exactly two texts are shown.
TEST_F(XRechnungFlow, aMissingValidatorOpensItsDownloadPageAndTheFlowGoesOn)
{
    QFile::remove(validator);
    app::TForm1 &window = startWithInvoice(QStringLiteral("1"), QStringLiteral("x"));
    window.XRechnung_Erzeugen();
    EXPECT_EQ(shownTexts(),
              QStringList({QStringLiteral("Pravex E-Invoice Validator not installed. Download "
                                          "page opens."),
                           QStringLiteral("XRechnung successfully created: ") +
                               outputFile(QStringLiteral("1"))}));
    EXPECT_EQ(desktop.openedUrls, QStringList({platform::settings::ValidatorDownloadPage}));
    EXPECT_EQ(desktop.openedFiles, QStringList({outputFile(QStringLiteral("1"))}));
}

// WorkbookOpened is set so that the state tick acts. The failing shapesCount makes the read of the
// tax ID show an error box. While that box is up, whileShown marks the last started spreadsheet
// application gone and runs the tick, which releases the session.
TEST_F(XRechnungFlow, spreadsheetGoneWhileTheWriterAsksEndsTheFlowWithAnError)
{
    app::TForm1 &window = startWithInvoice(QStringLiteral("1"), QStringLiteral("x"));
    form->Session().WorkbookOpened = true;
    automation.failOn(QStringLiteral("Worksheet.shapesCount"), QStringLiteral("no shapes"));
    // The tick that finds no Calc window comes while the writer's box is up.
    dialogs.whileShown = [&] {
        // Cleared before anything else so the hook fires for the first box only and not for the
        // flow's closing error.
        dialogs.whileShown = nullptr;
        automation.applications().back()->setGone(true);
        window.TimerExcelStateTimer();
    };

    window.XRechnung_Erzeugen();

    // The tick has dropped the worksheet, so the flow fails with its own error as the second box
    // and leaves the einvoices folder empty.
    EXPECT_FALSE(window.Session().FWorksheet);
    ASSERT_EQ(dialogs.shown.size(), 2);
    EXPECT_TRUE(
        dialogs.shown[0].text.startsWith(QStringLiteral("Fehler beim Auslesen der USt-IdNr.: ")));
    EXPECT_TRUE(dialogs.shown[1].text.startsWith(QStringLiteral("Error in XRechnung_Erzeugen: ")));
    EXPECT_TRUE(QDir(installDir + QStringLiteral("/einvoices")).isEmpty());
}

// Here the tick runs while the overwrite question is up. After the question the flow must notice
// that the workbook is gone and stop before writing, so the old file keeps its bytes and nothing
// is validated.
TEST_F(XRechnungFlow, workbookLetGoWhileTheOverwriteQuestionIsUpWritesNothing)
{
    app::TForm1 &window = startWithInvoice(QStringLiteral("1"), QStringLiteral("x"));
    QFile old(outputFile(QStringLiteral("1")));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    form->Session().WorkbookOpened = true;
    // The user closes Calc's window while the question is up.
    dialogs.whileShown = [&] {
        dialogs.whileShown = nullptr;
        window.TimerExcelStateTimer();
    };

    window.XRechnung_Erzeugen();

    // value(1) gives an empty string instead of failing when fewer than two texts were shown.
    EXPECT_EQ(shownTexts().value(1), QStringLiteral("Error in XRechnung_Erzeugen: The invoice "
                                                    "workbook is no longer open."));
    EXPECT_EQ(contentOf(outputFile(QStringLiteral("1"))), QByteArray("old"));
    EXPECT_TRUE(desktop.started.isEmpty());
}

// An install path ending in a separator must not yield a doubled one, because the expected path is
// built from installDir without it. The number R&D-1 is XML-escaped before it becomes part of the
// file name, giving factur-x_Rg-R&amp;D-1.xml.
TEST_F(XRechnungFlow, theInstallPathMayEndWithASeparatorAndNumbersKeepTheirEscapes)
{
    setString(platform::InstallKey, platform::InstallPathValue, installDir + QLatin1Char('/'));
    app::TForm1 &window = startWithInvoice(QStringLiteral("R&D-1"), QStringLiteral("x"));
    window.XRechnung_Erzeugen();
    EXPECT_EQ(desktop.openedFiles, QStringList({outputFile(QStringLiteral("R&amp;D-1"))}));
}

// The flow runs in a process of its own that starts as the tool does, with
// a limit on the size of the files it writes: writing the document fails
// as on a full disk, and leaves nothing behind.
TEST_F(XRechnungFlow, aFileSizeLimitFailsTheWriteAsAFullDiskDoes)
{
    // The parent run only relaunches this one test in a child process and judges it by how the
    // child exits. The child finds the variable set and takes the in-process branch below; the
    // value is only tested for being present.
    const QString limited = QStringLiteral("QUILLMARK_TEST_FILE_SIZE_LIMIT");
    if (!qEnvironmentVariableIsSet(limited.toLatin1().constData())) {
        QProcess child;
        child.setProgram(QCoreApplication::applicationFilePath());
        child.setArguments({QStringLiteral("--gtest_filter=XRechnungFlow."
                                           "aFileSizeLimitFailsTheWriteAsAFullDiskDoes")});
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(limited, QStringLiteral("4096"));
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        // Runs in the child after fork and before exec, and the file-size limit of 4096 bytes
        // survives exec. The signal is put back to its default first so that an ignored
        // disposition inherited from the parent cannot hide the limit. With that default,
        // exceeding the limit would kill the child, so the expected EFBIG error also shows that
        // the process start code below keeps the child alive.
        child.setChildProcessModifier([] {
            std::signal(SIGXFSZ, SIG_DFL);
            const rlimit size{4096, 4096};
            setrlimit(RLIMIT_FSIZE, &size);
        });
        child.start();
        // Waits up to 60 s, and the merged output is attached to each failure so the child's test
        // report can be read.
        ASSERT_TRUE(child.waitForFinished(60000));
        const std::string output = child.readAll().toStdString();
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output;
        EXPECT_EQ(child.exitCode(), 0) << output;
        return;
    }
    // Prepares the process as the tool's own start does, before the form is built.
    platform::prepareProcess();
    app::TForm1 &window = startWithInvoice(QStringLiteral("2026-02-4711"), QStringLiteral("x"));
    window.ButtonXRechnung->click();

    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].kind, MessageKind::Error);
    // The error names the path and appends the system text for EFBIG. The einvoices folder must
    // then be empty, so a partly written file is not left behind.
    EXPECT_EQ(dialogs.shown[0].text,
              QStringLiteral("Error in XRechnung_Erzeugen: Cannot write file \"") +
                  outputFile(QStringLiteral("2026-02-4711")) + QStringLiteral("\". ") +
                  qt_error_string(EFBIG));
    EXPECT_TRUE(QDir(installDir + QStringLiteral("/einvoices")).isEmpty());
    EXPECT_TRUE(desktop.started.isEmpty());
}

} // namespace
