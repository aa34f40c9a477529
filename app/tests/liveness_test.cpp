/*
 * Checks how the main window follows the Calc session it drives. Closing asks the user only while
 * a template is open and a visible Calc window is listed. The ExcelState tick lets go of the
 * application, the workbook and both sheets once no such window remains, and the ExcelCheck tick
 * raises the window once one appears. BoundForm wires a fake application, workbook and the Invoice
 * and MoreInvoicePositions sheets straight into the session, then clears the call log so each test
 * sees only the calls it causes. The fake automation's window list and answering flag decide each
 * outcome.
 */
#include "formfixture.h"

#include <QApplication>
#include <QTest>

namespace
{

// A visible window titled like a workbook open in Calc; the close cases show that such a title
// counts only in exactly this letter case, while a lowercase one or a bare LibreOffice window does
// not.
const excel::WindowInfo CalcWindow{QStringLiteral("Rechnung.xlsx - LibreOffice Calc"), true};
// The exact warning text, line break characters included, that the close question must carry.
const QString CloseQuestion = QStringLiteral(
    "Are you sure you want to close the application?\n\rHave you already saved your currently "
    "opened invoice? So are you sure you want to close it?");

// A window bound to an open workbook, as opening a template leaves it.
class BoundForm : public FormFixture
{
protected:
    // Binds the session by hand, as opening a template would leave it: the file and both sheets
    // are registered first so workbooksOpen and worksheets can find them, and clearing the calls
    // at the end keeps setup out of every call log checked later.
    app::TForm1 &startBound()
    {
        auto file = automation.addWorkbook(QStringLiteral("/tmp/Rechnung.xlsx"));
        file->addSheet(QStringLiteral("Invoice"));
        file->addSheet(QStringLiteral("MoreInvoicePositions"));
        app::TForm1 &window = start();
        app = automation.addApplication();
        window.Session().FExcelApp = app;
        window.Session().FWorkbook = app->workbooksOpen(file->path());
        window.Session().FWorksheet =
            window.Session().FWorkbook->worksheets(QStringLiteral("Invoice"));
        window.Session().FPositionsSheet =
            window.Session().FWorkbook->worksheets(QStringLiteral("MoreInvoicePositions"));
        workbook = file;
        form->Session().WorkbookOpened = true;
        automation.clearCalls();
        return window;
    }

    // True only when all four session references are null, which is how the release paths below
    // are checked.
    bool allReleased() const
    {
        return !form->Session().FExcelApp && !form->Session().FWorkbook &&
               !form->Session().FWorksheet && !form->Session().FPositionsSheet;
    }

    // Kept here so tests can still inspect the fakes after form.reset() has destroyed the window.
    std::shared_ptr<testsupport::FakeApplication> app;
    std::shared_ptr<testsupport::FakeWorkbook> workbook;
};

using ClosingTheWindow = BoundForm;

TEST_F(ClosingTheWindow, asksOnlyWhileAWorkbookIsOpenAndACalcWindowShows)
{
    struct Case {
        const char *name;
        bool workbookOpened;
        std::vector<excel::WindowInfo> windows;
        bool asks;
    };
    const Case cases[] = {
        {"no template opened", false, {CalcWindow}, false},
        {"workbook open, no window", true, {}, false},
        {"workbook open, window hidden", true, {{CalcWindow.title, false}}, false},
        {"workbook open, other letter case",
         true,
         {{QStringLiteral("x.xlsx - libreoffice calc"), true}},
         false},
        {"workbook open, start center only", true, {{QStringLiteral("LibreOffice"), true}}, false},
        {"workbook open, window shows", true, {CalcWindow}, true},
        {"workbook open, some other Calc window",
         true,
         {{QStringLiteral("Start Center"), true},
          {QStringLiteral("Untitled 1 - LibreOffice Calc"), true}},
         true},
    };
    // Each case sets the window list, opens a fresh window and sets WorkbookOpened directly, so
    // only the flag and the listed windows decide.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.shown.clear();
        automation.setWindows(c.windows);
        app::TForm1 &window = start();
        form->Session().WorkbookOpened = c.workbookOpened;
        bool canClose = true;
        // No answer is queued, yet every case expects canClose to stay true; only the shown
        // dialogs differ.
        window.FormClose(canClose);
        EXPECT_TRUE(canClose);
        ASSERT_EQ(dialogs.shown.size(), c.asks ? 1 : 0);
        if (c.asks) {
            EXPECT_EQ(dialogs.shown[0].kind, platform::MessageKind::Warning);
            EXPECT_EQ(dialogs.shown[0].buttons, platform::MessageButtons::YesNo);
            EXPECT_EQ(dialogs.shown[0].text, CloseQuestion);
        }
    }
}

