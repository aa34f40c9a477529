/*
 * Checks InvoiceSession against a fake office, a fixed clock and scripted random draws. Opening
 * binds the sheets, stamps only blank number cells and scans the positions sheet. Office failures
 * leave partial references, and a failed scan still counts as opened. The two releases close
 * without saving and differ only on a failing call. The fake records office calls by name, so
 * tests compare call lists and inject a failure for one named call.
 */
#include <session/invoicesession.h>

#include <tests/support/fakeexcel.h>
#include <tests/support/fixedclock.h>
#include <tests/support/invoicetemplate.h>

#include <gtest/gtest.h>

#include <QLocale>

namespace
{

using excel::Variant;

const QString TemplatePath = QStringLiteral("/templates/Rechnung.xlsx");

class Session : public testing::Test
{
protected:
    // isBlankCell receives the default QLocale, so each test runs under a fixed English locale,
    // and TearDown puts the C locale back.
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    std::shared_ptr<testsupport::FakeWorkbook> addTemplate(const QString &path)
    {
        return testsupport::addInvoiceTemplate(automation, path);
    }

    // The session as opening a template leaves it.
    void openTemplate()
    {
        addTemplate(TemplatePath);
        // An ASSERT in a void helper ends only the helper; clearCalls afterwards lets later checks
        // see just the calls made after the opening.
        ASSERT_TRUE(session.open(TemplatePath).opened);
        automation.clearCalls();
    }

    bool nothingHeld() const
    {
        return !session.FExcelApp && !session.FWorkbook && !session.FWorksheet &&
               !session.FPositionsSheet;
    }

