/*
 * Tests the cell readers against a fake spreadsheet automation that records every call it receives
 * and can be told to fail on a named call. The CellReading fixture gives a workbook with an
 * Invoice sheet. The tests set cells, then check GetCellText, CellValues and GetCellDate under a
 * German and a US English locale, and the calls recorded. VatIdFromShapes adds a report callback
 * that collects failure texts, to check ReadVatIdFromShapes on shape texts, on the order it reads
 * them and on failures.
 */
#include "invoicefixture.h"

#include <einvoice/cellreading.h>

#include <gtest/gtest.h>

#include <stdexcept>

namespace
{

using einvoicetest::German;
using einvoicetest::qs;
using einvoicetest::UsEnglish;
using excel::Variant;

class CellReading : public testing::Test
{
protected:
    // gtest builds the fixture anew for each test, so the list of recorded calls starts empty.
    testsupport::FakeAutomation automation;
    // Members are initialised in declaration order, so the automation exists before the workbook
    // is added, and the workbook before its sheet.
    std::shared_ptr<testsupport::FakeWorkbook> workbook =
        automation.addWorkbook(QStringLiteral("/templates/Rechnung.xlsx"));
    std::shared_ptr<testsupport::FakeWorksheet> sheet =
        workbook->addSheet(QStringLiteral("Invoice"));
};

// --- GetCellText -------------------------------------------------------------

TEST_F(CellReading, cellTextFollowsTheLocaleAndIsEscaped)
{
    // Markup characters come back as entities, while a reference already written, such as "&amp;",
    // is kept as it is; control characters other than tab are dropped; empty and null give the
    // empty text.
    const struct {
        const char *name;
        // Currency is held in ten-thousandths, so 1234500 reads as 123.45.
        Variant value;
        const char *german;
        const char *english;
    } cases[] = {
        {"empty", Variant(), "", ""},
        {"null", Variant::null(), "", ""},
        {"text", Variant::text(qs("Müller & Söhne")), "Müller &amp; Söhne", "Müller &amp; Söhne"},
        {"all five", Variant::text(qs("<a href=\"x\">'y'</a>")),
         "&lt;a href=&quot;x&quot;&gt;&apos;y&apos;&lt;/a&gt;",
         "&lt;a href=&quot;x&quot;&gt;&apos;y&apos;&lt;/a&gt;"},
        {"a reference beside a bare less-than sign", Variant::text(qs("A &amp; B < C")),
         "A &amp; B &lt; C", "A &amp; B &lt; C"},
        {"control characters",
         Variant::text(qs("a\x01\x1f"
                          "b\tc")),
         "ab\tc", "ab\tc"},
        {"integer", Variant::integer(-42), "-42", "-42"},
        {"double", Variant::real(1234.5), "1234,5", "1234.5"},
        {"currency", Variant::currency(1234500), "123,45", "123.45"},
        {"date", Variant::date(45672), "15.01.2025", "1/15/2025"},
        {"boolean", Variant::boolean(true), "True", "True"},
    };
    // Both locales read the same cell, so each case needs one cell write.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        sheet->setCell(QStringLiteral("E21"), c.value);
        EXPECT_EQ(einvoice::GetCellText(sheet.get(), QStringLiteral("E21"), German), qs(c.german));
        EXPECT_EQ(einvoice::GetCellText(sheet.get(), QStringLiteral("E21"), UsEnglish),
                  qs(c.english));
    }
}

TEST_F(CellReading, cellTextReadsTheAddressedCellOnce)
{
    sheet->setCell(QStringLiteral("E21"), Variant::text(qs("2025-0042")));
    sheet->setCell(QStringLiteral("E22"), Variant::text(qs("EUR")));
    EXPECT_EQ(einvoice::GetCellText(sheet.get(), QStringLiteral("E22"), German), qs("EUR"));
    // Only E22 is touched: once to get its range and once for its value.
    EXPECT_EQ(automation.calls(),
              QStringList({qs("Worksheet.range(Invoice, E22)"), qs("Range.value(Invoice!E22)")}));
}

