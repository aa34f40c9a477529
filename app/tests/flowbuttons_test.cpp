// What the window does around the two output flows: it asks for a workbook
// before either runs, forwards "Print ZUGFeRD" and "Print XRechnung" to
// them, and keeps its status line and the hybrid's timer. What the flows do
// themselves is tested in output/tests.

#include "invoiceformfixture.h"

#include <platform/paths.h>
#include <tests/support/standinvalidator.h>
#include <tests/support/testfiles.h>

#include <QFile>

namespace
{

using platform::MessageKind;

// Adds to the invoice fixture an attach tool and a validator, so that both flows find their
// external programs, and keeps the validator's path for the XRechnung status line.
class FlowButtons : public InvoiceFormFixture
{
protected:
    void SetUp() override
    {
        // The base set-up runs first because it provides `dir`, `files` and the registered install
        // folder that the following steps write into.
        InvoiceFormFixture::SetUp();
        const QString attachDir = dir.filePath(QStringLiteral("stitchwell"));
        // The tool only has to exist as a file, so a one-line script under the registered name is
        // enough.
        testsupport::writeBytes(attachDir + QStringLiteral("/PDFStitchwell.exe"), "#!/bin/sh\n");
        setMachineString(platform::AttachToolKey, platform::AttachToolValue, attachDir);
        validator =
            testsupport::installStandInValidator(files, dir.filePath(QStringLiteral("validator")));
    }

    // The invoice, its application's printer another than the PDF printer.
    app::TForm1 &startWithInvoice(const QString &invoiceNumber)
    {
        // The Leitweg ID is fixed here so that each flow test varies only the invoice number.
        app::TForm1 &window = InvoiceFormFixture::startWithInvoice(
            invoiceNumber, QStringLiteral("04011000-1234512345-06"));
        // This has to come after the base call, because that call is what assigns `app` from the
        // new window's session.
        app->setPrinterName(QStringLiteral("Office Printer on OFFICE"));
        return window;
    }

    QString eInvoiceFile(const QString &name) const
    {
        // The flows write under the install folder's einvoices folder, so
        // `eInvoiceFile("4711.xml")` gives `installDir + "/einvoices/4711.xml"`.
        return installDir + QStringLiteral("/einvoices/") + name;
    }

    static QString hybridFile(const QString &xml)
    {
        // Drops the last four characters and adds ".pdf", so ".../4711.xml" becomes
        // ".../4711.pdf"; this only works for a four-character extension such as ".xml".
        return xml.chopped(4) + QStringLiteral(".pdf");
    }

