#pragma once

#include "automation.h"

#include <QLocale>

namespace excel
{

// Whether a cell counts as blank before the tool stamps a number into it:
// its value is empty; else, read again, null; else, read a third time and
// turned into text, nothing but blanks and control characters. Any number,
// date or visible text is not blank. Throws excel::Error.
bool isBlankCell(Worksheet &sheet, const QString &address, const QLocale &locale);

} // namespace excel
