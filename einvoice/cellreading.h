#pragma once

// Reading the invoice workbook for the e-invoice document: a cell as XML-safe
// text or as a date, the cells of an area read at once, and the seller's VAT
// identifier from the texts of the "Invoice" sheet's shapes. The sheet and
// workbook are borrowed from the caller (the main window owns them) and may
// be null when none is open.

#include <cii/decimal.h>
#include <excel/automation.h>
#include <excel/cellarea.h>

#include <QLocale>
#include <QString>

#include <functional>

namespace einvoice
{

// Shows a failure to the user; it gets the whole text to show.
using ReportFailure = std::function<void(const QString &text)>;

// The values of an area of a sheet, read in one call
// (excel::Worksheet::values) when made, and found again by each cell's place.
class CellValues
{
public:
    // Reads the area of the sheet; a null sheet reads nothing, and every cell
    // is then empty. Throws excel::Error when the read fails.
    CellValues(excel::Worksheet *sheet, const excel::CellArea &area);

    // The value of the sheet's cell at the row and column (counted from 1),
    // or at the A1 address, which must lie in the area (std::out_of_range
    // otherwise: a mistake of the caller).
    const excel::Variant &at(qint64 row, int column) const;
    const excel::Variant &at(const QString &address) const;

private:
    excel::CellArea m_area;
    excel::CellRows m_rows;
};

// A cell's value as text under the locale (excel::valueToText), then made
// safe by XmlEscape. Throws excel::Error for a value that cannot be text (a
// cell's error value).
QString cellText(const excel::Variant &value, const QLocale &locale);

// The value of the sheet's cell at the A1 address as cellText gives it. A
// null sheet gives the empty text without a call. Throws excel::Error when
// the spreadsheet fails or the value cannot be text.
QString GetCellText(excel::Worksheet *sheet, const QString &address, const QLocale &locale);

// A cell's value as an OLE Automation date, 0 for a value that is no date:
// - empty: 0; a date: itself; an integer, double or currency amount: its
//   value as the day count;
// - a text: a date written under the locale; else a number under the
//   locale (cii::parseNumber) as the day count.
//   A date is day, month and year in the order of the locale's short date
//   format, separated by ".", "/" or "-" (year, month, day when the first
//   field has four digits), a two-digit year meaning 1930 to 2029, and may
//   be followed by a time h:mm or h:mm:ss, with AM or PM; or a text that
//   QLocale reads in one of the locale's own date or date-time formats;
// - null, a boolean, an error value: 0.
// Never throws.
double cellDate(const excel::Variant &value, const QLocale &locale);

// The sheet's cell at the A1 address as cellDate takes it, 0 on any failure
// (null sheet, the spreadsheet failing). Never throws.
double GetCellDate(excel::Worksheet *sheet, const QString &address, const QLocale &locale);

// A number read from a cell's text under the locale: the text trimmed
// (excel::trimmed) read by cii::parseNumber, and zero when it is no such
// number (the empty text included).
cii::Decimal readNumber(const QString &text, const QLocale &locale);

// The first EU VAT identification number in the texts of the shapes of the
// workbook's "Invoice" sheet: the shapes are read in index order and the
// first match wins, written as in the shape. The empty text when none is
// found or the workbook is null (then nothing is called). When the
// spreadsheet fails, reportFailure gets "Fehler beim Auslesen der
// USt-IdNr.: " followed by the failure's message, and the result is the
// empty text. Throws nothing but what reportFailure throws.
QString ReadVatIdFromShapes(excel::Workbook *workbook, const ReportFailure &reportFailure);

} // namespace einvoice
