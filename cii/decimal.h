#pragma once

// Numbers of an e-invoice, kept exactly: an amount is a decimal value, held
// in a GMP rational and rounded in decimal, never through a binary double,
// so that 123.455 is written 123.46 as the spreadsheet shows it. The writer
// reads the workbook's numbers into this type (a cell's number reaches it as
// text of at most 15 significant digits) and the validator computes with it.

#include <QByteArray>
#include <QLocale>
#include <QString>

#include <gmpxx.h>

#include <optional>

namespace cii
{

// An exact number: every value read here is a decimal fraction, and sums,
// differences and products of them stay exact.
using Decimal = mpq_class;

// Reads a number written under the locale, with nothing before or after it
// (not even a blank): an optional sign ("+", "-" or the locale's own signs),
// ASCII digits with at most one of the locale's decimal separator, at least
// one digit, and an optional exponent ("e" or "E", an optional sign,
// digits). No thousands separators, no currency sign.
// nullopt for anything else and for a magnitude no double can hold.
// A value with more than 15 significant digits is rounded half away from
// zero to 15, as the spreadsheet keeps a number.
std::optional<Decimal> parseNumber(const QString &text, const QLocale &locale);

// The value of the ASCII digits (none for zero) times ten to the exponent,
// negated when negative is set.
Decimal decimalFromDigits(bool negative, const QByteArray &digits, int exponent);

// The value times ten to the decimals, rounded half away from zero to a
// whole number.
mpz_class scaledRounded(const Decimal &value, int decimals);

// Fixed-point with the given count of decimals (0 or more), rounded half
// away from zero, without thousands separators, the locale's decimal
// separator between the whole part and the decimals, ASCII digits, and "-"
// in front when the rounded value is not zero and the value is negative.
QString toFixed(const Decimal &value, int decimals, const QLocale &locale);

// The double nearest to the value (ties to an even last digit).
double toDouble(const Decimal &value);

// A number written into the document: fixed-point with the count of decimals
// under the locale, every "," then replaced by ".".
QString documentNumber(const Decimal &value, int decimals, const QLocale &locale);

} // namespace cii
