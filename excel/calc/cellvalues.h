#pragma once

// Cells' values as Excel hands them out, read from the office one cell at a
// time (CalcRange::value) or an area at once (CalcWorksheet::values). Private
// to the Calc backend.

#include "objectstate.h"
#include <excel/automation.h>

#include <com/sun/star/table/XCellRange.hpp>

namespace excel::calc
{

// Excel's error value (a CVErr number) for the office's formula error.
int excelErrorCode(sal_Int32 officeError);

// A cell's number as Excel hands it out for the cell's number format: a date
// for a date or time format, currency for a currency format (the number
// itself beyond the currency type's 64-bit range), a boolean for a logical
// format, else the number.
Variant numberForFormat(double value, DocumentState &document, sal_Int32 formatKey);

// The value of every cell of the range, each as CalcRange::value gives it.
// Asks the office a fixed number of questions whatever the size of the
// range: its address, its data, its empty cells and the number format of
// each run of cells formatted alike (two questions per distinct format, one
// more for a date, currency or logical format or one that shows texts as
// something else); besides, two for each cell that holds an error value or
// a text under a format that shows texts as something else. Throws excel::Error, naming the range
// by label, for a range of more than MaxValuesCells cells; UNO exceptions pass through.
CellRows readValues(DocumentState &document,
                    const css::uno::Reference<css::table::XCellRange> &range, const QString &label);

} // namespace excel::calc
