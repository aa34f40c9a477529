/*
 * Turns cell values into text under a locale and reads OLE dates. valueToText switches on the
 * variant's type: doubles go through QString::number with the separator swapped, currency through
 * exact integer arithmetic, and dates through oleDateToDateTime and the locale's short date
 * pattern. trimmed and oleDateToDateTime are also used on their own.
 */
#include "cellvalue.h"

#include "automation.h"

#include <cmath>

namespace excel
{

namespace
{

// Day 0 of the OLE Automation date count.
const QDate OleEpoch(1899, 12, 30);

QString withDecimalSeparator(QString number, const QLocale &locale)
{
    // QString::number writes '.' under any locale, so that is the only character to replace.
    return number.replace(QLatin1Char('.'), locale.decimalPoint());
}

// The locale's short date pattern, its year always written with four digits.
QString shortDatePattern(const QLocale &locale)
{
    QString pattern = locale.dateFormat(QLocale::ShortFormat);
    // A two-digit "yy" becomes "yyyy"; a pattern already holding "yyyy" stays as it is.
    if (!pattern.contains(QLatin1String("yyyy")))
        pattern.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return pattern;
}

QString dateToText(double oleDate, const QLocale &locale)
{
    const QDateTime moment = oleDateToDateTime(oleDate);
    // The whole-day part decides: 0.25 has no date and prints only "06:00:00", while a date at
    // midnight prints without a time.
    const bool hasDate = std::trunc(oleDate) != 0.0;
    const bool hasTime = moment.time() != QTime(0, 0);
    const QString time = locale.toString(moment.time(), QStringLiteral("hh:mm:ss"));
    if (!hasDate)
        return time;
    const QString date = locale.toString(moment.date(), shortDatePattern(locale));
    return hasTime ? date + QLatin1Char(' ') + time : date;
}

QString currencyToText(qint64 tenThousandths, const QLocale &locale)
{
    const bool negative = tenThousandths < 0;
    // Negating in unsigned arithmetic keeps the smallest qint64 from overflowing.
    const quint64 magnitude = negative ? 0 - quint64(tenThousandths) : quint64(tenThousandths);
    QString text = QString::number(magnitude / 10000);
    // The fraction is padded to four digits, then trailing zeros go: 1234500 gives 123 and "4500"
    // becomes "45"; 70000 gives "0000", which vanishes, leaving "7"; -5 gives "-0.0005" where the
    // separator is '.'.
    QString fraction = QStringLiteral("%1").arg(magnitude % 10000, 4, 10, QLatin1Char('0'));
    while (fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    if (!fraction.isEmpty())
        text += locale.decimalPoint() + fraction;
    return negative ? QLatin1Char('-') + text : text;
}

} // namespace

QString trimmed(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    // Every code unit up to U+0020 counts, control characters included, which QString::trimmed
    // would not strip.
    while (begin < end && text.at(begin).unicode() <= 0x20)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 0x20)
        --end;
    return text.mid(begin, end - begin);
}

QDateTime oleDateToDateTime(double oleDate)
{
    const double days = std::trunc(oleDate);
    // The fraction is taken as an absolute value, so for negative dates the time still runs
    // forward from midnight: -1.25 is 29 December 1899 at 06:00.
    const double fraction = std::fabs(oleDate - days);
    qint64 seconds = std::llround(fraction * 86400.0);
    QDate date = OleEpoch.addDays(qint64(days));
    // Rounding to the second can reach a full day: 45672.9999999 gives 86400 seconds and so
    // midnight of the next day.
    if (seconds >= 86400) {
        seconds -= 86400;
        date = date.addDays(1);
    }
    return QDateTime(date, QTime(0, 0).addSecs(int(seconds)));
}

QString valueToText(const Variant &value, const QLocale &locale)
{
    switch (value.type()) {
    case Variant::Type::Empty:
    case Variant::Type::Null:
        return QString();
    case Variant::Type::Text:
        return value.textValue();
    case Variant::Type::Integer:
        return QString::number(value.integerValue());
    case Variant::Type::Double:
        // Fifteen significant digits hide binary noise (0.1 + 0.2 gives "0.3"), and toUpper turns
        // "1e+20" into "1E+20".
        return withDecimalSeparator(QString::number(value.realValue(), 'g', 15).toUpper(), locale);
    case Variant::Type::Currency:
        return currencyToText(value.currencyValue(), locale);
    case Variant::Type::Date:
        return dateToText(value.realValue(), locale);
    case Variant::Type::Boolean:
        return value.booleanValue() ? QStringLiteral("True") : QStringLiteral("False");
    case Variant::Type::Error:
        // Error values fall through to the throw below the switch.
        break;
    }
    throw Error(QStringLiteral("The cell holds an error value (%1) that cannot be read as text.")
                    .arg(value.errorCode()));
}

} // namespace excel