TEST_F(ClosingTheWindow, answeringNoKeepsEverything)
{
    automation.setWindows({CalcWindow});
    app::TForm1 &window = startBound();
    window.show();
    dialogs.answers = {platform::MessageAnswer::No};

    // close() returns false once the No answer vetoes it, so nothing is released.
    EXPECT_FALSE(window.close());
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.Session().FExcelApp && window.Session().FWorkbook &&
                window.Session().FWorksheet && window.Session().FPositionsSheet);
    EXPECT_FALSE(workbook->isClosed());
    EXPECT_TRUE(form->Session().WorkbookOpened);
}

TEST_F(ClosingTheWindow, answeringYesClosesTheWorkbookUnsavedAndQuits)
{
    automation.setWindows({CalcWindow});
    app::TForm1 &window = startBound();
    window.show();
    dialogs.answers = {platform::MessageAnswer::Yes};

    EXPECT_TRUE(window.close());
    // The checks run after destroying the window, and exactly one Workbook.close is expected
    // across both the close and the destruction.
    form.reset();
    EXPECT_TRUE(workbook->isClosed());
    EXPECT_FALSE(workbook->savedOnClose());
    EXPECT_TRUE(app->hasQuit());
    EXPECT_EQ(automation.calls().filter(QStringLiteral("Workbook.close")).size(), 1);
}

// With Workbook.close failing while the window is destroyed, reset still returns normally and the
// application is not asked to quit.
TEST_F(ClosingTheWindow, aFailingReleaseIsSwallowedAndSkipsTheQuit)
{
    startBound();
    automation.failOn(QStringLiteral("Workbook.close"), QStringLiteral("The document is gone"));
    form.reset();
    EXPECT_FALSE(app->hasQuit());
}

using ExcelState = BoundForm;

// A window from start() has no template opened, so the tick must stay silent.
TEST_F(ExcelState, doesNothingWhileNoWorkbookIsOpen)
{
    app::TForm1 &window = start();
    window.TimerExcelStateTimer();
    EXPECT_TRUE(automation.calls().isEmpty()); // not even the windows were asked
    EXPECT_TRUE(window.lblLog->text().isEmpty());
}

TEST_F(ExcelState, keepsTheReferencesWhileACalcWindowShows)
{
    automation.setWindows({CalcWindow});
    app::TForm1 &window = startBound();
    window.TimerExcelStateTimer();
    EXPECT_TRUE(window.Session().FExcelApp && window.Session().FWorkbook &&
                window.Session().FWorksheet && window.Session().FPositionsSheet);
    EXPECT_TRUE(form->Session().WorkbookOpened);
}

// Only a bare LibreOffice window is listed, which is not a Calc window; the expected log fixes the
// order: list windows, close unsaved, then quit.
TEST_F(ExcelState, releasesEverythingOnceTheCalcWindowHasGone)
{
    automation.setWindows({{QStringLiteral("LibreOffice"), true}});
    app::TForm1 &window = startBound();
    window.TimerExcelStateTimer();

    EXPECT_TRUE(allReleased());
    EXPECT_FALSE(form->Session().WorkbookOpened);
    EXPECT_EQ(window.lblLog->text(),
              QStringLiteral("Excel was closed. Connections were cleaned up."));
    EXPECT_EQ(automation.calls(), QStringList({QStringLiteral("Automation.topLevelWindows"),
                                               QStringLiteral("Workbook.close(false)"),
                                               QStringLiteral("Application.quit")}));
}

