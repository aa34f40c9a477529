/*
 * Tests the in-memory spreadsheet double on its own terms: how it records typed input and
 * formulas, what a paste-special carries, how failure switches and the call log behave, what a
 * gone application does to the objects it owns, and that only registered workbooks open. The
 * fixture registers one workbook with one sheet, then opens it in an application, because opening
 * an unregistered path throws.
 */
#include <tests/support/fakeexcel.h>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

// Lets failure messages show QString values as quoted text instead of raw bytes.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace testsupport
{

namespace
{

using excel::Variant;

// --- sheets -------------------------------------------------------------------

class FakeSheet : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The workbook must be registered before workbooksOpen, which throws for a path the double
        // does not know.
        m_workbook = m_fake.addWorkbook(QStringLiteral("/data/invoice.xlsx"));
        m_sheet = m_workbook->addSheet(QStringLiteral("Rechnung"));
        m_app = m_fake.addApplication();
        m_app->workbooksOpen(QStringLiteral("/data/invoice.xlsx"));
    }

    FakeAutomation m_fake;
    std::shared_ptr<FakeWorkbook> m_workbook;
    std::shared_ptr<FakeWorksheet> m_sheet;
    std::shared_ptr<FakeApplication> m_app;
};

// How the double records typed input; what it reads back is the contract's.
TEST_F(FakeSheet, setValueRecordsFormulasAsTextAndKeepsTheFormat)
{
    // Each case gives the typed text, the value the cell should hold and its formula text. A
    // leading apostrophe keeps "0042" as text, text starting with "=" is stored both as the value
    // and as the formula, and empty input leaves the cell empty.
    const struct {
        const char *input;
        Variant value;
        const char *formula;
    } cases[] = {
        {"42", Variant::real(42), ""},
        {"'0042", Variant::text(QStringLiteral("0042")), ""},
        {"=SUM(K2:K13)", Variant::text(QStringLiteral("=SUM(K2:K13)")), "=SUM(K2:K13)"},
        {"", Variant(), ""},
    };
    // The format is set once before the loop, so each case also shows that setValue leaves the
    // cell's format alone.
    m_sheet->setCellFormat(QStringLiteral("B2"), QStringLiteral("currency"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.input);
        m_sheet->range(QStringLiteral("B2"))->setValue(QString::fromLatin1(c.input));
        const FakeCell cell = m_sheet->cell(QStringLiteral("B2"));
        EXPECT_EQ(cell.value, c.value);
        EXPECT_EQ(cell.formula, QString::fromLatin1(c.formula));
        EXPECT_EQ(cell.format, QStringLiteral("currency"));
    }

    // setFormulaLocal marks the formula as local, and a later setFormula on the same cell clears
    // that mark again.
    m_sheet->range(QStringLiteral("K14"))->setFormulaLocal(QStringLiteral("=SUMME(K2:K13)"));
    EXPECT_EQ(m_sheet->cell(QStringLiteral("K14")).formula, QStringLiteral("=SUMME(K2:K13)"));
    EXPECT_TRUE(m_sheet->cell(QStringLiteral("K14")).localFormula);
    m_sheet->range(QStringLiteral("K14"))->setFormula(QStringLiteral("=SUM(K2:K13)"));
    EXPECT_FALSE(m_sheet->cell(QStringLiteral("K14")).localFormula);
}

