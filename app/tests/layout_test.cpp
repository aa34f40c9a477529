/*
 * Checks the main window that `FormFixture::start` builds: its titles and texts, the designed
 * control positions, the tab order and the initial timers and session fields. On resize, controls
 * scale with separate width and height ratios, fonts follow only the height ratio up to a limit,
 * and a window smaller than designed returns to the designed size. The table of designed
 * rectangles serves both the unscaled check and the doubled one.
 */
#include "formfixture.h"

#include <QAbstractButton>
#include <QGroupBox>

namespace
{

// Pairs an object name with the control's designed rectangle in its parent's coordinates.
struct Placed {
    const char *name;
    QRect designed;
};

// The designed places of the controls, relative to their parents.
const Placed DesignedControls[] = {
    {"GroupBox1", {27, 42, 315, 249}},       {"ButtonOpenExcel", {22, 25, 281, 41}},
    {"btnNewPositions", {22, 78, 281, 44}},  {"ButtonZUGFeRD", {22, 136, 281, 41}},
    {"ButtonXRechnung", {22, 190, 281, 41}},
};

// Finds the control by object name anywhere below the window.
QWidget *control(app::TForm1 &form, const char *name)
{
    return form.findChild<QWidget *>(QLatin1String(name));
}

using WindowLayout = FormFixture;

TEST_F(WindowLayout, showsTheDesignedWindow)
{
    app::TForm1 &window = start();
    window.show();

    EXPECT_EQ(window.windowTitle(), QStringLiteral("Pravex Quillmark Version 1.1.0.164"));
    EXPECT_EQ(window.GroupBox1->title(), QStringLiteral("Control Panel..."));
    EXPECT_EQ(window.ButtonOpenExcel->text(), QStringLiteral("Open Excel Invoice Template"));
    EXPECT_EQ(window.btnNewPositions->text(),
              QStringLiteral("New position under Map \"MoreInvoicePositions\""));
    EXPECT_EQ(window.ButtonZUGFeRD->text(), QStringLiteral("Print ZUGFeRD"));
    EXPECT_EQ(window.ButtonXRechnung->text(), QStringLiteral("Print XRechnung"));
    EXPECT_TRUE(window.lblLog->text().isEmpty());
    EXPECT_FALSE(window.Label1->text().isEmpty());
    EXPECT_FALSE(window.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(window.windowFlags() & Qt::WindowMinimizeButtonHint);

    // Showing widens the window by one pixel, which lays it out once.
    EXPECT_EQ(window.size(), QSize(367, 338));
    // Only the top-left and the height are compared here.
    for (const Placed &placed : DesignedControls) {
        SCOPED_TRACE(placed.name);
        EXPECT_EQ(control(window, placed.name)->geometry().topLeft(), placed.designed.topLeft());
        EXPECT_EQ(control(window, placed.name)->height(), placed.designed.height());
    }
    EXPECT_EQ(window.lblLog->pos(), QPoint(8, 297));
    EXPECT_EQ(window.Label1->pos(), QPoint(8, 317));
    EXPECT_EQ(window.ButtonOpenExcel->font().pointSize(), 8);
}

TEST_F(WindowLayout, tabOrderRunsThroughTheButtonsTopDown)
{
    app::TForm1 &window = start();
    EXPECT_EQ(window.ButtonOpenExcel->nextInFocusChain(), window.btnNewPositions);
    EXPECT_EQ(window.btnNewPositions->nextInFocusChain(), window.ButtonZUGFeRD);
    EXPECT_EQ(window.ButtonZUGFeRD->nextInFocusChain(), window.ButtonXRechnung);
}

// 732×676 is exactly twice 366×338, so every rectangle doubles and the 8-point fonts become 16.
TEST_F(WindowLayout, twiceTheSizeScalesControlsAndFonts)
{
    app::TForm1 &window = start();
    window.show();
    window.resize(732, 676);

    for (const Placed &placed : DesignedControls) {
        SCOPED_TRACE(placed.name);
        const QRect r = placed.designed;
        EXPECT_EQ(control(window, placed.name)->geometry(),
                  QRect(2 * r.x(), 2 * r.y(), 2 * r.width(), 2 * r.height()));
        EXPECT_EQ(control(window, placed.name)->font().pointSize(), 16);
    }
    // The labels' positions double as well: (8, 297) becomes (16, 594) and (8, 317) becomes (16,
    // 634).
    EXPECT_EQ(window.lblLog->pos(), QPoint(16, 594));
    EXPECT_EQ(window.Label1->pos(), QPoint(16, 634));
    EXPECT_EQ(window.Label1->font().pointSize(), 16);
    // A label sizes itself to its text rather than to the ratio.
    EXPECT_EQ(window.Label1->width(), window.Label1->sizeHint().width());
}

// Tripling only the width triples x and width, so GroupBox1 goes from 27 and 315 to 81 and 945,
// while y, height and the 8-point font stay, because the height ratio is still 1.
TEST_F(WindowLayout, widthAndHeightScaleOnTheirOwnAndFontsFollowTheHeight)
{
    app::TForm1 &window = start();
    window.show();
    window.resize(366 * 3, 338);

    EXPECT_EQ(window.GroupBox1->geometry(), QRect(81, 42, 945, 249));
    EXPECT_EQ(window.ButtonOpenExcel->font().pointSize(), 8);

    window.resize(366, 338 * 10);
    // Ten times the height turns y 42 into 420 and height 249 into 2490, while x and width stay as
    // designed.
    EXPECT_EQ(window.GroupBox1->geometry(), QRect(27, 420, 315, 2490));
    // 80 points would be the ratio; fonts stop at 48.
    EXPECT_EQ(window.ButtonOpenExcel->font().pointSize(), 48);
}

// Each dimension is clamped on its own: 500×100 keeps the width of 500 but restores the height to
// 338.
TEST_F(WindowLayout, aSmallerWindowSpringsBackToTheDesignedSize)
{
    app::TForm1 &window = start();
    window.show();
    window.resize(200, 100);
    EXPECT_EQ(window.size(), QSize(366, 338));
    EXPECT_EQ(window.GroupBox1->geometry(), QRect(27, 42, 315, 249));

    window.resize(500, 100);
    EXPECT_EQ(window.size(), QSize(500, 338));
}

TEST_F(WindowLayout, statusLineShowsTheLastTextOnly)
{
    app::TForm1 &window = start();
    window.show();
    window.LogStatus(QStringLiteral("Excel successfully opened."));
    window.LogStatus(QStringLiteral("Calling Validator: x"));
    EXPECT_EQ(window.lblLog->text(), QStringLiteral("Calling Validator: x"));
    // The label resizes to its new text's size hint.
    EXPECT_EQ(window.lblLog->width(), window.lblLog->sizeHint().width());
    window.LogStatus(QString());
    EXPECT_TRUE(window.lblLog->text().isEmpty());
}

// At start the state timer already runs every 2000 ms, the check timer waits at 500 ms, pasting
// begins at row 8 with one position, and no spreadsheet objects are bound.
TEST_F(WindowLayout, timersStartAsDesigned)
{
    app::TForm1 &window = start();
    EXPECT_EQ(window.TimerExcelState->interval(), 2000);
    EXPECT_TRUE(window.TimerExcelState->isActive());
    EXPECT_EQ(window.TimerExcelCheck->interval(), 500);
    EXPECT_FALSE(window.TimerExcelCheck->isActive());
    EXPECT_EQ(window.Session().FNextPasteRow, 8);
    EXPECT_EQ(window.Session().FPositions, 1);
    EXPECT_FALSE(window.Session().FExcelApp || window.Session().FWorkbook ||
                 window.Session().FWorksheet || window.Session().FPositionsSheet);
}

} // namespace
