#include "invoiceformfixture.h"

#include <platform/paths.h>
#include <platform/settings.h>
#include <tests/support/testfiles.h>

#include <QDir>
#include <QFile>

namespace
{

using platform::MessageKind;
using testsupport::PrintJob;

// Shown, along with opening the download page, whenever the attach tool cannot be found.
const QString AttachToolMissing =
    QStringLiteral("The necessary software \"Pravex STITCHWELL\" isn't installed\n\rPlease "
                   "download an install the program from the page that we now open with your "
                   "default browser!");
// The application's printer before the flow starts; it must be set again after printing.
const QString Former = QStringLiteral("Office Printer on OFFICE");
// The sheets the print job covers; they also stay selected afterwards.
const QStringList BothSheets = {QStringLiteral("Invoice"), QStringLiteral("MoreInvoicePositions")};

class ZugferdFlow : public InvoiceFormFixture
{
protected:
    // The tool only has to exist as a file in the configured folder; its content is a bare shell
    // line.
    void SetUp() override
    {
        InvoiceFormFixture::SetUp();
        attachDir = dir.filePath(QStringLiteral("stitchwell"));
        testsupport::writeBytes(attachDir + QStringLiteral("/PDFStitchwell.exe"), "#!/bin/sh\n");
        setString(platform::AttachToolKey, platform::AttachToolValue, attachDir);
    }

    // The invoice, whose Leitweg-ID this flow does not read; the
    // application's printer is Former.
    app::TForm1 &startWithInvoice(const QString &invoiceNumber)
    {
        // Hides the two-argument base version and passes the placeholder as Leitweg-ID, since this
        // flow ignores that cell. Calls made while starting are cleared so that tests count only
        // the flow's own calls.
        app::TForm1 &window =
            InvoiceFormFixture::startWithInvoice(invoiceNumber, QStringLiteral("k.A."));
        app->setPrinterName(Former);
        automation.clearCalls();
        return window;
    }

    QString xmlFile(const QString &invoiceNumber) const
    {
        return installDir + QStringLiteral("/einvoices/") + invoiceNumber + QStringLiteral(".xml");
    }

    // Swaps the last four characters, the .xml extension, for .pdf: /x/einvoices/4711.xml becomes
    // /x/einvoices/4711.pdf.
    static QString hybridFile(const QString &xml)
    {
        return xml.chopped(4) + QStringLiteral(".pdf");
    }

    // Hidden is included so that a file named .xml, which is hidden on Unix-like systems, is
    // listed too.
    QStringList einvoices() const
    {
        return QDir(installDir + QStringLiteral("/einvoices"))
            .entryList(QDir::Files | QDir::Hidden | QDir::System);
    }

    QString attachDir;
};

// The trimmed number names the file, and no BuyerReference is written. Exactly one print job goes
// to the PDF printer with the workbook path and both sheets, and the former printer is put back
// afterwards.
TEST_F(ZugferdFlow, writesTheXmlFileAndPrintsBothSheetsToThePdfPrinter)
{
    app::TForm1 &window = startWithInvoice(QStringLiteral(" 2026-02-4711 "));
    window.ButtonZUGFeRD->click();

    const QString file = xmlFile(QStringLiteral("2026-02-4711"));
    const QByteArray written = testsupport::readBytes(file);
    EXPECT_TRUE(written.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\""));
    EXPECT_TRUE(written.contains("Spannpratze"));
    EXPECT_FALSE(written.contains("BuyerReference"));
    EXPECT_EQ(app->printJobs(),
              QList<PrintJob>({PrintJob{QStringLiteral("Pravex Printer on PRVX"),
                                        QStringLiteral("/Rechnung.xlsx"), BothSheets}}));
    EXPECT_EQ(app->printerName(), Former);
    EXPECT_EQ(workbook->selectedSheets(), BothSheets);
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].kind, MessageKind::Information);
    EXPECT_EQ(dialogs.shown[0].text,
              QStringLiteral("ZUGFeRD printing completed (file: ") + file + u')');
    // Nothing is started or opened: the flow only starts TimerHybrid to wait for the attach tool's
    // hybrid file.
    EXPECT_TRUE(desktop.started.isEmpty());
    EXPECT_TRUE(desktop.openedFiles.isEmpty());
    EXPECT_TRUE(desktop.openedUrls.isEmpty());
    EXPECT_EQ(window.lblLog->text(), QStringLiteral("ZUGFeRD printed, XML: ") + file +
                                         QStringLiteral("; hybrid invoice to come: ") +
                                         hybridFile(file));
    EXPECT_TRUE(window.TimerHybrid->isActive());
}

