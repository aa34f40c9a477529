#pragma once

// Turning a cell's value into text, the one way the tool does it everywhere.

#include "variant.h"

#include <QDateTime>
#include <QLocale>
#include <QString>

namespace excel
{

// Under the locale:
// - empty and null give the empty text, a text itself, an integer its digits;
// - a floating-point number in general format with at most 15 significant
//   digits, the locale's decimal separator and no thousands separators;
// - a currency amount as a plain number with up to four decimals;
// - a date in the locale's short date form with a four-digit year
//   ("15.01.2025" under German, "1/15/2025" under US English), followed by
//   the time of day when it has one; a time alone as a time;
// - a boolean as "True" or "False".
// Throws excel::Error for anything else, such as a cell's error value.
QString valueToText(const Variant &value, const QLocale &locale);

// The text without the characters U+0000 to U+0020 at both ends.
QString trimmed(const QString &text);

// An OLE Automation date (days since 30 December 1899, the time of day as
// the fraction) as a local date and time, to the second.
QDateTime oleDateToDateTime(double oleDate);

} // namespace excel
