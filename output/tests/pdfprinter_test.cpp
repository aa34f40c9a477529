/*
 * Tests IsGermanUi and PrintToPdfPrinter against a scripted automation fake that logs each call as
 * text. The fixture opens a workbook with three sheets, sets a former printer, and clears the call
 * log, so each test sees only the calls made by the function under test. PrintToPdfPrinter is
 * expected to read the active printer and switch to a PDF printer whose name depends on the UI
 * language. It then selects the two invoice sheets, prints them as one job and sets the former
 * printer back, also when a step fails. A missing application or workbook yields only an error
 * message.
 */
#include <output/pdfprinter.h>

#include <tests/support/fakeexcel.h>
#include <tests/support/recordingdesktop.h>
#include <tests/support/testfiles.h>

#include <gtest/gtest.h>

#include <QLocale>

namespace
{

using platform::MessageKind;
using testsupport::PrintJob;

// The printer active before each call; every path is expected to leave it active again.
const QString Former = QStringLiteral("Office Printer on OFFICE");
// The Notes sheet is left out, and the order is the workbook's order.
const QStringList BothSheets = {QStringLiteral("Invoice"), QStringLiteral("MoreInvoicePositions")};

TEST(IsGermanUi, asksTheFirstTwoLettersOfTheLanguageName)
{
    const struct {
        const char *name;
        bool german;
    } cases[] = {{"de", true},  {"DE", true},  {"de_AT", true}, {"deu", true}, {"De-CH", true},
                 {"en", false}, {"fr", false}, {"", false},     {"d", false},  {"ed", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(output::IsGermanUi(QString::fromLatin1(c.name)), c.german);
    }
}

class PdfPrinter : public testing::Test
{
protected:
    void SetUp() override
    {
        file = automation.addWorkbook(QStringLiteral("/Rechnung.xlsx"));
        file->addSheet(QStringLiteral("Invoice"));
        file->addSheet(QStringLiteral("Notes"));
        file->addSheet(QStringLiteral("MoreInvoicePositions"));
        app = automation.addApplication();
        app->setPrinterName(Former);
        workbook = app->workbooksOpen(QStringLiteral("/Rechnung.xlsx"));
        // Drops the calls made while setting up, such as setting the printer and opening the
        // workbook.
        automation.clearCalls();
    }

    // QLocale::setDefault is process-wide, so it is reset to keep later tests independent of the
    // last locale used here.
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    testsupport::FakeAutomation automation;
    testsupport::RecordingDialogs dialogs;
    std::shared_ptr<testsupport::FakeWorkbook> file;
    std::shared_ptr<testsupport::FakeApplication> app;
    std::shared_ptr<excel::Workbook> workbook;
};

TEST_F(PdfPrinter, printsBothSheetsAsOneJobAndGivesTheFormerPrinterBack)
{
    const struct {
        QLocale locale;
        QString printer;
    } cases[] = {
        {QLocale(QLocale::German, QLocale::Germany), QStringLiteral("Pravex Printer auf PRVX")},
        {QLocale(QLocale::German, QLocale::Austria), QStringLiteral("Pravex Printer auf PRVX")},
        {QLocale(QLocale::English, QLocale::UnitedStates),
         QStringLiteral("Pravex Printer on PRVX")},
        {QLocale(QLocale::French, QLocale::France), QStringLiteral("Pravex Printer on PRVX")},
        {QLocale::c(), QStringLiteral("Pravex Printer on PRVX")},
    };
    // German locales, whether Germany or Austria, expect the "auf" printer name and all others the
    // "on" name.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        QLocale::setDefault(c.locale);
        // Jobs pile up across rounds on the same application, so the count before each round is
        // the baseline.
        const qsizetype jobs = app->printJobs().size();
        automation.clearCalls();

        EXPECT_TRUE(output::PrintToPdfPrinter(app.get(), workbook.get(), dialogs));

        EXPECT_EQ(automation.calls(),
                  QStringList({QStringLiteral("Application.activePrinter"),
                               QStringLiteral("Application.setActivePrinter(%1)").arg(c.printer),
                               QStringLiteral("Workbook.selectSheets(Invoice, "
                                              "MoreInvoicePositions)"),
                               QStringLiteral("Application.printOutSelectedSheets"),
                               QStringLiteral("Application.setActivePrinter(%1)").arg(Former)}));
        // Both sheets go out in one job, not one job per sheet.
        ASSERT_EQ(app->printJobs().size(), jobs + 1);
        EXPECT_EQ(app->printJobs().last(),
                  (PrintJob{c.printer, QStringLiteral("/Rechnung.xlsx"), BothSheets}));
        EXPECT_EQ(app->printerName(), Former);
        EXPECT_EQ(file->selectedSheets(), BothSheets);
    }
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

// Each step after reading the printer is failed in turn. The error reaches the caller with its own
// message, and the restore is still the last call made.
TEST_F(PdfPrinter, aFailureGoesToTheCallerAfterTheFormerPrinterIsBack)
{
    // The first entry names the non-German printer, so this test relies on a non-German default
    // locale.
    for (const char *failing : {"Application.setActivePrinter(Pravex Printer on PRVX)",
                                "Workbook.selectSheets", "Application.printOutSelectedSheets"}) {
        SCOPED_TRACE(failing);
        automation.clearFailures();
        automation.failOn(QLatin1String(failing), QStringLiteral("refused"));
        try {
            output::PrintToPdfPrinter(app.get(), workbook.get(), dialogs);
            ADD_FAILURE() << "no error";
        } catch (const excel::Error &e) {
            EXPECT_EQ(e.message(), QStringLiteral("refused"));
        }
        EXPECT_EQ(app->printerName(), Former);
        EXPECT_EQ(automation.calls().last(),
                  QStringLiteral("Application.setActivePrinter(%1)").arg(Former));
    }
    // No round records a job, because printing either never ran or failed.
    EXPECT_TRUE(app->printJobs().isEmpty());
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(PdfPrinter, aFormerPrinterThatCannotBeReadOrSetBackFailsTheCall)
{
    // Read: nothing has changed.
    automation.failOn(QStringLiteral("Application.activePrinter"), QStringLiteral("no printer"));
    EXPECT_THROW(output::PrintToPdfPrinter(app.get(), workbook.get(), dialogs), excel::Error);
    EXPECT_EQ(automation.calls(), QStringList({QStringLiteral("Application.activePrinter")}));

    // Set back: that error goes instead of the printing's.
    automation.clearFailures();
    // Printing and restoring both fail here; the restore's error is the one the caller sees.
    automation.failOn(QStringLiteral("Application.printOutSelectedSheets"),
                      QStringLiteral("printing failed"));
    automation.failOn(QStringLiteral("Application.setActivePrinter(%1)").arg(Former),
                      QStringLiteral("cannot set back"));
    try {
        output::PrintToPdfPrinter(app.get(), workbook.get(), dialogs);
        ADD_FAILURE() << "no error";
    } catch (const excel::Error &e) {
        EXPECT_EQ(e.message(), QStringLiteral("cannot set back"));
    }
}

// Each null combination returns false and shows one error message, and not a single automation
// call is made.
TEST_F(PdfPrinter, withoutApplicationOrWorkbookOnlyTheMessageShows)
{
    const struct {
        excel::Application *app;
        excel::Workbook *workbook;
    } cases[] = {{nullptr, workbook.get()}, {app.get(), nullptr}, {nullptr, nullptr}};
    for (const auto &c : cases) {
        dialogs.shown.clear();
        EXPECT_FALSE(output::PrintToPdfPrinter(c.app, c.workbook, dialogs));
        ASSERT_EQ(dialogs.shown.size(), 1);
        EXPECT_EQ(dialogs.shown[0].kind, MessageKind::Error);
        EXPECT_EQ(dialogs.shown[0].text, QStringLiteral("Excel app or workbook not available!"));
    }
    EXPECT_TRUE(automation.calls().isEmpty());
}

} // namespace
