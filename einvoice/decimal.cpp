#include "decimal.h"

#include <cellvalue.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <initializer_list>
#include <system_error>
#include <utility>

namespace einvoice
{

namespace
{

constexpr qsizetype SignificantDigits = 15;
// Exponents beyond this are clamped while reading; any such value is far
// outside what a double holds, or rounds to zero.
constexpr int ExponentLimit = 100000;

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Adds one to a run of ASCII digits in place; "99" becomes "100".
void increment(QByteArray &digits)
{
    // Carries from the right. When every digit was 9, a '1' is put in front, so an empty array
    // becomes "1".
    for (qsizetype i = digits.size() - 1; i >= 0; --i) {
        if (digits[i] != '9') {
            ++digits[i];
            return;
        }
        digits[i] = '0';
    }
    digits.prepend('1');
}

void stripLeadingZeros(QByteArray &digits)
{
    qsizetype zeros = 0;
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
        // Marks are tried in order, and an empty mark never matches, so a locale with an empty
        // sign falls back to the ASCII one.
        if (!mark.isEmpty() && text.mid(at).startsWith(mark)) {
            at += mark.size();
            return true;
        }
    }
    return false;
}

} // namespace

Decimal::Decimal(bool negative, QByteArray digits, int exponent)
    : m_negative(negative), m_digits(std::move(digits)), m_exponent(exponent)
{
}

std::optional<Decimal> Decimal::parse(const QString &input, const QLocale &locale)
{
    const QString trimmedText = excel::trimmed(input);
    const QStringView text(trimmedText);
    const QString negativeSign = locale.negativeSign();
    const QString positiveSign = locale.positiveSign();
    const QString decimalPoint = locale.decimalPoint();
    qsizetype at = 0;

    bool negative = false;
    // A sign is optional and may be either ASCII or the locale's own.
    if (consume(text, at, {u"-", negativeSign}))
        negative = true;
    else
        consume(text, at, {u"+", positiveSign});

    QByteArray digits;
    int fractionDigits = 0;
    bool seenPoint = false;
    // Only ASCII digits and one decimal point are accepted. Anything else, group separators
    // included, ends the loop and then fails the trailing-text check. Under a German locale,
    // "1,250" gives digits 1250 with three fraction digits, while "1.250" fails.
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
            // Clamping at ExponentLimit keeps a long run of exponent digits from overflowing int.
            exponent = std::min(ExponentLimit, exponent * 10 + (text.at(at).unicode() - u'0'));
            ++at;
        }
        // An 'e' without digits, as in "1e", refuses the text.
        if (at == exponentStart)
            return std::nullopt;
        if (exponentNegative)
            exponent = -exponent;
    }
    if (at != text.size())
        return std::nullopt;

    // Folds the fraction into the exponent. For example, 1250 with three fraction digits becomes
    // 125 times 10^-2 once the trailing zero moves into the exponent.
    exponent -= fractionDigits;
    stripLeadingZeros(digits);
    stripTrailingZeros(digits, exponent);
    // All-zero digits, as in "0.000", give the default Decimal.
    if (digits.isEmpty())
        return Decimal();
    // Beyond 15 digits, the 16th decides half-up rounding. Sixteen 9s truncate to fifteen, round
    // up to 1 followed by fifteen zeros, and end as digits "1" with exponent 16.
    if (digits.size() > SignificantDigits) {
        const bool roundUp = digits.at(SignificantDigits) >= '5';
        exponent += int(digits.size() - SignificantDigits);
        digits.truncate(SignificantDigits);
        if (roundUp)
            increment(digits);
        stripTrailingZeros(digits, exponent);
    }
    const Decimal value(negative, digits, exponent);
    // Only a positive exponent can overflow a double, and such a value refuses the whole text.
    if (value.m_exponent > 0 && !std::isfinite(value.toDouble()))
        return std::nullopt;
    return value;
}

QString Decimal::toFixed(int decimals, const QLocale &locale) const
{
    decimals = std::max(decimals, 0);
    // The value times 10^decimals, rounded to a whole number.
    QByteArray scaled;
    // shift is how far the digits move to reach the wanted decimals. Example: 125e-2 with one
    // decimal has shift -1 and keeps "12", and the dropped '5' rounds it to "13", written 1.3.
    const int shift = m_exponent + decimals;
    if (shift >= 0) {
        scaled = m_digits + QByteArray(shift, '0');
    } else {
        const qsizetype cut = -qsizetype(shift);
        // When more digits are cut than exist, the value lies below a tenth of the last place
        // kept, so scaled stays empty, meaning zero.
        if (cut <= m_digits.size()) {
            scaled = m_digits.left(m_digits.size() - cut);
            if (m_digits.at(m_digits.size() - cut) >= '5')
                increment(scaled);
        }
    }
    stripLeadingZeros(scaled);
    // A value that rounds to zero loses its sign, so -0.001 gives 0.00, not -0.00.
    const bool negative = m_negative && !scaled.isEmpty();
    // Pads with zeros so that at least one digit stands before the point. For example, "5" with
    // two decimals becomes "005", written 0.05.
    if (scaled.size() < decimals + 1)
        scaled.prepend(QByteArray(decimals + 1 - scaled.size(), '0'));

    QString text = QString::fromLatin1(scaled.left(scaled.size() - decimals));
    if (decimals > 0)
        text += locale.decimalPoint() + QString::fromLatin1(scaled.right(decimals));
    // The sign is the ASCII '-', not the locale's negative sign.
    return negative ? QLatin1Char('-') + text : text;
}

double Decimal::toDouble() const
{
    if (m_digits.isEmpty())
        return 0.0;
    // Builds the text digits, 'e', exponent and lets std::from_chars read it.
    const QByteArray text = (m_negative ? QByteArray("-") : QByteArray()) + m_digits + 'e' +
                            QByteArray::number(m_exponent);
    double value = 0.0;
    const auto [end, error] =
        std::from_chars(text.constData(), text.constData() + text.size(), value);
    // Out of range means overflow for a positive exponent, giving a signed infinity, and underflow
    // otherwise, giving 0.
    if (error == std::errc::result_out_of_range)
        return m_exponent > 0 ? (m_negative ? -HUGE_VAL : HUGE_VAL) : 0.0;
    return value;
}

Decimal readNumber(const QString &text, const QLocale &locale)
{
    // parse trims the text itself, and unreadable text gives the default Decimal.
    return Decimal::parse(text, locale).value_or(Decimal());
}

QString documentNumber(const Decimal &value, int decimals, const QLocale &locale)
{
    // Only a comma point is rewritten, so "1,50" becomes "1.50"; any other point character stays.
    return value.toFixed(decimals, locale).replace(QLatin1Char(','), QLatin1Char('.'));
}

} // namespace einvoice
