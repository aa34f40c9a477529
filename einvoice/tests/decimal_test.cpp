/*
 * Tests how cell text becomes a number under a locale (einvoice::readNumber) and how that number
 * is written into the document (cii::documentNumber): always with a point, with a fixed count of
 * decimals, rounded half away from zero. The first table feeds raw texts under German and US
 * English. The second starts from a double the way a cell would show it. The third checks rounding
 * and carries at chosen decimal counts.
 */
#include "invoicefixture.h"

#include <einvoice/cellreading.h>
#include <excel/cellvalue.h>

#include <gtest/gtest.h>

namespace
{

using einvoicetest::German;
using einvoicetest::qs;
using einvoicetest::UsEnglish;

// The number read from the text under the locale, as the document writes it
// with four decimals.
QString readBack(const char *text, const QLocale &locale)
{
    // Parsing then writing at four decimals means a rejected text and a real zero both come back
    // as "0.0000", so the tables below use that string for "not a number".
    return cii::documentNumber(einvoice::readNumber(qs(text), locale), 4, locale);
}

// Only the locale's own separator counts: "1234.5" is 1234.5 under US English but rejected under
// German, and the reverse holds for "1234,5". A lone sign, leading zeros, surrounding blanks and
// exponents with either case of e are accepted; a separator at either end is accepted too (",5"
// and "5,").
TEST(ReadNumber, readsTheLocalesDecimalSeparatorAndNothingElse)
{
    const struct {
        const char *text;
        const char *german;
        const char *english;
    } cases[] = {
        {"19", "19.0000", "19.0000"},
        {"1234,5", "1234.5000", "0.0000"},
        {"1234.5", "0.0000", "1234.5000"},
        {"-3,25", "-3.2500", "0.0000"},
        {"+7", "7.0000", "7.0000"},
        {",5", "0.5000", "0.0000"},
        {"5,", "5.0000", "0.0000"},
        {"007", "7.0000", "7.0000"},
        {" 42\t", "42.0000", "42.0000"},
        {"1,5e3", "1500.0000", "0.0000"},
        {"2.5E-2", "0.0000", "0.0250"},
        {"1E+2", "100.0000", "100.0000"},
        // Thousands separators, currency signs, words: not a number.
        {"1.234,56", "0.0000", "0.0000"},
        {"1,234.56", "0.0000", "0.0000"},
        {"1 234", "0.0000", "0.0000"},
        {"12 EUR", "0.0000", "0.0000"},
        {"1.234,50 EUR", "0.0000", "0.0000"},
        {"", "0.0000", "0.0000"},
        {"-", "0.0000", "0.0000"},
        {",", "0.0000", "0.0000"},
        {"1,2,3", "0.0000", "0.0000"},
        {"e5", "0.0000", "0.0000"},
        {"5e", "0.0000", "0.0000"},
        {"--5", "0.0000", "0.0000"},
        {"inf", "0.0000", "0.0000"},
        {"١٢", "0.0000", "0.0000"},
        // Beyond what a double holds: not a number; below it: zero.
        {"1e400", "0.0000", "0.0000"},
        {"-1e309", "0.0000", "0.0000"},
        {"1e-400", "0.0000", "0.0000"},
        // Kept to 15 significant digits, as the spreadsheet keeps a number.
        {"123456789012345678", "123456789012346000.0000", "123456789012346000.0000"},
        {"9999999999999999", "10000000000000000.0000", "10000000000000000.0000"},
    };
    // Each row runs under both locales, so one table pins down the German and the English
    // behaviour side by side.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(readBack(c.text, German), qs(c.german));
        EXPECT_EQ(readBack(c.text, UsEnglish), qs(c.english));
    }
}

// The cell's double is first turned into the text the cell shows (excel::valueToText), and that
// text is read and rounded. Rounding the double itself would round 1.005 down, since its binary
// value lies below the halfway point.
TEST(DocumentNumber, roundsHalfAwayFromZeroOnTheValueTheCellShows)
{
    // Each value lies just below its halfway point as a binary double, so
    // rounding the double would lose a cent (or a ten-thousandth).
    const struct {
        double cell;
        int decimals;
        const char *written;
    } cases[] = {
        {123.455, 2, "123.46"},         {1.005, 2, "1.01"},
        {-1.005, 2, "-1.01"},           {2.675, 2, "2.68"},
        {286.5 + 123.455, 2, "409.96"}, {0.00015, 4, "0.0002"},
        {1234.56785, 4, "1234.5679"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.written);
        // Guards each row: if printf's rounding of the double already matched the expected text,
        // the row would not show that the code rounds the shown value, so the row stops here
        // instead.
        ASSERT_NE(QString::asprintf("%.*f", c.decimals, c.cell), qs(c.written));
        for (const QLocale &locale : {German, UsEnglish}) {
            const QString text = excel::valueToText(excel::Variant::real(c.cell), locale);
            EXPECT_EQ(cii::documentNumber(einvoice::readNumber(text, locale), c.decimals, locale),
                      qs(c.written));
        }
    }
}

// Rounding half away from zero on both signs: 0,125 gives 0.13 and -0,125 gives -0.13. A negative
// that rounds to zero loses its sign (-0,004 gives "0.00"). Carries move into new digits (999,995
// gives 1000.00). Zero decimals gives no point at all. 1e20 is written out in full with no
// exponent.
TEST(DocumentNumber, writesFixedPointWithAPoint)
{
    const struct {
        const char *text; // under German
        int decimals;
        const char *written;
    } cases[] = {
        {"0", 2, "0.00"},
        {"19", 2, "19.00"},
        {"0,125", 2, "0.13"},
        {"-0,125", 2, "-0.13"},
        {"0,124", 2, "0.12"},
        {"999,995", 2, "1000.00"},
        {"-999,995", 2, "-1000.00"},
        {"9,99995", 4, "10.0000"},
        {"0,004", 2, "0.00"},
        {"-0,004", 2, "0.00"},
        {"-0,005", 2, "-0.01"},
        {"1234567,891", 2, "1234567.89"},
        {"1e20", 2, "100000000000000000000.00"},
        {"123,455", 0, "123"},
        {"0,5", 0, "1"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(cii::documentNumber(einvoice::readNumber(qs(c.text), German), c.decimals, German),
                  qs(c.written));
    }
}

} // namespace