TEST_F(CellReading, cellTextWithoutASheetIsEmptyAndCallsNothing)
{
    // With a null sheet, text is empty, the date is 0, and CellValues gives an empty Variant for a
    // cell of its area, all without any call.
    EXPECT_EQ(einvoice::GetCellText(nullptr, QStringLiteral("E21"), German), QString());
    EXPECT_EQ(einvoice::GetCellDate(nullptr, QStringLiteral("J21"), German), 0.0);
    const einvoice::CellValues values(nullptr, *excel::parseA1(QStringLiteral("B9:L56")));
    EXPECT_EQ(values.at(QStringLiteral("E21")), Variant());
    EXPECT_TRUE(automation.calls().isEmpty());
}

TEST_F(CellReading, cellTextPassesFailuresOn)
{
    // A cell holding an error value throws instead of giving text.
    sheet->setCell(QStringLiteral("E21"), Variant::error(2042));
    EXPECT_THROW(einvoice::GetCellText(sheet.get(), QStringLiteral("E21"), German), excel::Error);
    // An address that does not parse throws excel::Error too.
    EXPECT_THROW(einvoice::GetCellText(sheet.get(), QStringLiteral("no address"), German),
                 excel::Error);

    // failOn makes the named call throw with that message, and GetCellText passes the same message
    // up.
    automation.failOn(QStringLiteral("Range.value"), QStringLiteral("Calc has gone"));
    try {
        einvoice::GetCellText(sheet.get(), QStringLiteral("E22"), German);
        FAIL() << "no error";
    } catch (const excel::Error &error) {
        EXPECT_EQ(error.message(), qs("Calc has gone"));
    }
}

// --- CellValues --------------------------------------------------------------

TEST_F(CellReading, cellValuesReadTheAreaOnceAndFindEachCellByItsPlace)
{
    sheet->setCell(QStringLiteral("B9"), Variant::text(qs("first")));
    sheet->setCell(QStringLiteral("L56"), Variant::real(2));
    sheet->setCell(QStringLiteral("A9"), Variant::text(qs("outside")));
    const einvoice::CellValues values(sheet.get(), *excel::parseA1(QStringLiteral("B9:L56")));
    // Changing the sheet after construction leaves values as they were, since they hold what the
    // single read returned.
    sheet->setCell(QStringLiteral("B9"), Variant::text(qs("changed since")));

    EXPECT_EQ(values.at(QStringLiteral("B9")), Variant::text(qs("first")));
    // at also takes a row and a column counted from 1: row 56 and column 12 are L56.
    EXPECT_EQ(values.at(56, 12), Variant::real(2));
    EXPECT_EQ(values.at(QStringLiteral("$L$56")), Variant::real(2));
    // A cell inside the area that was never set is an empty Variant.
    EXPECT_EQ(values.at(QStringLiteral("C10")), Variant());
    // Cells just outside each edge of B9:L56, and text that is no address, throw
    // std::out_of_range.
    for (const char *address : {"A9", "B8", "M56", "B57", "no address"})
        EXPECT_THROW(values.at(QString::fromLatin1(address)), std::out_of_range) << address;
    // The whole area comes in through one values call.
    EXPECT_EQ(automation.calls(), QStringList({qs("Worksheet.values(Invoice!B9:L56)")}));
}

TEST_F(CellReading, cellValuesPassFailuresOn)
{
    // A failing area read throws from the constructor with the spreadsheet's message.
    automation.failOn(QStringLiteral("Worksheet.values"), QStringLiteral("Calc has gone"));
    try {
        einvoice::CellValues(sheet.get(), *excel::parseA1(QStringLiteral("B9:L56")));
        FAIL() << "no error";
    } catch (const excel::Error &error) {
        EXPECT_EQ(error.message(), qs("Calc has gone"));
    }
}

// --- GetCellDate -------------------------------------------------------------

