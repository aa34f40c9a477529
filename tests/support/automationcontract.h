/*
 * Defines a typed GoogleTest suite that every backend of the excel automation interfaces must pass
 * against the same workbook. SetUp opens the backend's workbook and keeps the Invoice and
 * MoreInvoicePositions sheets. TearDown leaves copy mode and closes the workbook without saving.
 * errorOf turns an expected excel::Error into its message, so a case can check its wording or just
 * that one was thrown. The cases cover reading and typing values, paste, clear, row heights,
 * protection, print areas, shapes, used rows, invalid arguments and a closed workbook.
 */
#pragma once

// What every backend of the automation interfaces promises, as a typed
// GoogleTest suite: a backend's test executable instantiates it with
//
//     INSTANTIATE_TYPED_TEST_SUITE_P(Name, AutomationContract, MyBackend);
//
// MyBackend is default-constructed for each case and offers
//     std::shared_ptr<excel::Application> application();
//     QString workbookPath();  // a workbook with the contents below
//     QString missingPath();   // a workbook path that does not exist
//
// The contents the contract relies on, in Excel's terms:
// Sheet "Invoice":
//   A1 "Invoice" (text)           B2 42 (number)
//   B3 2023-01-01 (date format)   B4 1234.5678 (currency format)
//   B5 TRUE (boolean)             B6 =1/0 (error)
//   B7 =MoreInvoicePositions!K8   B8 2023-01-01 12:00 (date and time)
//   B9 "12" stored as text        B10 =A1 (text result)
//   B11 12.5% (percent, a number) B12 =NA() (error)
//   C2 3.14159 formatted; D2 =C2*2; C3 "x"; E2 "merged", E2:F3 merged
//   J2..J5 in currency format, near and beyond the currency type's range:
//   -900000000000000, 12345678901234500, 1E+300, -1E+300
//   row 2 30 pt high; print area A1:F20
//   shapes: the first showing "Bank: Example", the second without text
// Sheet "MoreInvoicePositions": K2..K7 = 1..6, K8 =SUM(K2:K7); print area K1:K8.
// Sheet "Empty": nothing.
// Sheet "Locked": A1 "locked", protected with the password "secret".
// Sheet "Notes": A1 "notes", D4 "more notes"; print areas A1:B2 and D4:E5.
//
// Only what both backends do is here: formulas are computed by a real
// office alone, and printers need a scheduler; those stay with the
// backend's own tests.

#include <excel/automation.h>
#include <excel/cellarea.h>

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <ostream>
#include <vector>

namespace excel
{
// How gtest shows a Variant in a failure.
inline void PrintTo(const Variant &v, std::ostream *os)
{
    // The array is indexed by the numeric value of v.type(), so it must keep the order of the type
    // enumeration. Every field is printed whatever the type, with the real value to 12 significant
    // digits.
    static const char *const names[] = {"Empty",    "Null", "Text",    "Integer", "Double",
                                        "Currency", "Date", "Boolean", "Error"};
    *os << QStringLiteral("%1(text=%2 real=%3 currency=%4 boolean=%5 error=%6)")
               .arg(QLatin1String(names[int(v.type())]), v.textValue())
               .arg(v.realValue(), 0, 'g', 12)
               .arg(v.currencyValue())
               .arg(v.booleanValue())
               .arg(v.errorCode())
               .toStdString();
}
} // namespace excel

