#include "decimal.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <initializer_list>

namespace cii
{

namespace
{

constexpr qsizetype SignificantDigits = 15;
// Exponents beyond this are clamped while reading; any such value is far
// outside what a double holds, or rounds to zero.
constexpr int ExponentLimit = 100000;
// Values below ten to this are zero for every use here (no document number
// has that many decimals, no double is that small).
constexpr int SmallestMagnitude = -400;

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Adds one to a run of ASCII digits in place; "99" becomes "100".
void increment(QByteArray &digits)
{
    for (qsizetype i = digits.size() - 1; i >= 0; --i) {
        if (digits[i] != '9') {
            ++digits[i];
            return;
        }
        digits[i] = '0';
    }
    // Only reached when every digit was 9. After parseNumber truncates sixteen 9s to fifteen and
    // rounds up, this gives "1" followed by fifteen zeros, which stripTrailingZeros then folds
    // into the exponent.
    digits.prepend('1');
}

void stripLeadingZeros(QByteArray &digits)
{
    qsizetype zeros = 0;
    // Removing leading zeros makes the digit count equal the significant digits. "0.05" gives
    // "005", then "5" with exponent -2.
    while (zeros < digits.size() && digits.at(zeros) == '0')
        ++zeros;
    digits.remove(0, zeros);
}

// Strips trailing zeros into the exponent.
void stripTrailingZeros(QByteArray &digits, int &exponent)
{
    while (!digits.isEmpty() && digits.endsWith('0')) {
        digits.chop(1);
        ++exponent;
    }
}

// Whether the text goes on at position at with one of the marks; if so, at
// moves past that mark.
bool consume(QStringView text, qsizetype &at, std::initializer_list<QStringView> marks)
{
    for (QStringView mark : marks) {
        // Empty marks are skipped because a locale may have an empty sign, and startsWith on an
        // empty view is true. That would report a match without moving past anything.
        if (!mark.isEmpty() && text.mid(at).startsWith(mark)) {
            at += mark.size();
            return true;
        }
    }
    return false;
}

mpz_class powerOfTen(int exponent)
{
    mpz_class power;
    // The exponent must not be negative; both callers pass a value of zero or more.
    mpz_ui_pow_ui(power.get_mpz_t(), 10, static_cast<unsigned long>(exponent));
    return power;
}

} // namespace

Decimal decimalFromDigits(bool negative, const QByteArray &digits, int exponent)
{
    if (digits.isEmpty())
        return Decimal();
    mpz_class whole(digits.toStdString(), 10);
    // A negative exponent becomes the denominator: "125" with exponent -2 gives 125/100.
    Decimal value = exponent >= 0 ? Decimal(whole * powerOfTen(exponent))
                                  : Decimal(whole, powerOfTen(-exponent));
    // GMP's mpq operations expect canonical fractions, so 125/100 is reduced to 5/4 before any
    // arithmetic.
    value.canonicalize();
    return negative ? Decimal(-value) : value;
}

std::optional<Decimal> parseNumber(const QString &input, const QLocale &locale)
{
    const QStringView text(input);
    const QString negativeSign = locale.negativeSign();
    const QString positiveSign = locale.positiveSign();
    const QString decimalPoint = locale.decimalPoint();
    qsizetype at = 0;

    bool negative = false;
    if (consume(text, at, {u"-", negativeSign}))
        negative = true;
    else
        consume(text, at, {u"+", positiveSign});

    QByteArray digits;
    int fractionDigits = 0;
    bool seenPoint = false;
    // A second decimal separator ends the loop and is then rejected by the end-of-text check.
    while (at < text.size()) {
        if (isAsciiDigit(text.at(at))) {
            digits.append(char(text.at(at).unicode()));
            if (seenPoint)
                ++fractionDigits;
            ++at;
        } else if (!seenPoint && consume(text, at, {decimalPoint})) {
            seenPoint = true;
        } else {
            break;
        }
    }
    // Text such as ".", "-" or "e5" has no digits and is rejected.
    if (digits.isEmpty())
        return std::nullopt;

    int exponent = 0;
    if (consume(text, at, {u"e", u"E"})) {
        bool exponentNegative = false;
        if (consume(text, at, {u"-", negativeSign}))
            exponentNegative = true;
        else
            consume(text, at, {u"+", positiveSign});
        const qsizetype exponentStart = at;
        while (at < text.size() && isAsciiDigit(text.at(at))) {
            // Clamping at each step keeps the int from overflowing on a very long exponent.
            exponent = std::min(ExponentLimit, exponent * 10 + (text.at(at).unicode() - u'0'));
            ++at;
        }
        if (at == exponentStart)
            return std::nullopt;
        if (exponentNegative)
            exponent = -exponent;
    }
    if (at != text.size())
        return std::nullopt;

    // "12.50e1" gives digits "1250", 2 fraction digits and exponent 1-2 = -1. Stripping the
    // trailing zero leaves "125" with exponent 0.
    exponent -= fractionDigits;
    stripLeadingZeros(digits);
    stripTrailingZeros(digits, exponent);
    if (digits.size() > SignificantDigits) {
        // Only the first dropped digit decides the rounding. The sign is applied later, so
        // rounding up the magnitude means rounding half away from zero.
        const bool roundUp = digits.at(SignificantDigits) >= '5';
        exponent += int(digits.size() - SignificantDigits);
        digits.truncate(SignificantDigits);
        if (roundUp)
            increment(digits);
        stripTrailingZeros(digits, exponent);
    }
    // This is the count of digits before the decimal point: "125" with exponent -1 (12.5) gives 2.
    const qsizetype magnitude = digits.size() + exponent;
    // No digits left means the input was all zeros, for example "-0.00", which yields plain zero.
    if (digits.isEmpty() || magnitude < SmallestMagnitude)
        return Decimal();
    // DBL_MAX has 309 whole digits, so anything longer is rejected before a huge integer is built.
    // The exact comparison below catches the rest.
    if (magnitude > DBL_MAX_10_EXP + 1)
        return std::nullopt;
    Decimal value = decimalFromDigits(negative, digits, exponent);
    if (abs(value) > Decimal(DBL_MAX))
        return std::nullopt;
    return value;
}

mpz_class scaledRounded(const Decimal &value, int decimals)
{
    const Decimal scaled = abs(value) * Decimal(powerOfTen(std::max(decimals, 0)));
    // floor(|scaled| + 1/2)
    mpz_class rounded = (2 * scaled.get_num() + scaled.get_den()) / (2 * scaled.get_den());
    return sgn(value) < 0 ? mpz_class(-rounded) : rounded;
}

QString toFixed(const Decimal &value, int decimals, const QLocale &locale)
{
    decimals = std::max(decimals, 0);
    const mpz_class rounded = scaledRounded(value, decimals);
    QByteArray digits = QByteArray::fromStdString(mpz_class(abs(rounded)).get_str());
    // Padding ensures at least one whole digit: a rounded 5 with 2 decimals becomes "005", written
    // as "0.05".
    if (digits.size() < decimals + 1)
        digits.prepend(QByteArray(decimals + 1 - digits.size(), '0'));
    QString text = QString::fromLatin1(digits.left(digits.size() - decimals));
    if (decimals > 0)
        text += locale.decimalPoint() + QString::fromLatin1(digits.right(decimals));
    // The sign follows the rounded value, so -0.001 with 2 decimals is written "0.00".
    return sgn(rounded) < 0 ? QLatin1Char('-') + text : text;
}

double toDouble(const Decimal &value)
{
    // get_d truncates towards zero; the nearest double is that one or the
    // next one away from zero.
    const double truncated = value.get_d();
    if (Decimal(truncated) == value || !std::isfinite(truncated))
        return truncated;
    const double away = std::nextafter(truncated, sgn(value) < 0 ? -HUGE_VAL : HUGE_VAL);
    // When the next double away from zero is infinite, the finite truncated value is kept.
    if (!std::isfinite(away))
        return truncated;
    const Decimal below = abs(value - Decimal(truncated));
    const Decimal above = abs(Decimal(away) - value);
    if (below != above)
        return below < above ? truncated : away;
    int exponent = 0;
    // frexp gives a fraction in [0.5, 1). Scaling it by 2^53 gives the integer significand, whose
    // parity settles an exact tie.
    const double mantissa = std::frexp(truncated, &exponent) * std::ldexp(1.0, DBL_MANT_DIG);
    return std::fmod(mantissa, 2.0) == 0.0 ? truncated : away;
}

QString documentNumber(const Decimal &value, int decimals, const QLocale &locale)
{
    // toFixed writes no thousands separators, so under a German locale only the separator changes:
    // "3217,80" becomes "3217.80".
    return toFixed(value, decimals, locale).replace(QLatin1Char(','), QLatin1Char('.'));
}

} // namespace cii