TEST_F(ZugferdFlow, theStatusLineSaysWhenTheHybridIsReadyOrThatNoneCame)
{
    const QString file = xmlFile(QStringLiteral("4711"));
    const QString hybrid = hybridFile(file);
    const QString noneCame = QStringLiteral("No hybrid invoice came within a minute for ") + file +
                             QStringLiteral("; the attach tool's log: ") +
                             platform::attachLogFile();
    const QString ready = QStringLiteral("ZUGFeRD printed, hybrid invoice ready: ") + hybrid;
    // status is the expected line after one tick; empty means the tick keeps the line from the
    // print and the timer goes on running. A hybrid found after 3 s gives the ready line. Nothing
    // after 59 s keeps waiting. Nothing after exactly 60 s ends the wait with a line naming the
    // XML file and the attach tool's log.
    const struct {
        const char *name;
        bool hybridWritten;
        qint64 secondsAfterPrint;
        QString status; // empty: still the text of the print
    } cases[] = {
        {"hybrid written", true, 3, ready},
        {"nothing yet", false, 59, {}},
        {"nothing within a minute", false, 60, noneCame},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Both files are removed so each case writes a fresh XML without the overwrite question
        // and cannot find a hybrid left by an earlier case.
        QFile::remove(hybrid);
        QFile::remove(file);
        // The clock is fixed before printing, because the wait's start time is taken from the
        // clock when the print is done.
        clock.time = QDateTime(QDate(2026, 2, 5), QTime(9, 30));
        app::TForm1 &window = startWithInvoice(QStringLiteral("4711"));
        window.ZUGFeRD_Drucken();
        const QString printed = window.lblLog->text();
        ASSERT_TRUE(printed.contains(hybrid)) << printed.toStdString();
        if (c.hybridWritten)
            testsupport::writeBytes(hybrid, "%PDF-1.7");
        clock.time = clock.time.addSecs(c.secondsAfterPrint);
        // A single tick is called directly instead of waiting for the 500 ms timer.
        window.TimerHybridTimer();
        EXPECT_EQ(window.lblLog->text(), c.status.isEmpty() ? printed : c.status);
        EXPECT_EQ(window.TimerHybrid->isActive(), c.status.isEmpty());
    }
}

// Three ways the tool can be missing: no folder configured, a folder that does not exist, and a
// folder where the tool's name is a directory, since the trailing slash makes mkpath create it.
// Each must end with the notice and the download page before any cell is read or any file is
// written.
TEST_F(ZugferdFlow, withoutTheAttachToolOnlyItsMessageAndDownloadPage)
{
    const QString elsewhere = dir.filePath(QStringLiteral("empty"));
    QDir().mkpath(elsewhere + QStringLiteral("/PDFStitchwell.exe/"));
    for (const QString &folder : {QString(), dir.filePath(QStringLiteral("missing")), elsewhere}) {
        SCOPED_TRACE(folder.toStdString());
        dialogs.shown.clear();
        // openedUrls is cleared as well, so each case must open the page itself.
        desktop.openedUrls.clear();
        setString(platform::AttachToolKey, platform::AttachToolValue, folder);
        app::TForm1 &window = startWithInvoice(QStringLiteral("1"));
        window.ZUGFeRD_Drucken();
        ASSERT_EQ(dialogs.shown.size(), 1);
        EXPECT_EQ(dialogs.shown[0].kind, MessageKind::Information);
        EXPECT_EQ(dialogs.shown[0].text, AttachToolMissing);
        EXPECT_EQ(desktop.openedUrls, QStringList({platform::settings::AttachToolDownloadPage}));
        EXPECT_TRUE(automation.calls().isEmpty());
        EXPECT_TRUE(einvoices().isEmpty());
    }
}