    QString validator;
};

// Both buttons share one table, so each must show exactly the "open excel invoice first" notice
// and leave no trace in the desktop, the automation calls, the e-invoice folder or the status
// line.
TEST_F(FlowButtons, withoutAWorkbookOnlyTheGuardSpeaks)
{
    // Without an install folder or an attach tool, a flow would speak too.
    setMachineString(platform::InstallKey, platform::InstallPathValue, QString());
    setMachineString(platform::AttachToolKey, platform::AttachToolValue, QString());
    const struct {
        const char *name;
        // A pointer to the window's button member lets the same loop body click a different button
        // on each fresh window.
        QPushButton *app::TForm1::*button;
    } cases[] = {
        {"Print ZUGFeRD", &app::TForm1::ButtonZUGFeRD},
        {"Print XRechnung", &app::TForm1::ButtonXRechnung},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The dialog double outlives each window, so it is cleared here or the second case would
        // also count the first case's message.
        dialogs.shown.clear();
        // `start()` binds no workbook, and that is exactly the state the guard refuses.
        app::TForm1 &window = start();

        (window.*c.button)->click();

        ASSERT_EQ(dialogs.shown.size(), 1);
        EXPECT_EQ(dialogs.shown[0].kind, MessageKind::Information);
        EXPECT_EQ(dialogs.shown[0].text, QStringLiteral("Please open excel invoice first!"));
        EXPECT_TRUE(desktop.openedUrls.isEmpty());
        EXPECT_TRUE(desktop.started.isEmpty());
        EXPECT_TRUE(automation.calls().isEmpty());
        EXPECT_TRUE(QDir(installDir + QStringLiteral("/einvoices")).isEmpty());
        EXPECT_TRUE(window.lblLog->text().isEmpty());
    }
}

// A ZUGFeRD print writes the XML named after the invoice number, sends one print job and shows one
// completion message, and the status line names both the XML and the expected hybrid PDF.
TEST_F(FlowButtons, printZugferdPrintsAndTheStatusLineAwaitsTheHybrid)
{
    app::TForm1 &window = startWithInvoice(QStringLiteral("2026-02-4711"));
    window.ButtonZUGFeRD->click();

    const QString file = eInvoiceFile(QStringLiteral("2026-02-4711.xml"));
    EXPECT_TRUE(testsupport::readBytes(file).startsWith("<?xml"));
    EXPECT_EQ(app->printJobs().size(), 1);
    EXPECT_EQ(shownTexts(),
              QStringList({QStringLiteral("ZUGFeRD printing completed (file: ") + file + u')'}));
    EXPECT_EQ(window.lblLog->text(), QStringLiteral("ZUGFeRD printed, XML: ") + file +
                                         QStringLiteral("; hybrid invoice to come: ") +
                                         hybridFile(file));
    // The timer keeps running so that it can later notice the hybrid PDF appear.
    EXPECT_TRUE(window.TimerHybrid->isActive());
}

// The cases mark the one-minute boundary: at 59 seconds with no PDF the print text and the timer
// remain, while at 60 seconds the timer stops and the "none came" text appears.
TEST_F(FlowButtons, theStatusLineSaysWhenTheHybridIsReadyOrThatNoneCame)
{
    const QString file = eInvoiceFile(QStringLiteral("4711.xml"));
    const QString hybrid = hybridFile(file);
    const QString noneCame = QStringLiteral("No hybrid invoice came within a minute for ") + file +
                             QStringLiteral("; the attach tool's log: ") +
                             platform::attachLogFile();
    const QString ready = QStringLiteral("ZUGFeRD printed, hybrid invoice ready: ") + hybrid;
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
        // Each case reuses the same folder, so leftovers are removed; otherwise the PDF from the
        // first case would make later cases report it ready.
        QFile::remove(hybrid);
        QFile::remove(file);
        // A fixed print time makes `secondsAfterPrint` an exact offset for the timer's check.
        clock.time = QDateTime(QDate(2026, 2, 5), QTime(9, 30));
        app::TForm1 &window = startWithInvoice(QStringLiteral("4711"));
        // The slot is called directly instead of through the button, to run the same print.
        window.ZUGFeRD_Drucken();
        const QString printed = window.lblLog->text();
        // This `ASSERT` ends the whole test, not just this iteration, if the print did not name
        // the hybrid file.
        ASSERT_TRUE(printed.contains(hybrid)) << printed.toStdString();
        if (c.hybridWritten)
            testsupport::writeBytes(hybrid, "%PDF-1.7");
        clock.time = clock.time.addSecs(c.secondsAfterPrint);
        // The timer's handler is called by hand against the advanced clock instead of waiting for
        // a real tick.
        window.TimerHybridTimer();
        EXPECT_EQ(window.lblLog->text(), c.status.isEmpty() ? printed : c.status);
        // An empty expected status means "still waiting", so the timer must stay active exactly in
        // that case.
        EXPECT_EQ(window.TimerHybrid->isActive(), c.status.isEmpty());
    }
}

TEST_F(FlowButtons, aFailedPrintLeavesTheStatusLineAndTheHybridTimerAlone)
{
    app::TForm1 &window = startWithInvoice(QStringLiteral("1"));
    // Making the print call fail sends the flow into its error path before any status text or
    // timer is set.
    automation.failOn(QStringLiteral("Application.printOutSelectedSheets"),
                      QStringLiteral("printing failed"));
    window.ButtonZUGFeRD->click();

    EXPECT_EQ(shownTexts(),
              QStringList({QStringLiteral("Error in ZUGFeRD_Drucken: printing failed")}));
    EXPECT_TRUE(window.lblLog->text().isEmpty());
    EXPECT_FALSE(window.TimerHybrid->isActive());
}

// XRechnung names its file "factur-x_Rg-" plus the invoice number, shows the quoted validator
// command line, reports success, opens the file and starts no hybrid timer.
TEST_F(FlowButtons, printXRechnungShowsTheValidatorCallOnTheStatusLine)
{
    app::TForm1 &window = startWithInvoice(QStringLiteral("2026-02-4711"));
    window.ButtonXRechnung->click();

    const QString file = eInvoiceFile(QStringLiteral("factur-x_Rg-2026-02-4711.xml"));
    EXPECT_EQ(window.lblLog->text(), QStringLiteral("Calling Validator: \"") + validator +
                                         QStringLiteral("\" -mode \"hidden\" -infile \"") + file +
                                         QLatin1Char('"'));
    EXPECT_EQ(shownTexts(),
              QStringList({QStringLiteral("XRechnung successfully created: ") + file}));
    EXPECT_EQ(desktop.openedFiles, QStringList({file}));
    EXPECT_FALSE(window.TimerHybrid->isActive());
}

} // namespace