// The formats and widths a paste carries; what it does to values is the contract's.
TEST_F(FakeSheet, pasteSpecialCopiesWhatItsTypeSaysFromTheApplicationsClipboard)
{
    // A template row A2:C2 pasted onto row 5, which already holds something.
    m_sheet->setCell(QStringLiteral("A2"),
                     FakeCell{Variant::real(1), {}, false, QStringLiteral("number")});
    // C2 holds its formula text as its value, since the double does not compute formulas.
    m_sheet->setCell(QStringLiteral("C2"), FakeCell{Variant::text(QStringLiteral("=A2*2")),
                                                    QStringLiteral("=A2*2"), false, QString()});
    m_sheet->setColumnWidth(2, 20);
    const FakeCell old{Variant::text(QStringLiteral("old")), {}, false, QStringLiteral("bold")};
    for (const char *address : {"A5", "B5", "C5", "D5"})
        m_sheet->setCell(QString::fromLatin1(address), old);
    const auto target = m_sheet->range(QStringLiteral("A5"));

    m_sheet->range(QStringLiteral("A2:C2"))->copy();
    EXPECT_TRUE(m_app->isCutCopyMode());

    // A paste of formats copies only formats across the three copied columns: A5 takes "number",
    // B5 takes the empty format of the empty B2, their values stay "old", and D5 lies outside the
    // block.
    target->pasteSpecial(excel::xlPasteFormats);
    EXPECT_EQ(m_sheet->cell(QStringLiteral("A5")),
              (FakeCell{old.value, {}, false, QStringLiteral("number")}));
    EXPECT_EQ(m_sheet->cell(QStringLiteral("B5")), (FakeCell{old.value, {}, false, {}}));
    EXPECT_EQ(m_sheet->cell(QStringLiteral("D5")), old) << "outside the copied block";

    // A paste of widths copies the width of each copied column: column 2 gets 20 from B, and
    // column 1 takes A's default width.
    target->pasteSpecial(excel::xlPasteColumnWidths);
    EXPECT_EQ(m_sheet->columnWidth(2), 20);
    EXPECT_EQ(m_sheet->columnWidth(1), kDefaultColumnWidth);

    // A full paste copies values and formats: B2 is empty, so B5 is emptied, and the formula
    // reaches C5 exactly as written in C2, not shifted to the new row.
    target->pasteSpecial(excel::xlPasteAll);
    EXPECT_EQ(m_sheet->cell(QStringLiteral("A5")),
              (FakeCell{Variant::real(1), {}, false, QStringLiteral("number")}));
    EXPECT_TRUE(m_sheet->cell(QStringLiteral("B5")).isEmpty()) << "an empty copied cell empties";
    EXPECT_EQ(m_sheet->cell(QStringLiteral("C5")).formula, QStringLiteral("=A2*2"));
    EXPECT_EQ(m_sheet->cell(QStringLiteral("D5")), old);

    // Another application has a clipboard of its own; turning copy mode off empties it.
    const auto other = m_fake.addApplication();
    const auto otherBook = m_fake.addWorkbook(QStringLiteral("/data/other.xlsx"));
    const auto otherSheet = otherBook->addSheet(QStringLiteral("S"));
    other->workbooksOpen(QStringLiteral("/data/other.xlsx"));
    // The second application has copied nothing, so pasting from its empty clipboard throws.
    EXPECT_THROW(otherSheet->range(QStringLiteral("A1"))->pasteSpecial(excel::xlPasteAll),
                 excel::Error);
    m_app->setCutCopyMode(false);
    EXPECT_FALSE(m_app->isCutCopyMode());
}

// --- failures and the call log --------------------------------------------

TEST_F(FakeSheet, failureSwitchesMatchAMethodOrOneCallAndChangeNothing)
{
    // A switch given a whole call line, arguments included, fails only that exact call and does so
    // every time; a switch given only a method name fails every call of that method, here only
    // once because of the count 1.
    m_fake.failOn(QStringLiteral("Range.setValue(Rechnung!E21, 42)"), QStringLiteral("busy"));
    m_fake.failOn(QStringLiteral("Workbook.close"), QStringLiteral("The workbook is closed"), 1);
    // The log is emptied here, so the list checked at the end holds only the calls below.
    m_fake.clearCalls();

    const auto cell = m_sheet->range(QStringLiteral("E21"));
    try {
        cell->setValue(QStringLiteral("42"));
        ADD_FAILURE() << "no failure";
    } catch (const excel::Error &e) {
        EXPECT_EQ(e.message(), QStringLiteral("busy"));
    }
    // The failed setValue left E21 as it was; the next call, with other arguments, does not match
    // the switch and goes through.
    EXPECT_TRUE(m_sheet->cell(QStringLiteral("E21")).isEmpty());
    cell->setValue(QStringLiteral("43"));
    EXPECT_EQ(m_sheet->cell(QStringLiteral("E21")).value, Variant::real(43));

    // The first close fails because of the count of one and the workbook stays open; closeCount
    // goes up only for the close that went through.
    EXPECT_THROW(m_workbook->close(false), excel::Error);
    EXPECT_FALSE(m_workbook->isClosed());
    m_workbook->close(false);
    EXPECT_EQ(m_workbook->closeCount(), 1);
    // A closed workbook and its sheets refuse further calls.
    EXPECT_THROW(m_sheet->range(QStringLiteral("A1")), excel::Error);
    EXPECT_THROW(m_workbook->worksheets(QStringLiteral("Rechnung")), excel::Error);

    // Failed calls are logged like the others: both closes, and the calls refused after the close,
    // appear in the list.
    EXPECT_EQ(m_fake.calls(), (QStringList{
                                  QStringLiteral("Worksheet.range(Rechnung, E21)"),
                                  QStringLiteral("Range.setValue(Rechnung!E21, 42)"),
                                  QStringLiteral("Range.setValue(Rechnung!E21, 43)"),
                                  QStringLiteral("Workbook.close(false)"),
                                  QStringLiteral("Workbook.close(false)"),
                                  QStringLiteral("Worksheet.range(Rechnung, A1)"),
                                  QStringLiteral("Workbook.worksheets(Rechnung)"),
                              }));
}

