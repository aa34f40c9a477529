/*
 * Checks valueToText under German and US English for each variant type, that an error value
 * throws, and the OLE date conversion including the carry into the next day.
 */
#include <excel/automation.h>
#include <excel/cellvalue.h>

#include <gtest/gtest.h>

namespace
{

using excel::Variant;

TEST(CellValueToText, followsTheLocale)
{
    const QLocale german(QLocale::German, QLocale::Germany);
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    // Each case holds the text expected under both locales.
    struct Case {
        const char *name;
        Variant value;
        const char *german;
        const char *us;
    };
    // 45672 is 15 January 2025.
    const Case cases[] = {
        {"empty", Variant(), "", ""},
        {"null", Variant::null(), "", ""},
        {"text", Variant::text(QStringLiteral(" Summe: ")), " Summe: ", " Summe: "},
        {"integer", Variant::integer(-42), "-42", "-42"},
        {"whole double", Variant::real(3807), "3807", "3807"},
        {"fraction", Variant::real(1234.5), "1234,5", "1234.5"},
        {"binary noise", Variant::real(0.1 + 0.2), "0,3", "0.3"},
        {"15 digits", Variant::real(123.455), "123,455", "123.455"},
        {"huge", Variant::real(1e20), "1E+20", "1E+20"},
        {"currency", Variant::currency(1234500), "123,45", "123.45"},
        {"negative currency", Variant::currency(-5), "-0,0005", "-0.0005"},
        {"whole currency", Variant::currency(70000), "7", "7"},
        {"date", Variant::date(45672), "15.01.2025", "1/15/2025"},
        {"date and time", Variant::date(45672.5), "15.01.2025 12:00:00", "1/15/2025 12:00:00"},
        {"time only", Variant::date(0.25), "06:00:00", "06:00:00"},
        {"true", Variant::boolean(true), "True", "True"},
        {"false", Variant::boolean(false), "False", "False"},
    };
    // SCOPED_TRACE names the case, since one loop covers every value.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(excel::valueToText(c.value, german).toStdString(), c.german);
        EXPECT_EQ(excel::valueToText(c.value, us).toStdString(), c.us);
    }
}

TEST(CellValueToText, anErrorValueFails)
{
    // Any error code makes valueToText throw; the code only appears in the message.
    EXPECT_THROW(excel::valueToText(Variant::error(532), QLocale::c()), excel::Error);
}

TEST(OleDate, countsDaysFromTheEndOf1899)
{
    // Day 0 is the epoch itself, so day 2 is 1 January 1900.
    EXPECT_EQ(excel::oleDateToDateTime(0), QDateTime(QDate(1899, 12, 30), QTime(0, 0)));
    EXPECT_EQ(excel::oleDateToDateTime(2), QDateTime(QDate(1900, 1, 1), QTime(0, 0)));
    // A fraction of .75 is three quarters of a day, 18:00.
    EXPECT_EQ(excel::oleDateToDateTime(45672.75), QDateTime(QDate(2025, 1, 15), QTime(18, 0)));
    // Rounding to the second may carry into the next day.
    EXPECT_EQ(excel::oleDateToDateTime(45672.9999999), QDateTime(QDate(2025, 1, 16), QTime(0, 0)));
}

} // namespace
