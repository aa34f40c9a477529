#pragma once

// Reading a sheet back from an .xlsx file the office stored.

#include <positions/tests/storedsheet.h>

namespace positionstest
{

// Reads the sheet of that name from the workbook file, its cells' styles as
// the index of their format record; fails the current test and returns an
// empty sheet when it cannot.
StoredSheet readStoredSheet(const QString &xlsxPath, const QString &sheetName);

} // namespace positionstest