namespace testsupport
{

// Expects fn to throw excel::Error and returns its message.
template <typename F> QString errorOf(F &&fn)
{
    // Only excel::Error is caught; any other exception leaves this function.
    try {
        fn();
    } catch (const excel::Error &e) {
        return e.message();
    }
    // Without a throw the case is failed here and an empty message returned, so a caller's isEmpty
    // or contains check fails too.
    ADD_FAILURE() << "no excel::Error was thrown";
    return QString();
}

template <typename Backend> class AutomationContract : public testing::Test
{
protected:
    void SetUp() override
    {
        app = backend.application();
        // A fatal failure in SetUp skips the test body.
        ASSERT_TRUE(app);
        workbook = app->workbooksOpen(backend.workbookPath());
        invoice = workbook->worksheets(QStringLiteral("Invoice"));
        positions = workbook->worksheets(QStringLiteral("MoreInvoicePositions"));
    }

    void TearDown() override
    {
        // Ends any copy a case left pending.
        if (app)
            app->setCutCopyMode(false);
        if (workbook) {
            // A case may already have closed the workbook, and closing it again throws, so the
            // error is swallowed here.
            try {
                workbook->close(false);
            } catch (const excel::Error &) {
            }
        }
    }

    excel::Variant valueAt(excel::Worksheet &sheet, const char *address)
    {
        // Takes a Latin-1 C string so the case tables can hold plain literals.
        return sheet.range(QString::fromLatin1(address))->value();
    }

    Backend backend;
    std::shared_ptr<excel::Application> app;
    std::shared_ptr<excel::Workbook> workbook;
    std::shared_ptr<excel::Worksheet> invoice;
    std::shared_ptr<excel::Worksheet> positions;
};

TYPED_TEST_SUITE_P(AutomationContract);

using excel::Variant;

TYPED_TEST_P(AutomationContract, readsEachKindOfValueAsExcelHandsItOut)
{
    const struct {
        const char *address;
        Variant expected;
    } cases[] = {
        {"A1", Variant::text(QStringLiteral("Invoice"))},
        {"B2", Variant::real(42)},
        {"B3", Variant::date(44927)},        // 2023-01-01
        {"B4", Variant::currency(12345678)}, // 1234.5678
        {"B5", Variant::boolean(true)},
        {"B6", Variant::error(2007)},   // #DIV/0!
        {"B7", Variant::real(21)},      // =MoreInvoicePositions!K8
        {"B8", Variant::date(44927.5)}, // 2023-01-01 12:00
        {"B9", Variant::text(QStringLiteral("12"))},
        {"B10", Variant::text(QStringLiteral("Invoice"))},
        {"B11", Variant::real(0.125)}, // a percentage is a number
        {"B12", Variant::error(2042)}, // #N/A
        // Beyond the currency type's 64-bit range an amount is a Double.
        {"J2", Variant::currency(-9000000000000000000)},
        {"J3", Variant::real(12345678901234500.0)},
        {"J4", Variant::real(1e300)},
        {"J5", Variant::real(-1e300)},
        {"A20", Variant()},
        {"$B$2", Variant::real(42)},
        {"B2:C3", Variant::real(42)}, // a range gives its top-left cell
        {"C3:B2", Variant::real(42)}, // given corner to corner in any order
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(this->valueAt(*this->invoice, c.address), c.expected);
    }
    // cells takes a one-based row, then column, so (2, 2) is B2.
    EXPECT_EQ(this->invoice->cells(2, 2)->value(), Variant::real(42));
    EXPECT_EQ(this->invoice->name(), QStringLiteral("Invoice"));
}

TYPED_TEST_P(AutomationContract, valuesGiveEachCellOfTheAreaAsItsOwnValueDoes)
{
    excel::Worksheet &invoice = *this->invoice;
    excel::Worksheet &positions = *this->positions;
    const struct {
        const char *name;
        excel::Worksheet &sheet;
        const char *area;
        Variant topLeft; // the value of the area's top-left cell
    } cases[] = {
        {"every kind of value", invoice, "A1:D12", Variant::text(QStringLiteral("Invoice"))},
        {"amounts near and beyond the currency range", invoice, "J2:J5",
         Variant::currency(-9000000000000000000)},
        {"a merged area", invoice, "E2:F3", Variant::text(QStringLiteral("merged"))},
        {"beyond the used range", invoice, "Q40:S41", Variant()},
        {"one cell", invoice, "B8", Variant::date(44927.5)},
        {"corners in any order", invoice, "C3:B2", Variant::real(42)},
        {"absolute corners", invoice, "$B$11:$B$12", Variant::real(0.125)},
        {"a sum over other cells", positions, "K1:K8", Variant()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<excel::CellArea> area = excel::parseA1(QString::fromLatin1(c.area));
        ASSERT_TRUE(area);
        // One call reads the whole area as rows of cells; "A1:D12" gives 12 rows of 4 values.
        const excel::CellRows rows = c.sheet.values(QString::fromLatin1(c.area));
        ASSERT_EQ(qsizetype(rows.size()), area->rowCount());
        EXPECT_EQ(rows[0][0], c.topLeft);
        for (int row = 0; row < area->rowCount(); ++row) {
            ASSERT_EQ(qsizetype(rows[row].size()), area->columnCount());
            for (int column = 0; column < area->columnCount(); ++column) {
                // A one-cell area at this row and column, so each cell of values() is compared
                // with a separate single-cell read.
                const QString cell = excel::formatA1(
                    {area->top + row, area->left + column, area->top + row, area->left + column});
                EXPECT_EQ(rows[row][column], c.sheet.range(cell)->value()) << cell.toStdString();
            }
        }
    }
}

TYPED_TEST_P(AutomationContract, valuesFailAsAValueDoes)
{
    auto &invoice = *this->invoice;
    for (const char *address : {"not an address", "", "Invoice!A1", "A1:B2:C3"}) {
        EXPECT_FALSE(errorOf([&] { invoice.values(QString::fromLatin1(address)); }).isEmpty())
            << address;
    }
    // More cells than are read at once are refused, naming the area.
    const QString tooMany = errorOf([&] { invoice.values(QStringLiteral("A1:Z1048576")); });
    EXPECT_TRUE(tooMany.startsWith(QStringLiteral("The value of Invoice!A1:Z1048576 could not "
                                                  "be read: ")))
        << tooMany.toStdString();

    // The Worksheet is still held through this->invoice, so reading it after the close must fail
    // with an error mentioning "closed".
    this->workbook->close(false);
    EXPECT_TRUE(errorOf([&] {
                    invoice.values(QStringLiteral("A1:B2"));
                }).contains(QStringLiteral("closed")));
}

TYPED_TEST_P(AutomationContract, setValueTypesTheTextAsExcelDoes)
{
    const struct {
        const char *typed;
        Variant expected;
    } cases[] = {
        {"42", Variant::real(42)},
        {"-3.5", Variant::real(-3.5)},
        {"+1", Variant::real(1)},
        {"+.25", Variant::real(0.25)},
        {"1e3", Variant::real(1000)},
        {"-2.5E-1", Variant::real(-0.25)},
        {"007", Variant::real(7)},
        {"3,5", Variant::text(QStringLiteral("3,5"))},
        {" 42", Variant::text(QStringLiteral(" 42"))},
        {"-", Variant::text(QStringLiteral("-"))},
        {"12 kg", Variant::text(QStringLiteral("12 kg"))},
        {"RE-2024-001", Variant::text(QStringLiteral("RE-2024-001"))},
        {"", Variant()},
    };
    // H1 is reused as a scratch cell; each case overwrites the previous value.
    auto cell = this->invoice->range(QStringLiteral("H1"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        cell->setValue(QString::fromUtf8(c.typed));
        EXPECT_EQ(cell->value(), c.expected);
    }
    // Every cell of a range receives the value.
    this->invoice->range(QStringLiteral("H2:I3"))->setValue(QStringLiteral("5"));
    for (const char *address : {"H2", "I2", "H3", "I3"})
        EXPECT_EQ(this->valueAt(*this->invoice, address), Variant::real(5)) << address;
    EXPECT_EQ(this->valueAt(*this->invoice, "H4"), Variant()) << "outside the range";
    // Overwrites B9, which the workbook holds as the text "12".
    this->invoice->cells(9, 2)->setValue(QStringLiteral("b"));
    EXPECT_EQ(this->valueAt(*this->invoice, "B9"), Variant::text(QStringLiteral("b")));
}

TYPED_TEST_P(AutomationContract, pasteCarriesTheCopiedBlockFromTheTargetsTopLeftCell)
{
    this->invoice->range(QStringLiteral("C2:D2"))->copy();
    // The two copied cells land at F10:G10; only F10 is checked against C2.
    this->invoice->range(QStringLiteral("F10"))->pasteSpecial(excel::xlPasteAll);
    EXPECT_EQ(this->valueAt(*this->invoice, "F10"), Variant::real(3.14159));
    EXPECT_EQ(this->valueAt(*this->invoice, "C2"), Variant::real(3.14159)) << "the source stays";

    // What is pasted is the source as it is when pasting.
    this->invoice->range(QStringLiteral("C2"))->setValue(QStringLiteral("8"));
    // The copy is still active after the first paste, so pasting again needs no new copy.
    this->invoice->range(QStringLiteral("F11"))->pasteSpecial(excel::xlPasteAll);
    EXPECT_EQ(this->valueAt(*this->invoice, "F11"), Variant::real(8));

    // Onto another sheet of the workbook, replacing what the target held.
    this->positions->range(QStringLiteral("B1"))->setValue(QStringLiteral("old"));
    this->invoice->range(QStringLiteral("A1"))->copy();
    // The target is larger than the one copied cell, yet only B1 changes; B2 keeps being empty.
    this->positions->range(QStringLiteral("B1:C5"))->pasteSpecial(excel::xlPasteAll);
    EXPECT_EQ(this->valueAt(*this->positions, "B1"), Variant::text(QStringLiteral("Invoice")));
    EXPECT_EQ(this->valueAt(*this->positions, "B2"), Variant()) << "outside the copied block";

    // An empty copied cell empties its target.
    this->positions->range(QStringLiteral("E5"))->setValue(QStringLiteral("9"));
    this->invoice->range(QStringLiteral("A19:A20"))->copy();
    // The two empty source cells land on E4:E5, clearing the 9 in E5.
    this->positions->range(QStringLiteral("E4"))->pasteSpecial(excel::xlPasteAll);
    EXPECT_EQ(this->valueAt(*this->positions, "E5"), Variant());

    // Formats and column widths leave the target's contents alone.
    auto target = this->invoice->range(QStringLiteral("F12"));
    target->setValue(QStringLiteral("7"));
    this->invoice->range(QStringLiteral("C2"))->copy();
    target->pasteSpecial(excel::xlPasteFormats);
    EXPECT_EQ(target->value(), Variant::real(7));
    target->pasteSpecial(excel::xlPasteColumnWidths);
    EXPECT_EQ(target->value(), Variant::real(7));
    this->invoice->range(QStringLiteral("B2:C3"))->copy();
    // Pasting formats over a target far larger than the source still writes no values.
    this->positions->range(QStringLiteral("D20:Z30"))->pasteSpecial(excel::xlPasteFormats);
    EXPECT_EQ(this->valueAt(*this->positions, "D20"), Variant());
}

TYPED_TEST_P(AutomationContract, pasteFailsWithoutACopyOrWithAnUnknownType)
{
    auto target = this->invoice->range(QStringLiteral("F1"));
    // Each case starts with no copy made, so pasting fails.
    EXPECT_FALSE(errorOf([&] { target->pasteSpecial(excel::xlPasteAll); }).isEmpty());

    this->invoice->range(QStringLiteral("A1"))->copy();
    // The rejected paste type must appear in the message.
    EXPECT_TRUE(errorOf([&] { target->pasteSpecial(-4163); }).contains(QStringLiteral("-4163")));

    // Leaving copy mode drops the copy, so the next paste fails and F1 stays empty.
    this->app->setCutCopyMode(false);
    EXPECT_FALSE(errorOf([&] { target->pasteSpecial(excel::xlPasteAll); }).isEmpty());
    EXPECT_EQ(target->value(), Variant());
}

TYPED_TEST_P(AutomationContract, clearEmptiesOnlyTheRange)
{
    this->invoice->range(QStringLiteral("B2:C2"))->clear();
    EXPECT_EQ(this->valueAt(*this->invoice, "B2"), Variant());
    EXPECT_EQ(this->valueAt(*this->invoice, "C2"), Variant());
    EXPECT_EQ(this->valueAt(*this->invoice, "B3"), Variant::date(44927)) << "outside the range";
    EXPECT_EQ(this->valueAt(*this->invoice, "A1"), Variant::text(QStringLiteral("Invoice")));
}

TYPED_TEST_P(AutomationContract, rowHeightsInPoints)
{
    auto &invoice = *this->invoice;
    EXPECT_DOUBLE_EQ(invoice.rows(2)->rowHeight(), 30.0);
    // A multi-row range reports the height of its first row, row 2.
    EXPECT_DOUBLE_EQ(invoice.range(QStringLiteral("C2:D9"))->rowHeight(), 30.0) << "the first row";

    // Setting the height on a range sets every row it spans, here rows 3 and 4; G4 then reports
    // row 4's height.
    invoice.range(QStringLiteral("A3:B4"))->setRowHeight(25.5);
    EXPECT_DOUBLE_EQ(invoice.rows(3)->rowHeight(), 25.5);
    EXPECT_DOUBLE_EQ(invoice.cells(4, 7)->rowHeight(), 25.5);
    invoice.rows(2)->setRowHeight(18.75);
    EXPECT_DOUBLE_EQ(invoice.rows(2)->rowHeight(), 18.75);
    EXPECT_DOUBLE_EQ(invoice.rows(3)->rowHeight(), 25.5);
    // A negative height is refused, and row 2 keeps 18.75.
    EXPECT_FALSE(errorOf([&] { invoice.rows(2)->setRowHeight(-1); }).isEmpty());
    EXPECT_DOUBLE_EQ(invoice.rows(2)->rowHeight(), 18.75);
}

TYPED_TEST_P(AutomationContract, protectionWithAndWithoutPassword)
{
    auto &invoice = *this->invoice;
    EXPECT_FALSE(invoice.protectContents());
    // An unprotected sheet takes any password.
    invoice.unprotect(QStringLiteral("any"));
    invoice.protect(QString());
    EXPECT_TRUE(invoice.protectContents());
    const QString refused =
        errorOf([&] { invoice.range(QStringLiteral("B2"))->setValue(QStringLiteral("1")); });
    EXPECT_TRUE(refused.contains(QStringLiteral("protected"))) << refused.toStdString();
    EXPECT_FALSE(errorOf([&] { invoice.range(QStringLiteral("B2"))->clear(); }).isEmpty());
    // Both refused writes leave B2 at its original 42.
    EXPECT_EQ(this->valueAt(invoice, "B2"), Variant::real(42));
    invoice.unprotect(QString());
    EXPECT_FALSE(invoice.protectContents());

    invoice.protect(QStringLiteral("pw"));
    // Protecting a protected sheet keeps the first password.
    invoice.protect(QStringLiteral("other"));
    EXPECT_TRUE(invoice.protectContents());
    // Passwords compare with case, so "PW" fails; the later "other" was never stored, and empty is
    // wrong too.
    for (const char *wrong : {"PW", "other", ""}) {
        EXPECT_TRUE(errorOf([&] {
                        invoice.unprotect(QString::fromLatin1(wrong));
                    }).contains(QStringLiteral("password")))
            << wrong;
    }
    EXPECT_TRUE(invoice.protectContents());
    invoice.unprotect(QStringLiteral("pw"));
    EXPECT_FALSE(invoice.protectContents());
    invoice.range(QStringLiteral("B2"))->setValue(QStringLiteral("1"));
    EXPECT_EQ(this->valueAt(invoice, "B2"), Variant::real(1));

    // A sheet that was protected with a password when the workbook was saved.
    auto locked = this->workbook->worksheets(QStringLiteral("Locked"));
    EXPECT_TRUE(locked->protectContents());
    EXPECT_FALSE(errorOf([&] { locked->unprotect(QStringLiteral("wrong")); }).isEmpty());
    EXPECT_FALSE(errorOf([&] { locked->range(QStringLiteral("A1"))->clear(); }).isEmpty());
    EXPECT_EQ(this->valueAt(*locked, "A1"), Variant::text(QStringLiteral("locked")));
    locked->unprotect(QStringLiteral("secret"));
    EXPECT_FALSE(locked->protectContents());
}

TYPED_TEST_P(AutomationContract, printAreaAsAbsoluteAddresses)
{
    const struct {
        const char *sheet;
        const char *area;
    } cases[] = {
        {"Invoice", "$A$1:$F$20"},
        {"Empty", ""},
        {"Notes", "$A$1:$B$2,$D$4:$E$5"},
        {"MoreInvoicePositions", "$K$1:$K$8"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sheet);
        EXPECT_EQ(this->workbook->worksheets(QString::fromLatin1(c.sheet))->printArea(),
                  QString::fromLatin1(c.area));
    }
}

TYPED_TEST_P(AutomationContract, shapesAndTheirText)
{
    ASSERT_EQ(this->invoice->shapesCount(), 2);
    EXPECT_EQ(this->invoice->shapesItem(1)->text(), QStringLiteral("Bank: Example"));
    EXPECT_EQ(this->invoice->shapesItem(2)->text(), QString());
    EXPECT_EQ(this->positions->shapesCount(), 0);
    // Shape indexes start at 1, so with two shapes both 0 and 3 are out of range.
    for (int index : {0, 3})
        EXPECT_FALSE(errorOf([&] { this->invoice->shapesItem(index); }).isEmpty()) << index;
}

TYPED_TEST_P(AutomationContract, usedRangeRowsRunFromTheFirstToTheLastUsedRow)
{
    // K1 is empty, so the count starts at row 2: rows 2 to 8 make 7. Invoice uses rows 1 to 12.
    EXPECT_EQ(this->positions->usedRangeRowCount(), 7) << "rows 2 to 8";
    EXPECT_EQ(this->invoice->usedRangeRowCount(), 12);

    const struct {
        const char *name;
        std::vector<const char *> usedCells;
        int rowCount;
    } cases[] = {
        {"empty sheet", {}, 1},
        {"only A1", {"A1"}, 1},
        {"A1 and C10", {"A1", "C10"}, 10},
        {"only row 5", {"B5", "H5"}, 1},
        {"rows 3 to 7", {"C7", "C3"}, 5},
        {"format only", {"A4", "format:A9"}, 6},
    };
    auto empty = this->workbook->worksheets(QStringLiteral("Empty"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Every cell the cases use lies in A1:Z20, so clearing it resets the sheet between cases.
        empty->range(QStringLiteral("A1:Z20"))->clear();
        for (const char *cell : c.usedCells) {
            const QString address = QString::fromLatin1(cell);
            if (address.startsWith(QLatin1String("format:"))) {
                this->invoice->range(QStringLiteral("C2"))->copy();
                // mid(7) drops the seven characters of "format:", leaving the address.
                empty->range(address.mid(7))->pasteSpecial(excel::xlPasteFormats);
            } else {
                empty->range(address)->setValue(QStringLiteral("x"));
            }
        }
        EXPECT_EQ(empty->usedRangeRowCount(), c.rowCount);
    }
}

TYPED_TEST_P(AutomationContract, wrongNamesAndAddressesFail)
{
    auto &workbook = *this->workbook;
    auto &invoice = *this->invoice;
    EXPECT_TRUE(errorOf([&] {
                    // The message must quote the unknown name.
                    workbook.worksheets(QStringLiteral("Nope"));
                }).contains(QStringLiteral("'Nope'")));
    // Sheet names compare without regard to case.
    EXPECT_EQ(this->valueAt(*workbook.worksheets(QStringLiteral("INVOICE")), "A1"),
              Variant::text(QStringLiteral("Invoice")));
    EXPECT_EQ(workbook.worksheets(QStringLiteral("invoice"))->name(), QStringLiteral("Invoice"));
    // "A0" names row zero, and rows start at 1.
    for (const char *address : {"not an address", "", "A0", "Invoice!A1", "A1:B2:C3"}) {
        EXPECT_FALSE(errorOf([&] { invoice.range(QString::fromLatin1(address)); }).isEmpty())
            << address;
    }
    EXPECT_FALSE(errorOf([&] { invoice.cells(0, 1); }).isEmpty());
    EXPECT_FALSE(errorOf([&] { invoice.cells(1, 0); }).isEmpty());
    EXPECT_FALSE(errorOf([&] { invoice.rows(0); }).isEmpty());
    EXPECT_FALSE(errorOf([&] { invoice.addHPageBreak(0); }).isEmpty());
    // A break at row 15 is accepted, unlike row 0 above.
    invoice.addHPageBreak(15);
    EXPECT_FALSE(errorOf([&] {
                     workbook.selectSheets({QStringLiteral("Invoice"), QStringLiteral("Nope")});
                 }).isEmpty());
    // Selecting no sheets is refused, as is a list with an unknown name.
    EXPECT_FALSE(errorOf([&] { workbook.selectSheets({}); }).isEmpty());
    workbook.selectSheets({QStringLiteral("Invoice"), QStringLiteral("Notes")});

    EXPECT_TRUE(errorOf([&] {
                    // The message must name the file, so a backend's missingPath is expected to
                    // end in "missing.xlsx".
                    this->app->workbooksOpen(this->backend.missingPath());
                }).contains(QStringLiteral("missing.xlsx")));
}

TYPED_TEST_P(AutomationContract, closedWorkbookRefusesFurtherCalls)
{
    // The range handle is taken while the workbook is open and must refuse calls once it closes.
    auto cell = this->invoice->range(QStringLiteral("B2"));
    this->workbook->close(false);
    EXPECT_TRUE(errorOf([&] { cell->value(); }).contains(QStringLiteral("closed")));
    EXPECT_FALSE(errorOf([&] { cell->setValue(QStringLiteral("1")); }).isEmpty());
    EXPECT_FALSE(errorOf([&] { this->invoice->range(QStringLiteral("A1")); }).isEmpty());
    EXPECT_FALSE(errorOf([&] { this->invoice->protectContents(); }).isEmpty());
    EXPECT_FALSE(errorOf([&] { this->workbook->worksheets(QStringLiteral("Invoice")); }).isEmpty());
    // Closing twice throws; TearDown relies on swallowing this same error.
    EXPECT_FALSE(errorOf([&] { this->workbook->close(false); }).isEmpty());

    // The file opens again.
    this->workbook = this->app->workbooksOpen(this->backend.workbookPath());
    EXPECT_EQ(this->workbook->worksheets(QStringLiteral("Invoice"))->name(),
              QStringLiteral("Invoice"));
}

// Every TYPED_TEST_P above must be listed here, or GoogleTest reports the suite as incomplete.
REGISTER_TYPED_TEST_SUITE_P(AutomationContract, readsEachKindOfValueAsExcelHandsItOut,
                            valuesGiveEachCellOfTheAreaAsItsOwnValueDoes, valuesFailAsAValueDoes,
                            setValueTypesTheTextAsExcelDoes,
                            pasteCarriesTheCopiedBlockFromTheTargetsTopLeftCell,
                            pasteFailsWithoutACopyOrWithAnUnknownType, clearEmptiesOnlyTheRange,
                            rowHeightsInPoints, protectionWithAndWithoutPassword,
                            printAreaAsAbsoluteAddresses, shapesAndTheirText,
                            usedRangeRowsRunFromTheFirstToTheLastUsedRow,
                            wrongNamesAndAddressesFail, closedWorkbookRefusesFurtherCalls);

} // namespace testsupport