    testsupport::FakeAutomation automation;
    testsupport::FixedClock clock;
    testsupport::ScriptedRandom random;
    // Declared after its three services, so they exist when the session stores references to them.
    session::InvoiceSession session{automation, clock, random};
};

TEST_F(Session, openingBindsTheWorkbookStampsNewNumbersAndScansTheSumRow)
{
    auto workbook = addTemplate(TemplatePath);
    // Draws 3711 and 2807 become 4711 in the invoice number and 3807 in the customer number.
    random.draws = {3711, 2807};

    const session::InvoiceSession::Opening opening = session.open(TemplatePath);

    EXPECT_TRUE(opening.opened);
    EXPECT_TRUE(opening.error.isEmpty());
    EXPECT_FALSE(opening.scanError);
    auto invoice = workbook->sheet(QStringLiteral("Invoice"));
    EXPECT_EQ(invoice->cell(QStringLiteral("E21")).value,
              Variant::text(QStringLiteral("2026-02-4711")));
    EXPECT_EQ(invoice->cell(QStringLiteral("E23")).value, Variant::real(3807));
    // One range of 9000 per stamped cell, invoice number first.
    EXPECT_EQ(random.ranges, QList<int>({9000, 9000}));
    ASSERT_EQ(automation.applications().size(), 1u);
    EXPECT_TRUE(automation.applications()[0]->isVisible());
    EXPECT_EQ(session.FExcelApp, automation.applications()[0]);
    EXPECT_EQ(session.FWorkbook, workbook);
    EXPECT_EQ(session.FWorksheet, invoice);
    EXPECT_EQ(session.FPositionsSheet, workbook->sheet(QStringLiteral("MoreInvoicePositions")));
    // The template's label sits in J8, which the scan keeps with one block.
    EXPECT_EQ(session.FNextPasteRow, 8);
    EXPECT_EQ(session.FPositions, 1);
    EXPECT_TRUE(session.WorkbookOpened);
    EXPECT_TRUE(session.isOpen());
}

TEST_F(Session, openingStampsOnlyBlankCellsWithOneDrawEach)
{
    struct Case {
        const char *name;
        Variant e21;
        Variant e23;
        Variant expectedE21;
        Variant expectedE23;
        int draws;
    };
    // No draws are scripted in this test; the expected 1000 rests on each unscripted draw giving
    // 0.
    const Variant fresh21 = Variant::text(QStringLiteral("2026-02-1000"));
    const Variant fresh23 = Variant::real(1000);
    // Text of only spaces and tabs, empty and null count as blank, the number 0 does not; draws
    // counts how many cells were stamped.
    const Case cases[] = {
        {"both empty", Variant(), Variant(), fresh21, fresh23, 2},
        {"blanks only", Variant::text(QStringLiteral(" \t ")), Variant(), fresh21, fresh23, 2},
        {"null", Variant::null(), Variant::null(), fresh21, fresh23, 2},
        {"a number already", Variant::text(QStringLiteral("2024-11-1234")), Variant(),
         Variant::text(QStringLiteral("2024-11-1234")), fresh23, 1},
        {"the number 0", Variant::real(0), Variant(), Variant::real(0), fresh23, 1},
        {"both filled", Variant::text(QStringLiteral("R-1")), Variant::real(42),
         Variant::text(QStringLiteral("R-1")), Variant::real(42), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path =
            QStringLiteral("/templates/") + QLatin1String(c.name) + QStringLiteral(".xlsx");
        // Each case uses its own path, so every opening finds a fresh template with the case's
        // cell values.
        auto invoice = addTemplate(path)->sheet(QStringLiteral("Invoice"));
        invoice->setCell(QStringLiteral("E21"), c.e21);
        invoice->setCell(QStringLiteral("E23"), c.e23);
        // Only the recorded ranges are cleared, so each case counts just its own draws.
        random.ranges.clear();

        EXPECT_TRUE(session.open(path).opened);
        EXPECT_EQ(invoice->cell(QStringLiteral("E21")).value, c.expectedE21);
        EXPECT_EQ(invoice->cell(QStringLiteral("E23")).value, c.expectedE23);
        EXPECT_EQ(random.ranges.size(), c.draws);
    }
}

// What a failing office leaves behind: the references filled until the
// failure, and no open workbook.
TEST_F(Session, aFailedOpeningKeepsWhatItHadBoundAndReportsTheOfficesReason)
{
    struct Case {
        const char *name;
        const char *failingCall; // nullptr: none, the template decides
        bool withInvoiceSheet;
        bool applicationHeld;
        bool workbookHeld;
    };
    // The first two fail by call name. The third has no Invoice sheet, so the sheet lookup fails
    // after the workbook opened, and only a non-empty message is checked.
    const Case cases[] = {
        {"the office does not start", "Automation.createApplication", true, false, false},
        {"the workbook does not open", "Application.workbooksOpen", true, true, false},
        {"no Invoice sheet", nullptr, false, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::FakeAutomation office;
        session::InvoiceSession fresh(office, clock, random);
        auto workbook = office.addWorkbook(TemplatePath);
        workbook->addSheet(QLatin1String(c.withInvoiceSheet ? "Invoice" : "Tabelle1"));
        if (c.failingCall)
            office.failOn(QLatin1String(c.failingCall), QStringLiteral("the office's reason"));

        const session::InvoiceSession::Opening opening = fresh.open(TemplatePath);

        EXPECT_FALSE(opening.opened);
        EXPECT_FALSE(opening.error.isEmpty());
        if (c.failingCall) {
            EXPECT_EQ(opening.error, QStringLiteral("the office's reason"));
        }
        EXPECT_EQ(bool(fresh.FExcelApp), c.applicationHeld);
        EXPECT_EQ(bool(fresh.FWorkbook), c.workbookHeld);
        EXPECT_FALSE(fresh.FWorksheet);
        EXPECT_FALSE(fresh.FPositionsSheet);
        EXPECT_FALSE(fresh.WorkbookOpened);
        EXPECT_FALSE(fresh.isOpen());
        // A failed opening never closes what it had opened.
        EXPECT_FALSE(workbook->isClosed());
    }
}

TEST_F(Session, aFailedScanIsReportedAndTheWorkbookStillCountsAsOpen)
{
    auto workbook = addTemplate(TemplatePath);
    // An error value in J3 makes the scan fail, yet the opening still reports opened.
    workbook->sheet(QStringLiteral("MoreInvoicePositions"))
        ->setCell(QStringLiteral("J3"), Variant::error(7));

    const session::InvoiceSession::Opening opening = session.open(TemplatePath);

    EXPECT_TRUE(opening.opened);
    ASSERT_TRUE(opening.scanError);
    EXPECT_FALSE(opening.scanError->isEmpty());
    EXPECT_TRUE(session.WorkbookOpened);
    EXPECT_TRUE(session.isOpen());
}

TEST_F(Session, aSecondOpeningReplacesTheReferencesAndLeavesTheFirstWorkbookOpen)
{
    auto first = addTemplate(TemplatePath);
    const QString secondPath = QStringLiteral("/templates/Zweite.xlsx");
    auto second = addTemplate(secondPath);
    auto positions = second->sheet(QStringLiteral("MoreInvoicePositions"));
    // Moving the label from J8 to J20 gives sum row 20 and three blocks, which shows the counters
    // were reset before this scan.
    positions->setCell(QStringLiteral("J20"), Variant::text(QStringLiteral("Summe:")));
    positions->setCell(QStringLiteral("J8"), Variant());

    ASSERT_TRUE(session.open(TemplatePath).opened);
    ASSERT_TRUE(session.open(secondPath).opened);

    // open does not release earlier references: a second application starts, and the first
    // workbook and application are neither closed nor quit.
    EXPECT_EQ(automation.createApplicationCount(), 2);
    EXPECT_EQ(session.FWorkbook, second);
    EXPECT_EQ(session.FPositionsSheet, positions);
    EXPECT_EQ(session.FNextPasteRow, 20);
    EXPECT_EQ(session.FPositions, 3);
    EXPECT_FALSE(first->isClosed());
    EXPECT_FALSE(automation.applications()[0]->hasQuit());
}

TEST_F(Session, withoutAWorkbookTheScanDoesNothing)
{
    EXPECT_FALSE(session.InitPositionLines());
    EXPECT_EQ(session.FNextPasteRow, positions::FirstSumRow);
    EXPECT_EQ(session.FPositions, positions::FirstPositions);
    // Not a single office call is made when there is no workbook.
    EXPECT_TRUE(automation.calls().isEmpty());
}

TEST_F(Session, releasingClosesWithoutSavingQuitsAndHoldsNothing)
{
    openTemplate();
    auto application = automation.applications()[0];
    session.release();
    EXPECT_TRUE(nothingHeld());
    // Releasing sheets records no call; close gets false, so nothing is saved.
    EXPECT_EQ(automation.calls(), QStringList({QStringLiteral("Workbook.close(false)"),
                                               QStringLiteral("Application.quit")}));
    EXPECT_TRUE(application->hasQuit());
}

// The two releases differ only when a call fails: the one of the liveness
// tick empties every reference, the one when the tool ends keeps those it
// could not let go of. Neither throws, and neither quits an application
// whose workbook would not close.
TEST_F(Session, aFailingReleaseStopsAtTheFailureAndNeverThrows)
{
    struct Case {
        const char *name;
        void (session::InvoiceSession::*release)();
        bool referencesKept;
    };
    const Case cases[] = {
        {"release", &session::InvoiceSession::release, false},
        {"releaseOnDestroy", &session::InvoiceSession::releaseOnDestroy, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::FakeAutomation office;
        session::InvoiceSession fresh(office, clock, random);
        auto workbook = office.addWorkbook(TemplatePath);
        workbook->addSheet(QStringLiteral("Invoice"));
        workbook->addSheet(QStringLiteral("MoreInvoicePositions"))
            ->setCell(QStringLiteral("J8"), Variant::text(QStringLiteral("Summe:")));
        ASSERT_TRUE(fresh.open(TemplatePath).opened);
        // The failure is injected after opening, so only the close during release throws.
        office.failOn(QStringLiteral("Workbook.close"), QStringLiteral("The document is gone"));

        EXPECT_NO_THROW((fresh.*c.release)());

        // In both cases a close that throws means the application is never quit.
        EXPECT_FALSE(office.applications()[0]->hasQuit());
        EXPECT_FALSE(fresh.FWorksheet);
        EXPECT_FALSE(fresh.FPositionsSheet);
        // Sheets are empty either way because they are let go before close; only release also
        // empties the workbook and application.
        EXPECT_EQ(bool(fresh.FWorkbook), c.referencesKept);
        EXPECT_EQ(bool(fresh.FExcelApp), c.referencesKept);
    }
}

TEST_F(Session, releasingWhenTheToolEndsForgetsTheOpenWorkbook)
{
    openTemplate();
    session.releaseOnDestroy();
    EXPECT_TRUE(nothingHeld());
    EXPECT_FALSE(session.WorkbookOpened);
    EXPECT_EQ(automation.calls(), QStringList({QStringLiteral("Workbook.close(false)"),
                                               QStringLiteral("Application.quit")}));
}

TEST_F(Session, newNumbersFollowTheClockAndTheDraws)
{
    clock.time = QDateTime(QDate(2027, 11, 30), QTime(23, 59));
    // Draws 0 and 8999 give the bounds 1000 and 9999; 42 gives 1042.
    random.draws = {0, 8999, 42};
    EXPECT_EQ(session.NewInvoiceNumber(), QStringLiteral("2027-11-1000"));
    EXPECT_EQ(session.NewInvoiceNumber(), QStringLiteral("2027-11-9999"));
    EXPECT_EQ(session.NewCustomerNumber(), QStringLiteral("1042"));
    EXPECT_EQ(random.ranges, QList<int>({9000, 9000, 9000}));
}

} // namespace
