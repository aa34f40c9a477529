// What only "Print ZUGFeRD" does: the attach tool it looks for first, and
// printing both sheets to the PDF printer. What it shares with "Print
// XRechnung" is in flowsuite_test.cpp.

#include "flowfixture.h"

#include <platform/settings.h>

namespace
{

using platform::MessageKind;
using testsupport::PrintJob;

// The sheet names, in this order, must be both the print job's sheets and the workbook's selection
// afterwards.
const QStringList BothSheets = {QStringLiteral("Invoice"), QStringLiteral("MoreInvoicePositions")};

using Zugferd = InstalledFlow<ZugferdFlow>;

TEST_F(Zugferd, printsBothSheetsAsOneJobToThePdfPrinterAndReportsTheFileBeforeItsMessage)
{
    openInvoice(QStringLiteral("2026-02-4711"));
    run();

    // ZUGFeRD names the file after the invoice number alone, with no "factur-x_Rg-" prefix.
    const QString file = eInvoiceFile(QStringLiteral("2026-02-4711.xml"));
    // The Leitweg-ID is XRechnung's alone.
    EXPECT_FALSE(testsupport::readBytes(file).contains("BuyerReference"));
    EXPECT_EQ(application->printJobs(),
              QList<PrintJob>({PrintJob{QStringLiteral("Pravex Printer on PRVX"), workbook->path(),
                                        BothSheets}}));
    // The active printer must be back to the one set before the flow ran.
    EXPECT_EQ(application->printerName(), FormerPrinter);
    EXPECT_EQ(workbook->selectedSheets(), BothSheets);
    // Exactly one zugferdPrinted call, for the written file.
    EXPECT_EQ(printedFiles, QList<Printed>({{file, 0}}));
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].kind, MessageKind::Information);
    EXPECT_EQ(dialogs.shown[0].text,
              QStringLiteral("ZUGFeRD printing completed (file: ") + file + u')');
    EXPECT_TRUE(desktop.started.isEmpty());
    EXPECT_TRUE(desktop.openedFiles.isEmpty());
    EXPECT_TRUE(desktop.openedUrls.isEmpty());
    // No status line is logged, because only the XRechnung validator call logs one.
    EXPECT_TRUE(statusLines.isEmpty());
}

TEST_F(Zugferd, withoutTheAttachToolOnlyItsMessageAndDownloadPage)
{
    const QString elsewhere = dir.filePath(QStringLiteral("empty"));
    // The trailing "/" makes mkpath create a folder named PDFStitchwell.exe. The configured folder
    // then exists but holds no regular file of that name.
    QDir().mkpath(elsewhere + QStringLiteral("/PDFStitchwell.exe/"));
    // The three cases are an empty value, a folder that does not exist, and a folder with only a
    // directory of the tool's name.
    for (const QString &folder : {QString(), dir.filePath(QStringLiteral("missing")), elsewhere}) {
        SCOPED_TRACE(folder.toStdString());
        setMachineString(platform::AttachToolKey, platform::AttachToolValue, folder);
        openInvoice(QStringLiteral("1"));

        run();

        ASSERT_EQ(dialogs.shown.size(), 1);
        EXPECT_EQ(dialogs.shown[0].kind, MessageKind::Information);
        EXPECT_EQ(dialogs.shown[0].text,
                  QStringLiteral("The necessary software \"Pravex STITCHWELL\" isn't "
                                 "installed\n\rPlease download an install the program from the "
                                 "page that we now open with your default browser!"));
        EXPECT_EQ(desktop.openedUrls, QStringList({platform::settings::AttachToolDownloadPage}));
        // The check stops the flow before any automation call is made and before any file is
        // written.
        EXPECT_TRUE(automation.calls().isEmpty());
        EXPECT_TRUE(eInvoices().isEmpty());
        EXPECT_TRUE(printedFiles.isEmpty());
    }
}

TEST_F(Zugferd, aPrintThatFailsIsAnErrorAndTheFileStays)
{
    openInvoice(QStringLiteral("1"));
    // Failing on setActivePrinter makes printing throw with this message. The flow's catch
    // prefixes it with "Error in ZUGFeRD_Drucken: ".
    automation.failOn(QStringLiteral("Application.setActivePrinter(Pravex Printer on PRVX)"),
                      QStringLiteral("The printer \"Pravex Printer on PRVX\" is not available."));
    run();

    EXPECT_EQ(shownTexts(), QStringList({QStringLiteral("Error in ZUGFeRD_Drucken: The printer "
                                                        "\"Pravex Printer on PRVX\" is not "
                                                        "available.")}));
    EXPECT_EQ(dialogs.shown[0].kind, MessageKind::Error);
    // The XML written before printing is still there after the print error.
    EXPECT_TRUE(testsupport::readBytes(eInvoiceFile(QStringLiteral("1.xml"))).startsWith("<?xml"));
    EXPECT_TRUE(application->printJobs().isEmpty());
    EXPECT_EQ(application->printerName(), FormerPrinter);
    EXPECT_TRUE(printedFiles.isEmpty());
}

} // namespace
