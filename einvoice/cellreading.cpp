/*
 * Turns the invoice workbook's cell values into XML-escaped text or OLE Automation day counts, and
 * finds the seller's VAT identifier in the invoice sheet's shapes. A text cell is read as a date
 * by three parsers tried in turn: numeric fields in the locale's order, then the locale's own
 * formats, then a plain number. The first success wins, and 0 is the result when all fail.
 * CellValues takes one area's values in a single read and serves later lookups from memory, while
 * GetCellText and GetCellDate query the spreadsheet once per call.
 */
#include "cellreading.h"

#include "cellmap.h"
#include "xmltext.h"

#include <base/error.h>
#include <excel/cellvalue.h>

#include <QDateTime>
#include <QRegularExpression>

#include <optional>
#include <stdexcept>
#include <vector>

namespace einvoice
{

namespace
{

// Day 0 of the OLE Automation day count; whole days are counted from it.
const QDate OleEpoch(1899, 12, 30);

// Days since the epoch plus the time of day as a fraction. Example: 1899-12-29 06:00 is one day
// before, with fraction 0.25, giving -1.25 rather than -0.75.
double toOleDate(const QDateTime &moment)
{
    const double days = double(OleEpoch.daysTo(moment.date()));
    const double fraction = moment.time().msecsSinceStartOfDay() / 86400000.0;
    // Before the epoch the fraction still counts forward from midnight.
    return days >= 0 ? days + fraction : days - fraction;
}

enum class FieldOrder { DayMonthYear, MonthDayYear, YearMonthDay };

// The order of day, month and year in the locale's short date format.
FieldOrder fieldOrder(const QLocale &locale)
{
    // Only the first 'd', 'M' and 'y' are compared, and a missing letter gives -1. Year-first wins
    // only when the year precedes both others. Otherwise, month before day picks month-day-year,
    // and everything else falls back to day-month-year.
    const QString format = locale.dateFormat(QLocale::ShortFormat);
    const qsizetype day = format.indexOf(QLatin1Char('d'));
    const qsizetype month = format.indexOf(QLatin1Char('M'));
    const qsizetype year = format.indexOf(QLatin1Char('y'));
    if (year >= 0 && year < day && year < month)
        return FieldOrder::YearMonthDay;
    if (month >= 0 && month < day)
        return FieldOrder::MonthDayYear;
    return FieldOrder::DayMonthYear;
}

// Two-digit years pivot at 30: "29" gives 2029 and "30" gives 1930. Other lengths are taken as
// written, so "0050" stays 50.
int fullYear(const QString &digits)
{
    const int year = digits.toInt();
    if (digits.size() == 2)
        return year < 30 ? 2000 + year : 1900 + year;
    return year;
}

// A date of three numeric fields in the locale's order, with an optional
// time of day, in UTC.
std::optional<QDateTime> parseNumericDate(const QString &text, const QLocale &locale)
{
    // The separator is captured once and back-referenced, so "1.5/2024" does not match. The
    // optional tail is a time after blanks or a 'T': hours, minutes, optional seconds and an
    // optional AM/PM marker. Being static, the pattern is compiled once.
    static const QRegularExpression pattern(
        QStringLiteral("^(\\d{1,4})([./-])(\\d{1,2})\\2(\\d{1,4})"
                       "(?:[ T]+(\\d{1,2}):(\\d{2})(?::(\\d{2}))?(?: *([AaPp][Mm]))?)?$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;

    const QString first = match.captured(1);
    const QString middle = match.captured(3);
    const QString last = match.captured(4);
    QString dayText, monthText, yearText;
    // A four-digit first field always means year, month, day, whatever the locale's order, e.g.
    // "2024-05-01".
    if (first.size() == 4) {
        yearText = first;
        monthText = middle;
        dayText = last;
    } else {
        switch (fieldOrder(locale)) {
        case FieldOrder::DayMonthYear:
            dayText = first;
            monthText = middle;
            yearText = last;
            break;
        case FieldOrder::MonthDayYear:
            monthText = first;
            dayText = middle;
            yearText = last;
            break;
        // A year-first locale with a short first field is refused here, so textToOleDate goes on
        // to parseLocaleDate.
        case FieldOrder::YearMonthDay:
            return std::nullopt;
        }
    }
    // The pattern allows up to four digits in the first and last fields, so lengths are checked
    // again once the fields are assigned. For example, "123.5.2024" is refused here.
    if (dayText.size() > 2 || monthText.size() > 2 ||
        (yearText.size() != 2 && yearText.size() != 4))
        return std::nullopt;
    const QDate date(fullYear(yearText), monthText.toInt(), dayText.toInt());
    // QDate rejects impossible days such as 31 April. Four-digit years below 100 are refused too.
    if (!date.isValid() || date.year() < 100)
        return std::nullopt;

    QTime time(0, 0);
    if (match.hasCaptured(5)) {
        int hour = match.captured(5).toInt();
        const QString half = match.captured(8).toUpper();
        if (!half.isEmpty()) {
            if (hour < 1 || hour > 12)
                return std::nullopt;
            // Maps 12 AM to hour 0 and 12 PM to 12; other PM hours add 12, so "3 PM" gives 15.
            hour = hour % 12 + (half == QLatin1String("PM") ? 12 : 0);
        }
        time = QTime(hour, match.captured(6).toInt(),
                     match.hasCaptured(7) ? match.captured(7).toInt() : 0);
        // QTime rejects values such as hour 24 or minute 60.
        if (!time.isValid())
            return std::nullopt;
    }
    // Kept in UTC so the OLE day count uses the time exactly as written.
    return QDateTime(date, time, Qt::UTC);
}

// A date or date-time in one of the locale's own formats, taken as written
// (in UTC, so that no daylight-saving gap can shift it).
std::optional<QDateTime> parseLocaleDate(const QString &text, const QLocale &locale)
{
    // For each format, a date-time is tried before a date alone. The first valid read is rebuilt
    // from its date and time in UTC.
    for (const QLocale::FormatType format :
         {QLocale::ShortFormat, QLocale::LongFormat, QLocale::NarrowFormat}) {
        const QDateTime moment = locale.toDateTime(text, format);
        if (moment.isValid())
            return QDateTime(moment.date(), moment.time(), Qt::UTC);
        const QDate date = locale.toDate(text, format);
        if (date.isValid())
            return QDateTime(date, QTime(0, 0), Qt::UTC);
    }
    return std::nullopt;
}

double textToOleDate(const QString &input, const QLocale &locale)
{
    // The numeric parser goes first, so "1.5.2024" is read as a date. A text like "45000" matches
    // no date and is taken as the day count itself.
    const QString text = excel::trimmed(input);
    if (const std::optional<QDateTime> moment = parseNumericDate(text, locale))
        return toOleDate(*moment);
    if (const std::optional<QDateTime> moment = parseLocaleDate(text, locale))
        return toOleDate(*moment);
    if (const std::optional<cii::Decimal> number = cii::parseNumber(text, locale))
        return cii::toDouble(*number);
    return 0.0;
}

} // namespace

cii::Decimal readNumber(const QString &text, const QLocale &locale)
{
    // An empty optional, from empty or unreadable text, becomes the default-constructed Decimal.
    return cii::parseNumber(excel::trimmed(text), locale).value_or(cii::Decimal());
}

// The area is formatted as an A1 range for one bulk read. Without a sheet, the rows are filled
// with default Variants, rowCount by columnCount, so at() still works for every cell of the area.
CellValues::CellValues(excel::Worksheet *sheet, const excel::CellArea &area)
    : m_area(area), m_rows(sheet ? sheet->values(excel::formatA1(area))
                                 : excel::CellRows(area.rowCount(),
                                                   std::vector<excel::Variant>(area.columnCount())))
{
}

const excel::Variant &CellValues::at(qint64 row, int column) const
{
    // Bounds are inclusive, and the row and column are shifted by the area's top-left corner.
    // Example: for an area starting at row 3, column 2, at(5, 4) is served from m_rows[2][2].
    if (row < m_area.top || row > m_area.bottom || column < m_area.left || column > m_area.right)
        throw std::out_of_range("a cell outside the area read");
    return m_rows[row - m_area.top][column - m_area.left];
}

const excel::Variant &CellValues::at(const QString &address) const
{
    // Only the top-left cell of the parsed area is used, so a range address reads its first cell.
    const std::optional<excel::CellArea> cell = excel::parseA1(address);
    if (!cell)
        throw std::out_of_range("not a cell address: " + address.toStdString());
    return at(cell->top, cell->left);
}

QString cellText(const excel::Variant &value, const QLocale &locale)
{
    return XmlEscape(excel::valueToText(value, locale));
}

QString GetCellText(excel::Worksheet *sheet, const QString &address, const QLocale &locale)
{
    // There is no try here: spreadsheet failures reach the caller, unlike in GetCellDate.
    if (!sheet)
        return QString();
    return cellText(sheet->range(address)->value(), locale);
}

double cellDate(const excel::Variant &value, const QLocale &locale)
{
    // Numeric types are already day counts, and a date variant gives its day count as its real
    // value.
    switch (value.type()) {
    case excel::Variant::Type::Integer:
        return double(value.integerValue());
    case excel::Variant::Type::Double:
    case excel::Variant::Type::Date:
        return value.realValue();
    case excel::Variant::Type::Currency:
        // The currency value counts ten-thousandths, so 123450 becomes 12.345.
        return double(value.currencyValue()) / 10000.0;
    case excel::Variant::Type::Text:
        return textToOleDate(value.textValue(), locale);
    case excel::Variant::Type::Empty:
    case excel::Variant::Type::Null:
    case excel::Variant::Type::Boolean:
    case excel::Variant::Type::Error:
        break;
    }
    return 0.0;
}

double GetCellDate(excel::Worksheet *sheet, const QString &address, const QLocale &locale)
{
    if (!sheet)
        return 0.0;
    // Every exception, not only excel::Error, is swallowed and gives 0.
    try {
        return cellDate(sheet->range(address)->value(), locale);
    } catch (...) {
    }
    return 0.0;
}

QString ReadVatIdFromShapes(excel::Workbook *workbook, const ReportFailure &reportFailure)
{
    if (!workbook)
        return QString();
    // Each message is prefixed with the German label before reaching reportFailure. Without a
    // callback, the failure is dropped.
    const auto report = [&](const QString &message) {
        if (reportFailure)
            reportFailure(QStringLiteral("Fehler beim Auslesen der USt-IdNr.: ") + message);
    };
    try {
        // The sheet lookup sits inside the try, so its failure is reported like any other.
        const std::shared_ptr<excel::Worksheet> sheet = workbook->worksheets(InvoiceSheetName);
        // The match is case-insensitive with word boundaries on both ends, so the identifier must
        // stand apart from neighbouring letters and digits. captured(0) returns it as written in
        // the shape, lowercase included.
        static const QRegularExpression vatPattern(
            QStringLiteral(
                "\\b(ATU\\d{8}|BE\\d{9,10}|BG\\d{9,10}|CY\\d{8}L|CZ\\d{8,10}|DE\\d{9}|DK\\d{8}|"
                "EE\\d{9}|EL\\d{9}|ES[A-Z]\\d{7}[A-Z]|\\bFI\\d{8}|FR[A-Z]{2}\\d{9}|GB\\d{9}|"
                "\\bHR\\d{11}|\\bHU\\d{8}|\\bIE\\d[A-Z0-9]\\d{5}[A-Z]|\\bIT\\d{11}|LT\\d{9,12}|"
                "\\bLU\\d{8}|\\bLV\\d{11}|\\bMT\\d{8}|\\bNL\\d{9}B\\d{2}|PL\\d{10}|\\bPT\\d{9}|"
                "\\bRO\\d{2,10}|\\bSE\\d{12}|\\bSI\\d{8}|\\bSK\\d{10})\\b"),
            QRegularExpression::CaseInsensitiveOption);
        const int count = sheet->shapesCount();
        // Shape indices run from 1 to the count, in order, and the first matching shape text ends
        // the search.
        for (int index = 1; index <= count; ++index) {
            const QRegularExpressionMatch match =
                vatPattern.match(sheet->shapesItem(index)->text());
            if (match.hasMatch())
                return match.captured(0);
        }
    } catch (const std::exception &error) {
        // Only std::exception types are caught; base::errorMessage gives their text.
        report(base::errorMessage(error));
    }
    return QString();
}

} // namespace einvoice