// installPath only works as a flag: any non-empty value stands for the fixture's installDir.
// readsCells records that the number is refused only after cell E21 was read, while a missing
// install path stops the flow before any cell is read.
TEST_F(ZugferdFlow, stopsAtAMissingInstallPathOrAnUnusableInvoiceNumber)
{
    const QString separator = QStringLiteral("The invoice number in E21 holds a path separator "
                                             "and cannot be used in a file name. Abort now!");
    const QString control = QStringLiteral("The invoice number in E21 holds a control character "
                                           "and cannot be used in a file name. Abort now!");
    const struct {
        const char *name;
        QString installPath;
        QString invoiceNumber;
        MessageKind kind;
        QString message;
        bool readsCells;
    } cases[] = {
        {"no install path", QString(), QStringLiteral("1"), MessageKind::Error,
         QStringLiteral("Quillmark path not found. Please reinstall the software!"), false},
        {"a folder in the number", QStringLiteral("install"), QStringLiteral("../../evil"),
         MessageKind::Warning, separator, true},
        {"a backslash", QStringLiteral("install"), QStringLiteral("2026\\1"), MessageKind::Warning,
         separator, true},
        {"tab and line feed", QStringLiteral("install"), QStringLiteral("Rg-R\t\n-1"),
         MessageKind::Warning, control, true},
        {"carriage return", QStringLiteral("install"), QStringLiteral("1\r2"), MessageKind::Warning,
         control, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.shown.clear();
        setString(platform::InstallKey, platform::InstallPathValue,
                  c.installPath.isEmpty() ? QString() : installDir);
        app::TForm1 &window = startWithInvoice(c.invoiceNumber);
        window.ZUGFeRD_Drucken();
        ASSERT_EQ(dialogs.shown.size(), 1);
        EXPECT_EQ(dialogs.shown[0].kind, c.kind);
        EXPECT_EQ(dialogs.shown[0].text, c.message);
        EXPECT_EQ(automation.calls().isEmpty(), !c.readsCells);
        EXPECT_TRUE(app->printJobs().isEmpty());
        EXPECT_TRUE(einvoices().isEmpty());
        // Numbers that look like paths must not create anything outside the einvoices folder
        // either.
        EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral("evil*")}).isEmpty());
    }
}

// Unlike the XRechnung flow, a blank number is not refused. Trimmed to empty, it gives the file
// name .xml, and the invoice is still printed.
TEST_F(ZugferdFlow, anEmptyInvoiceNumberWritesDotXml)
{
    app::TForm1 &window = startWithInvoice(QStringLiteral("  "));
    window.ZUGFeRD_Drucken();
    EXPECT_EQ(einvoices(), QStringList({QStringLiteral(".xml")}));
    EXPECT_EQ(shownTexts(), QStringList({QStringLiteral("ZUGFeRD printing completed (file: ") +
                                         xmlFile(QString()) + u')'}));
    EXPECT_EQ(app->printJobs().size(), 1);
}

// On No, only E21 has been read before the question, and nothing is printed. On Yes, on the same
// form, the XML is rewritten and printed, and the success box is the last one shown.
TEST_F(ZugferdFlow, anExistingFileIsKeptAndNothingPrintedWhenTheAnswerIsNo)
{
    app::TForm1 &window = startWithInvoice(QStringLiteral("2026-02-4711"));
    const QString file = xmlFile(QStringLiteral("2026-02-4711"));
    testsupport::writeBytes(file, "old");
    dialogs.answers = {platform::MessageAnswer::No};

    window.ZUGFeRD_Drucken();

    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].buttons, platform::MessageButtons::YesNo);
    EXPECT_TRUE(dialogs.shown[0].text.startsWith(
        QStringLiteral("There is already an e-invoice under this invoice number!")));
    EXPECT_EQ(testsupport::readBytes(file), QByteArray("old"));
    EXPECT_TRUE(app->printJobs().isEmpty());
    // Only the invoice number was read; no document was built.
    EXPECT_EQ(automation.calls().filter(QStringLiteral("Range.value")),
              QStringList({QStringLiteral("Range.value(Invoice!E21)")}));

    dialogs.answers = {platform::MessageAnswer::Yes};
    window.ZUGFeRD_Drucken();
    EXPECT_TRUE(testsupport::readBytes(file).startsWith("<?xml"));
    EXPECT_EQ(app->printJobs().size(), 1);
    EXPECT_EQ(dialogs.shown.last().text,
              QStringLiteral("ZUGFeRD printing completed (file: ") + file + u')');
}

// The printer switch fails after the XML is written. The file stays, the former printer stays set,
// and neither the status line nor the hybrid wait is started. The box shows the automation's own
// message after the flow's prefix.
TEST_F(ZugferdFlow, aPrintThatFailsIsAnErrorAndTheFileStays)
{
    app::TForm1 &window = startWithInvoice(QStringLiteral("1"));
    automation.failOn(QStringLiteral("Application.setActivePrinter(Pravex Printer on PRVX)"),
                      QStringLiteral("The printer \"Pravex Printer on PRVX\" is not available."));
    window.ZUGFeRD_Drucken();
    EXPECT_EQ(shownTexts(), QStringList({QStringLiteral("Error in ZUGFeRD_Drucken: The printer "
                                                        "\"Pravex Printer on PRVX\" is not "
                                                        "available.")}));
    EXPECT_EQ(dialogs.shown[0].kind, MessageKind::Error);
    EXPECT_TRUE(testsupport::readBytes(xmlFile(QStringLiteral("1"))).startsWith("<?xml"));
    EXPECT_TRUE(app->printJobs().isEmpty());
    EXPECT_EQ(app->printerName(), Former);
    EXPECT_TRUE(window.lblLog->text().isEmpty());
    EXPECT_FALSE(window.TimerHybrid->isActive());
}