TEST_F(CellReading, cellDateConvertsEveryKindOfValue)
{
    // 45672 is 15 January 2025; 0 stands for no date.
    const struct {
        const char *name;
        Variant value;
        // A text in one locale's order gives 0 under the other, or another day where it fits that
        // order too: "5.1.2025" is 45662 (5 January) under German and 45778 (1 May) under US
        // English.
        double german;
        // The two-digit year 30 is read as 1930 (day 10959), while 25 is read as 2025; before day
        // zero the whole part counts days back and the fraction still gives the time, so 6:00 on
        // 29 December 1899 is -1.25.
        double english;
    } cases[] = {
        {"empty", Variant(), 0, 0},
        {"null", Variant::null(), 0, 0},
        {"boolean", Variant::boolean(true), 0, 0},
        {"error value", Variant::error(2042), 0, 0},
        {"date", Variant::date(45672.25), 45672.25, 45672.25},
        {"integer", Variant::integer(45672), 45672, 45672},
        {"double", Variant::real(45672.5), 45672.5, 45672.5},
        {"currency", Variant::currency(456727500), 45672.75, 45672.75},
        {"German date", Variant::text(qs("15.01.2025")), 45672, 0},
        {"short day and month", Variant::text(qs("5.1.2025")), 45662, 45778},
        {"German date, two-digit year", Variant::text(qs("15.01.25")), 45672, 0},
        {"two-digit year 30", Variant::text(qs("01.01.30")), 10959, 10959},
        {"German date with time", Variant::text(qs("15.01.2025 12:00")), 45672.5, 0},
        {"German date with seconds", Variant::text(qs("15.01.2025 18:00:00")), 45672.75, 0},
        {"German date in blanks", Variant::text(qs("  15.01.2025 ")), 45672, 0},
        {"US date", Variant::text(qs("1/15/2025")), 0, 45672},
        {"US date, two-digit year", Variant::text(qs("1/15/25")), 0, 45672},
        {"US date with time", Variant::text(qs("1/15/2025 6:00 PM")), 0, 45672.75},
        {"US date at midnight", Variant::text(qs("1/15/2025 12:00 AM")), 0, 45672},
        {"ISO date", Variant::text(qs("2025-01-15")), 45672, 45672},
        {"German long date", Variant::text(qs("Mittwoch, 15. Januar 2025")), 45672, 0},
        {"US long date", Variant::text(qs("Wednesday, January 15, 2025")), 0, 45672},
        {"before the epoch", Variant::text(qs("29.12.1899 06:00")), -1.25, 0},
        {"day count", Variant::text(qs("45672")), 45672, 45672},
        {"German day count with time", Variant::text(qs("45672,5")), 45672.5, 0},
        {"US day count with time", Variant::text(qs("45672.5")), 0, 45672.5},
        {"no such day", Variant::text(qs("31.02.2025")), 0, 0},
        {"no such month", Variant::text(qs("15.13.2025")), 0, 0},
        {"no such hour", Variant::text(qs("15.01.2025 24:00")), 0, 0},
        {"day and month only", Variant::text(qs("15.01.")), 0, 0},
        {"mixed separators", Variant::text(qs("15.01/2025")), 0, 0},
        {"words", Variant::text(qs("bald")), 0, 0},
        {"empty text", Variant::text(qs("")), 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        sheet->setCell(QStringLiteral("J21"), c.value);
        // EXPECT_DOUBLE_EQ allows a few units of rounding, which matters for the fraction of a
        // day.
        EXPECT_DOUBLE_EQ(einvoice::GetCellDate(sheet.get(), QStringLiteral("J21"), German),
                         c.german);
        EXPECT_DOUBLE_EQ(einvoice::GetCellDate(sheet.get(), QStringLiteral("J21"), UsEnglish),
                         c.english);
    }
}

TEST_F(CellReading, cellDateTurnsEveryFailureIntoZero)
{
    sheet->setCell(QStringLiteral("J21"), Variant::date(45672));
    // Unlike GetCellText, a bad address or a failing call gives 0 and does not throw.
    EXPECT_EQ(einvoice::GetCellDate(sheet.get(), QStringLiteral("not an address"), German), 0.0);
    automation.failOn(QStringLiteral("Range.value"), QStringLiteral("Calc has gone"));
    EXPECT_EQ(einvoice::GetCellDate(sheet.get(), QStringLiteral("J21"), German), 0.0);
    // Lifts the earlier failure, so that only the range call fails next.
    automation.clearFailures();
    automation.failOn(QStringLiteral("Worksheet.range"), QStringLiteral("Calc has gone"));
    EXPECT_EQ(einvoice::GetCellDate(sheet.get(), QStringLiteral("J21"), German), 0.0);
}

// --- ReadVatIdFromShapes -----------------------------------------------------

class VatIdFromShapes : public CellReading
{
protected:
    // Reads from the fixture's current workbook, which a test may replace.
    QString read() { return einvoice::ReadVatIdFromShapes(workbook.get(), report); }

    QStringList reports;
    // Collects every report text, so a test can check whether a failure was reported and with
    // which message.
    einvoice::ReportFailure report = [this](const QString &text) { reports << text; };
};

TEST_F(VatIdFromShapes, findsAnIdentifierOfEveryCountryAsWritten)
{
    const struct {
        const char *text;
        // The identifier must come back with its letter case as written.
        const char *found;
    } cases[] = {
        {"USt-IdNr.: DE123456789", "DE123456789"},
        {"ust-idnr.: de123456789", "de123456789"},
        {"De123456789", "De123456789"},
        {"ATU12345678", "ATU12345678"},
        {"BE123456789", "BE123456789"},
        {"BE0123456789", "BE0123456789"},
        {"BG123456789", "BG123456789"},
        {"BG1234567890", "BG1234567890"},
        {"CY12345678L", "CY12345678L"},
        {"cy12345678l", "cy12345678l"},
        {"CZ12345678", "CZ12345678"},
        {"CZ1234567890", "CZ1234567890"},
        {"DK12345678", "DK12345678"},
        {"EE123456789", "EE123456789"},
        {"EL123456789", "EL123456789"},
        {"ESX1234567Y", "ESX1234567Y"},
        {"esx1234567y", "esx1234567y"},
        {"FI12345678", "FI12345678"},
        {"FRAB123456789", "FRAB123456789"},
        {"GB123456789", "GB123456789"},
        {"HR12345678901", "HR12345678901"},
        {"HU12345678", "HU12345678"},
        {"IE1234567T", "IE1234567T"},
        {"IE1X34567T", "IE1X34567T"},
        {"IT12345678901", "IT12345678901"},
        {"LT123456789", "LT123456789"},
        {"LT123456789012", "LT123456789012"},
        {"LU12345678", "LU12345678"},
        {"LV12345678901", "LV12345678901"},
        {"MT12345678", "MT12345678"},
        {"NL123456789B01", "NL123456789B01"},
        {"PL1234567890", "PL1234567890"},
        {"PT123456789", "PT123456789"},
        {"RO12", "RO12"},
        {"RO1234567890", "RO1234567890"},
        {"SE123456789012", "SE123456789012"},
        {"SI12345678", "SI12345678"},
        {"SK1234567890", "SK1234567890"},
        // Between word boundaries only.
        {"(DE123456789)", "DE123456789"},
        {"Nr.DE123456789, Köln", "DE123456789"},
        {"XDE123456789", ""},
        {"DE123456789X", ""},
        {"DE123456789_", ""},
        {"_DE123456789", ""},
        // A longer run of digits than the country allows does not match.
        {"DE1234567890", ""},
        {"DE12345678", ""},
        {"ATU123456789", ""},
        {"CZ12345678901", ""},
        {"LT1234567890123", ""},
        {"RO1", ""},
        {"RO12345678901", ""},
        {"CY123456789L", ""},
        {"ES12345678X", ""},
        {"NL123456789C01", ""},
        // Written with blanks, or of no listed country.
        {"DE 123 456 789", ""},
        {"XX123456789", ""},
        {"CH123456789", ""},
        {"", ""},
        // Within one text the leftmost match wins.
        {"ATU12345678 oder DE123456789", "ATU12345678"},
        {"DE1234567890 und DE123456789", "DE123456789"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        // A fresh workbook for each case, with a single shape on its Invoice sheet, so no shape of
        // an earlier case is scanned.
        workbook = automation.addWorkbook(QStringLiteral("/w.xlsx"));
        workbook->addSheet(QStringLiteral("Invoice"))->addShape(qs(c.text));
        EXPECT_EQ(read(), qs(c.found));
    }
    // A text without an identifier is not a failure, so nothing is reported.
    EXPECT_TRUE(reports.isEmpty());
}

TEST_F(VatIdFromShapes, theLowestShapeWithAnIdentifierWinsAndEndsTheScan)
{
    // Shapes are counted from 1; the second shape holds the first identifier.
    sheet->addShape(qs("Muster Software GmbH"));
    sheet->addShape(qs("USt-IdNr.: DE111111111"));
    sheet->addShape(qs("Logo"));
    sheet->addShape(qs(""));
    sheet->addShape(qs("VAT: ATU22222222"));
    // A failure after the match cannot cost the identifier.
    automation.failOn(QStringLiteral("Worksheet.shapesItem(Invoice, 3)"), QStringLiteral("gone"));
    EXPECT_EQ(read(), qs("DE111111111"));
    EXPECT_TRUE(reports.isEmpty());
    // The scan stops after the text of shape 2, so shapes 3 to 5 are never fetched.
    EXPECT_EQ(automation.calls(), QStringList({
                                      qs("Workbook.worksheets(Invoice)"),
                                      qs("Worksheet.shapesCount(Invoice)"),
                                      qs("Worksheet.shapesItem(Invoice, 1)"),
                                      qs("Shape.text(Invoice, 1)"),
                                      qs("Worksheet.shapesItem(Invoice, 2)"),
                                      qs("Shape.text(Invoice, 2)"),
                                  }));
}

TEST_F(VatIdFromShapes, findsNothingQuietlyWithoutWorkbookShapesOrIdentifier)
{
    // A null workbook gives empty text without any spreadsheet call or report.
    EXPECT_EQ(einvoice::ReadVatIdFromShapes(nullptr, report), QString());
    EXPECT_TRUE(automation.calls().isEmpty());
    // First no shapes at all, then one shape without an identifier: both give empty text, and
    // neither is reported.
    EXPECT_EQ(read(), QString());
    sheet->addShape(qs("Muster Software GmbH"));
    EXPECT_EQ(read(), QString());
    EXPECT_TRUE(reports.isEmpty());
}

TEST_F(VatIdFromShapes, reportsAFailureAndFindsNothing)
{
    // Each case makes one call fail: the sheet lookup, the shape count, the second shape, or a
    // shape's text.
    const struct {
        const char *failingCall;
        const char *message;
    } cases[] = {
        {"Workbook.worksheets", "no sheets"},
        {"Worksheet.shapesCount", "no count"},
        {"Worksheet.shapesItem(Invoice, 2)", "no shape"},
        {"Shape.text", "no text"},
    };
    sheet->addShape(qs("Logo"));
    // The identifier stands in the second shape, so each failing call comes before it is found.
    sheet->addShape(qs("DE123456789"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.failingCall);
        reports.clear();
        // Only the failure of the current case is in force.
        automation.clearFailures();
        automation.failOn(qs(c.failingCall), qs(c.message));
        EXPECT_EQ(read(), QString());
        // A single report: the fixed prefix followed by the failing call's message.
        EXPECT_EQ(reports, QStringList(qs("Fehler beim Auslesen der USt-IdNr.: ") + qs(c.message)));
    }
}

TEST_F(VatIdFromShapes, reportsAMissingInvoiceSheetWithTheSpreadsheetsMessage)
{
    auto other = automation.addWorkbook(QStringLiteral("/other.xlsx"));
    other->addSheet(QStringLiteral("Sheet1"));
    // A workbook without an Invoice sheet is reported like a failing call, with the message the
    // spreadsheet gives.
    EXPECT_EQ(einvoice::ReadVatIdFromShapes(other.get(), report), QString());
    EXPECT_EQ(reports, QStringList(qs("Fehler beim Auslesen der USt-IdNr.: "
                                      "The workbook has no sheet named 'Invoice'")));
}

} // namespace
