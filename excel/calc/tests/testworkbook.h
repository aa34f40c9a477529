#pragma once

// Builds the workbook the tests open, and inspects what the layer under test
// did, directly over UNO through the office of an application under test.

#include <excel/calc/office.h>

#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>

#include <QString>

#include <memory>

namespace excel::calc::test
{

// The contents the tests rely on, in Excel's terms.
//
// Sheet "Invoice":
//   A1 "Invoice" (text)           B2 42 (number)
//   B3 2023-01-01 (date format)   B4 1234.5678 (currency format)
//   B5 TRUE (boolean)             B6 =1/0 (error)
//   B7 =MoreInvoicePositions!K8   B8 2023-01-01 12:00 (date and time)
//   B9 "12" stored as text        B10 =A1 (text result)
//   B11 12.5% (percent, a number) B12 =NA() (error)
//   C2 3.14159 bold, yellow, "0.00", boxed; D2 =C2*2; C3 "x" plain;
//   E2 "merged", E2:F3 merged
//   J2..J5 -900000000000000, 12345678901234500, 1E+300, -1E+300 (currency
//   format)
//   column C 50 mm wide; row 2 30 pt high; print area A1:L50
//   shapes: a rectangle showing "Bank: Example", then a line without text
// Sheet "MoreInvoicePositions": K2..K7 = 1..6, K8 =SUM(K2:K7); row 1 empty.
// Sheet "Empty": nothing.
// Sheet "Locked": A1 "locked", protected with the password "secret".
// Sheet "Notes": A1 "notes"; two print areas A1:B2 and D4:E5.
// "Invoice" prints on 1 page, "MoreInvoicePositions" on 2 (manual break
// above row 5), "Notes" on 2 (one per print area).
void buildInvoiceWorkbook(OfficeInstance &office, const QString &xlsxPath);

// A workbook in the 1904 date system: sheet "Dates", A1 2023-01-01 (serial
// 43465 there), A2 the same date and time 18:00 as a formula =A1+0.75.
void buildDate1904Workbook(OfficeInstance &office, const QString &xlsxPath);

// Calc's option "print only selected sheets" (off: print all sheets).
bool printsOnlySelectedSheets(OfficeInstance &office);
void setPrintsOnlySelectedSheets(OfficeInstance &office, bool on);

// Opens a workbook hidden for inspection; close it with closeDocument.
css::uno::Reference<css::sheet::XSpreadsheetDocument> loadDocument(OfficeInstance &office,
                                                                   const QString &path);
void closeDocument(const css::uno::Reference<css::sheet::XSpreadsheetDocument> &document);

} // namespace excel::calc::test