// With no Calc window listed the tick releases; a failing close still clears all references and
// the flag, but quit is skipped.
TEST_F(ExcelState, aWorkbookThatCannotBeClosedLeavesTheApplicationRunning)
{
    app::TForm1 &window = startBound();
    automation.failOn(QStringLiteral("Workbook.close"), QStringLiteral("Document already closed"));
    window.TimerExcelStateTimer();

    EXPECT_TRUE(allReleased());
    EXPECT_FALSE(app->hasQuit());
    EXPECT_FALSE(form->Session().WorkbookOpened);
    EXPECT_EQ(window.lblLog->text(),
              QStringLiteral("Excel was closed. Connections were cleaned up."));
}

// A fake that does not answer counts as still open: nothing is released or logged, and FormClose
// still asks, so No keeps canClose false. Once it answers with no Calc window, the next tick
// releases.
TEST_F(ExcelState, anApplicationThatDoesNotAnswerCountsAsStillOpen)
{
    automation.setAnswering(false);
    app::TForm1 &window = startBound();
    window.TimerExcelStateTimer();
    EXPECT_TRUE(window.Session().FExcelApp && window.Session().FWorkbook &&
                window.Session().FWorksheet && window.Session().FPositionsSheet);
    EXPECT_TRUE(window.Session().WorkbookOpened);
    EXPECT_TRUE(window.lblLog->text().isEmpty());
    EXPECT_FALSE(workbook->isClosed());

    // It may still show the user's work: closing the tool asks first.
    dialogs.answers = {platform::MessageAnswer::No};
    bool canClose = true;
    window.FormClose(canClose);
    EXPECT_FALSE(canClose);
    EXPECT_EQ(dialogs.shown.size(), 1);

    // Answering again without a window, it is let go at the next tick.
    automation.setAnswering(true);
    window.TimerExcelStateTimer();
    EXPECT_TRUE(allReleased());
    EXPECT_EQ(window.lblLog->text(),
              QStringLiteral("Excel was closed. Connections were cleaned up."));
}

// Uses the real timer, already running: with a 10 ms interval the loop polls up to 100 times,
// about one second, stopping once WorkbookOpened clears.
TEST_F(ExcelState, theTimerReleasesWhileItRuns)
{
    app::TForm1 &window = startBound();
    window.TimerExcelState->setInterval(10);
    for (int i = 0; i < 100 && form->Session().WorkbookOpened; ++i)
        QTest::qWait(10);
    EXPECT_FALSE(form->Session().WorkbookOpened);
    EXPECT_TRUE(allReleased());
}

using ExcelCheck = BoundForm;

TEST_F(ExcelCheck, bringsTheWindowForwardOnceACalcWindowShowsThenStops)
{
    app::TForm1 &window = start();
    window.show();
    // Another widget takes the focus first, so the final check proves the tick activated this
    // window. The timer keeps running while no Calc window is seen, also when the fake does not
    // answer.
    QWidget other;
    other.show();
    other.activateWindow();
    QApplication::processEvents();
    window.TimerExcelCheck->start();

    window.ExcelCheckTimer();
    EXPECT_TRUE(window.TimerExcelCheck->isActive());

    // A Calc that does not answer has not been seen to show its window.
    automation.setWindows({CalcWindow});
    automation.setAnswering(false);
    window.ExcelCheckTimer();
    EXPECT_TRUE(window.TimerExcelCheck->isActive());

    automation.setAnswering(true);
    window.ExcelCheckTimer();
    EXPECT_FALSE(window.TimerExcelCheck->isActive());
    QApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow(), &window);
}

} // namespace
