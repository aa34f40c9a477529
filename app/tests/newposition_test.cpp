/*
 * Checks the new positions button. Without an open workbook only an information message appears
 * and nothing else is touched. With an invoice, each click appends a position block to
 * MoreInvoicePositions and advances the session's paste row and position count, and any failure
 * becomes a single Error copying message. The fake clipboard records its empties and waits, and a
 * last test exercises the real QtClipboard.
 */
#include "formfixture.h"
#include <app/qtclipboard.h>

#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>

namespace
{

using excel::Variant;
using platform::MessageKind;

class NewPosition : public FormFixture
{
protected:
    // A window bound to an invoice of one position block, its sum in row 8.
    app::TForm1 &startWithInvoice()
    {
        // Position 1 sits in A5 and the Summe: row is 8, matching the FNextPasteRow and FPositions
        // set directly below.
        auto file = automation.addWorkbook(QStringLiteral("/Rechnung.xlsx"));
        file->addSheet(QStringLiteral("Invoice"));
        positions = file->addSheet(QStringLiteral("MoreInvoicePositions"));
        positions->setCell(QStringLiteral("A5"), Variant::real(1));
        positions->setCell(QStringLiteral("J8"), Variant::text(QStringLiteral("Summe:")));
        app::TForm1 &window = startWith(QStringLiteral("/Rechnung.xlsx"));
        window.Session().FNextPasteRow = 8;
        window.Session().FPositions = 1;
        automation.clearCalls();
        return window;
    }

    std::shared_ptr<testsupport::FakeWorksheet> positions;
};

TEST_F(NewPosition, withoutAWorkbookOnlyTheGuardSpeaks)
{
    app::TForm1 &window = start();
    window.btnNewPositions->click();

    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].kind, MessageKind::Information);
    EXPECT_EQ(dialogs.shown[0].text, QStringLiteral("Please open excel invoice first!"));
    EXPECT_EQ(dialogs.shown[0].buttons, platform::MessageButtons::Ok);
    EXPECT_TRUE(automation.calls().isEmpty());
    EXPECT_EQ(clipboard.emptied, 0);
    EXPECT_TRUE(clipboard.waits.isEmpty());
    EXPECT_EQ(window.Session().FNextPasteRow, 8);
    EXPECT_EQ(window.Session().FPositions, 1);
}

// Worked: from row 8 with one position, each click moves the paste row by 6 (8, 14, 20) and the
// count by one; after two clicks block 3 is numbered in A17 and the sum at K20 covers K2:K19, with
// one 300 ms clipboard wait per click.
TEST_F(NewPosition, eachClickAddsABlockAndMovesTheWindowsCounters)
{
    app::TForm1 &window = startWithInvoice();
    window.btnNewPositions->click();
    window.btnNewPositions->click();

    EXPECT_TRUE(dialogs.shown.isEmpty());
    EXPECT_EQ(window.Session().FNextPasteRow, 20);
    EXPECT_EQ(window.Session().FPositions, 3);
    EXPECT_EQ(positions->cell(QStringLiteral("A17")).value, Variant::real(3));
    EXPECT_EQ(positions->cell(QStringLiteral("K20")).formula, QStringLiteral("=SUM(K2:K19)"));
    EXPECT_EQ(clipboard.waits, QList<int>({300, 300}));
}

TEST_F(NewPosition, aFailureIsShownAsErrorCopyingWithItsMessage)
{
    struct Case {
        const char *name;
        std::function<void()> arrange;
        QString message;
        qint32 nextPasteRow;
    };
    // A protected sheet fails before the paste row moves, so it stays 8; a refused clipboard fails
    // after it has moved to 14.
    const Case cases[] = {
        {"a password other than the empty one",
         [this] { positions->setProtection(true, QStringLiteral("geheim")); },
         QStringLiteral("Error copying: The password you supplied is not correct."), 8},
        {"the clipboard is held by another program",
         [this] { clipboard.refusal = QStringLiteral("The clipboard is in use."); },
         QStringLiteral("Error copying: The clipboard is in use."), 14},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.shown.clear();
        // A fresh clipboard per case, so one case's refusal does not carry into the next.
        clipboard = testsupport::CountingClipboard();
        app::TForm1 &window = startWithInvoice();
        c.arrange();

        window.btnNewPositions->click();

        ASSERT_EQ(dialogs.shown.size(), 1);
        EXPECT_EQ(dialogs.shown[0].kind, MessageKind::Error);
        EXPECT_EQ(dialogs.shown[0].text, c.message);
        EXPECT_EQ(dialogs.shown[0].buttons, platform::MessageButtons::Ok);
        EXPECT_EQ(window.Session().FNextPasteRow, c.nextPasteRow);
    }
}

// Uses the system clipboard: empty() removes the text set here, and wait(300) blocks for at least
// 300 ms.
TEST(QtClipboard, emptiesWhatTheClipboardHoldsAndWaitsTheWholeTime)
{
    QGuiApplication::clipboard()->setText(QStringLiteral("A2:L7"));
    ASSERT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("A2:L7"));
    app::QtClipboard clipboard;
    clipboard.empty();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString());

    QElapsedTimer timer;
    timer.start();
    clipboard.wait(300);
    EXPECT_GE(timer.elapsed(), 300);
}

} // namespace