TEST_F(FakeSheet, valuesAreOneCallLoggedWithTheAreaAsARangeNamesIt)
{
    m_sheet->setCell(QStringLiteral("B3"), Variant::real(7));
    m_fake.failOn(QStringLiteral("Worksheet.values(Rechnung!A1:C3)"), QStringLiteral("busy"), 1);
    m_fake.clearCalls();

    try {
        // The area is given in lower case, back to front and with absolute markers, yet the log
        // and the failure switch both use the form A1:C3.
        m_sheet->values(QStringLiteral("c3:$A$1"));
        ADD_FAILURE() << "no failure";
    } catch (const excel::Error &e) {
        EXPECT_EQ(e.message(), QStringLiteral("busy"));
    }
    const excel::CellRows rows = m_sheet->values(QStringLiteral("c3:$A$1"));
    ASSERT_EQ(rows.size(), 3u);
    // rows[2] is row 3; only B3 was set, so the other two cells of that row read as empty
    // variants.
    EXPECT_EQ(rows[2], (std::vector<Variant>{Variant(), Variant::real(7), Variant()}));
    // An area the double cannot read throws, but the call is still logged with its text as it was
    // given.
    EXPECT_THROW(m_sheet->values(QStringLiteral("A1:")), excel::Error);
    EXPECT_EQ(m_fake.calls(), (QStringList{
                                  QStringLiteral("Worksheet.values(Rechnung!A1:C3)"),
                                  QStringLiteral("Worksheet.values(Rechnung!A1:C3)"),
                                  QStringLiteral("Worksheet.values(Rechnung!A1:)"),
                              }));
}

TEST_F(FakeSheet, aGoneApplicationFailsEveryCallOfItsObjects)
{
    const auto range = m_sheet->range(QStringLiteral("A1"));
    m_sheet->addShape(QStringLiteral("Logo"));
    const auto shape = m_sheet->shapesItem(1);
    EXPECT_EQ(shape->text(), QStringLiteral("Logo"));
    // A second application, made before the first goes away, should not be affected by it.
    const auto untouched = m_fake.addApplication();
    // From here on, every call on an object of m_app throws with this message, whatever object it
    // is.
    m_app->setGone(true, QStringLiteral("RPC server unavailable"));
    m_fake.clearCalls();

    const std::vector<std::pair<const char *, std::function<void()>>> calls = {
        {"Application.quit", [&] { m_app->quit(); }},
        {"Application.setVisible(true)", [&] { m_app->setVisible(true); }},
        {"Workbook.close(false)", [&] { m_workbook->close(false); }},
        {"Worksheet.name(Rechnung)", [&] { m_sheet->name(); }},
        {"Range.value(Rechnung!A1)", [&] { range->value(); }},
        {"Worksheet.values(Rechnung!A1:B2)", [&] { m_sheet->values(QStringLiteral("A1:B2")); }},
        {"Shape.text(Rechnung, 1)", [&] { shape->text(); }},
    };
    for (const auto &[line, call] : calls) {
        try {
            call();
            ADD_FAILURE() << line << " did not fail";
        } catch (const excel::Error &e) {
            EXPECT_EQ(e.message(), QStringLiteral("RPC server unavailable")) << line;
        }
        // Each failed call is still logged, as the last entry.
        EXPECT_EQ(m_fake.calls().last(), QString::fromLatin1(line));
    }
    // None of the failed calls took effect: the quit count stays 0 and the workbook stays open.
    EXPECT_EQ(m_app->quitCount(), 0);
    EXPECT_FALSE(m_workbook->isClosed());
    untouched->quit();
    EXPECT_TRUE(untouched->hasQuit());
}

TEST(FakeAutomation, opensOnlyRegisteredWorkbooksAndCountsApplications)
{
    FakeAutomation fake;
    fake.addWorkbook(QStringLiteral("/data/invoice.xlsx"))->addSheet(QStringLiteral("Rechnung"));
    // The first createApplication fails once; a failed creation adds no application, yet the count
    // below includes it, so it reads 2 after one failure and one success.
    fake.failOn(QStringLiteral("Automation.createApplication"), QStringLiteral("not installed"), 1);
    EXPECT_THROW(fake.createApplication(), excel::Error);
    EXPECT_TRUE(fake.applications().empty());

    const auto app = fake.createApplication();
    EXPECT_EQ(fake.createApplicationCount(), 2);
    EXPECT_THROW(app->workbooksOpen(QStringLiteral("/data/other.xlsx")), excel::Error);
    app->workbooksOpen(QStringLiteral("/data/invoice.xlsx"));
    // front() is the one application that was made; it now holds the one workbook it opened.
    EXPECT_EQ(fake.applications().front()->openWorkbooks().size(), 1);
}

} // namespace
} // namespace testsupport
