#pragma once

// Numbers as the invoice workbook shows them. A cell's number reaches us as
// text (excel::valueToText writes at most 15 significant digits); it is kept
// as that decimal value and rounded in decimal, never through a binary
// double, so that 123.455 is written 123.46 as the spreadsheet shows it.

#include <QByteArray>
#include <QLocale>
#include <QString>

#include <optional>

namespace einvoice
{

class Decimal
{
public:
    // Zero.
    Decimal() = default;

    // Reads a number written under the locale: blanks and control characters
    // around it are ignored; then an optional sign ("+", "-" or the locale's
    // own signs), ASCII digits with at most one of the locale's decimal
    // separator, at least one digit, and an optional exponent ("e" or "E",
    // an optional sign, digits). No thousands separators, no currency sign.
    // nullopt for anything else and for a magnitude no double can hold.
    // A value with more than 15 significant digits is rounded half away from
    // zero to 15, as the spreadsheet keeps a number.
    static std::optional<Decimal> parse(const QString &text, const QLocale &locale);

    // Fixed-point with the given count of decimals (0 or more), rounded half
    // away from zero, without thousands separators, the locale's decimal
    // separator between the whole part and the decimals, ASCII digits, and
    // "-" in front when the rounded value is not zero and the value is
    // negative.
    QString toFixed(int decimals, const QLocale &locale) const;

    // The nearest double.
    double toDouble() const;

    bool isZero() const { return m_digits.isEmpty(); }
    bool isNegative() const { return m_negative; }

private:
    Decimal(bool negative, QByteArray digits, int exponent);

    // The value is (-1 if m_negative) * m_digits * 10^m_exponent; m_digits
    // holds ASCII digits without leading or trailing zeros, empty for zero.
    bool m_negative = false;
    QByteArray m_digits;
    int m_exponent = 0;
};

// A number read from a cell's text: Decimal::parse, and zero when the text
// is not such a number (the empty text included).
Decimal readNumber(const QString &text, const QLocale &locale);

// A number written into the document: fixed-point with the count of decimals
// under the locale, every "," then replaced by ".".
QString documentNumber(const Decimal &value, int decimals, const QLocale &locale);

} // namespace einvoice