// The flow does not create the einvoices folder, so writing into it fails as one error naming the
// XML path, before anything is printed.
TEST_F(ZugferdFlow, aMissingInvoiceFolderIsReportedAndNothingIsPrinted)
{
    QDir(installDir + QStringLiteral("/einvoices")).removeRecursively();
    app::TForm1 &window = startWithInvoice(QStringLiteral("1"));
    window.ZUGFeRD_Drucken();
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].kind, MessageKind::Error);
    EXPECT_TRUE(dialogs.shown[0].text.startsWith(QStringLiteral("Error in ZUGFeRD_Drucken: ")));
    EXPECT_TRUE(dialogs.shown[0].text.contains(xmlFile(QStringLiteral("1"))));
    EXPECT_TRUE(app->printJobs().isEmpty());
}

// The guard speaks before the install path and the attach tool, both empty here, are checked, so
// no download page opens.
TEST_F(ZugferdFlow, withoutAWorkbookOnlyTheGuardSpeaks)
{
    setString(platform::InstallKey, platform::InstallPathValue, QString());
    setString(platform::AttachToolKey, platform::AttachToolValue, QString());
    app::TForm1 &window = start();
    window.ButtonZUGFeRD->click();
    EXPECT_EQ(shownTexts(), QStringList({QStringLiteral("Please open excel invoice first!")}));
    EXPECT_EQ(dialogs.shown[0].kind, MessageKind::Information);
    EXPECT_TRUE(desktop.openedUrls.isEmpty());
}

// WorkbookOpened lets the tick act, and the failing shapesCount produces the first box. During
// that box the application is marked gone and the tick releases the session. The flow then ends
// with its own error and neither writes nor prints.
TEST_F(ZugferdFlow, spreadsheetGoneWhileTheWriterAsksEndsTheFlowWithAnError)
{
    app::TForm1 &window = startWithInvoice(QStringLiteral("1"));
    form->Session().WorkbookOpened = true;
    automation.failOn(QStringLiteral("Worksheet.shapesCount"), QStringLiteral("no shapes"));
    // The tick that finds no Calc window comes while the writer's box is up.
    dialogs.whileShown = [&] {
        // Cleared first so that only the first box runs the tick.
        dialogs.whileShown = nullptr;
        app->setGone(true);
        window.TimerExcelStateTimer();
    };

    window.ZUGFeRD_Drucken();

    EXPECT_FALSE(window.Session().FWorksheet);
    ASSERT_EQ(dialogs.shown.size(), 2);
    EXPECT_TRUE(
        dialogs.shown[0].text.startsWith(QStringLiteral("Fehler beim Auslesen der USt-IdNr.: ")));
    EXPECT_TRUE(dialogs.shown[1].text.startsWith(QStringLiteral("Error in ZUGFeRD_Drucken: ")));
    EXPECT_TRUE(einvoices().isEmpty());
    EXPECT_TRUE(app->printJobs().isEmpty());
}

// The tick runs during the overwrite question. Afterwards the session holds no application,
// workbook or worksheet, and the flow stops with the no-longer-open error, keeping the old file
// and printing nothing.
TEST_F(ZugferdFlow, workbookLetGoWhileTheOverwriteQuestionIsUpWritesAndPrintsNothing)
{
    app::TForm1 &window = startWithInvoice(QStringLiteral("1"));
    testsupport::writeBytes(xmlFile(QStringLiteral("1")), "old");
    form->Session().WorkbookOpened = true;
    // The user closes Calc's window while the question is up.
    dialogs.whileShown = [&] {
        dialogs.whileShown = nullptr;
        window.TimerExcelStateTimer();
    };

    window.ZUGFeRD_Drucken();

    EXPECT_FALSE(window.Session().FExcelApp || window.Session().FWorkbook ||
                 window.Session().FWorksheet);
    EXPECT_EQ(shownTexts().value(1), QStringLiteral("Error in ZUGFeRD_Drucken: The invoice "
                                                    "workbook is no longer open."));
    EXPECT_EQ(dialogs.shown.size(), 2);
    EXPECT_EQ(testsupport::readBytes(xmlFile(QStringLiteral("1"))), QByteArray("old"));
    EXPECT_TRUE(app->printJobs().isEmpty());
}

} // namespace
