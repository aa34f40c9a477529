/*
 * Tests the decimal helpers: parsing a number under a locale, writing it with a fixed count of
 * decimals, converting to the nearest double and rounding half away from zero.
 */
#include <cii/decimal.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{

using cii::Decimal;

const QLocale German(QLocale::German, QLocale::Germany);
const QLocale UsEnglish(QLocale::English, QLocale::UnitedStates);

QString qs(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

TEST(ParseNumber, takesTheNumberAloneNotTheBlanksAroundIt)
{
    // Trimming is the reader's choice (a cell's text is trimmed first).
    for (const char *text : {" 42", "42\t", "\n42", "42 "}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(cii::parseNumber(qs(text), German).has_value());
    }
    // Decimal(-17, 4) is the fraction -17/4, so both locales' spellings of -4.25 give the same
    // value.
    EXPECT_EQ(cii::parseNumber(qs("42"), German), Decimal(42));
    EXPECT_EQ(cii::parseNumber(qs("-4,25"), German), Decimal(-17, 4));
    EXPECT_EQ(cii::parseNumber(qs("-4.25"), UsEnglish), Decimal(-17, 4));
}

TEST(DocumentNumber, takesTheLocalesSeparatorAndTurnsOnlyACommaIntoAPoint)
{
    // QLocale::c() reads the point as the separator, giving 1234.5; toFixed then writes it with
    // each locale's own separator.
    const Decimal value = *cii::parseNumber(qs("1234.5"), QLocale::c());
    EXPECT_EQ(cii::toFixed(value, 2, German), qs("1234,50"));
    EXPECT_EQ(cii::toFixed(value, 2, UsEnglish), qs("1234.50"));
    // A separator other than comma and point stays as the locale writes it.
    const QLocale arabic(QLocale::Arabic, QLocale::Egypt);
    // These two asserts make sure the Arabic locale's separator is neither comma nor point, so
    // documentNumber must pass it through unchanged.
    ASSERT_NE(arabic.decimalPoint(), qs(","));
    ASSERT_NE(arabic.decimalPoint(), qs("."));
    EXPECT_EQ(cii::documentNumber(value, 2, arabic), qs("1234") + arabic.decimalPoint() + qs("50"));
}

TEST(Decimal, convertsToTheNearestDouble)
{
    using cii::parseNumber;
    using cii::toDouble;
    EXPECT_EQ(toDouble(*parseNumber(qs("45672,5"), German)), 45672.5);
    EXPECT_EQ(toDouble(*parseNumber(qs("-0.1"), UsEnglish)), -0.1);
    // 1e-400 lies below the smallest double, so it must convert to zero.
    EXPECT_EQ(toDouble(*parseNumber(qs("1e-400"), UsEnglish)), 0.0);
    EXPECT_EQ(toDouble(Decimal()), 0.0);
    // Values whose nearest double lies above them: truncating would miss it.
    for (const char *text : {"0.3", "2.675", "123.455", "1e22", "4.35", "-7.1"})
        EXPECT_EQ(toDouble(*parseNumber(qs(text), UsEnglish)), std::strtod(text, nullptr)) << text;
}

TEST(Decimal, roundsHalfAwayFromZeroInDecimal)
{
    const struct {
        Decimal value;
        int decimals;
        long rounded;
    } cases[] = {
        {Decimal(123455, 1000), 2, 12346}, {Decimal(-123455, 1000), 2, -12346},
        {Decimal(123454, 1000), 2, 12345}, {Decimal(1, 200), 2, 1},
        {Decimal(-1, 201), 2, 0},          {Decimal(5, 10), 0, 1},
    };
    // Each value is scaled by 10^decimals and then rounded: 123455/1000 times 100 is 12345.5,
    // which rounds to 12346, and -1/201 times 100 is about -0.4975, which rounds to 0.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value.get_str());
        EXPECT_EQ(cii::scaledRounded(c.value, c.decimals), mpz_class(c.rounded));
    }
    // The digits "0125" with exponent -3 are 0.125, negated to -1/8; an empty digit string gives
    // zero whatever the exponent.
    EXPECT_EQ(cii::decimalFromDigits(true, "0125", -3), Decimal(-1, 8));
    EXPECT_EQ(cii::decimalFromDigits(false, "", 5), Decimal());
}

} // namespace
