#pragma once

// Noticing that the spreadsheet application has gone, and letting go of it.

#include "automation.h"

namespace excel
{

// True when the first 255 characters of the title contain the mark,
// compared case-sensitively.
bool titleCarriesMark(const QString &title, const QString &mark);

// Whether a visible top-level window of the application carries the
// automation's title mark: Unknown when none does but an instance did not
// answer in time, as its windows may still show. Starts nothing, and waits
// as briefly as Automation::topLevelWindows.
enum class SpreadsheetWindow { Shown, NotShown, Unknown };
SpreadsheetWindow spreadsheetWindow(Automation &automation);

// True unless it is known that no such window shows.
bool isSpreadsheetWindowOpen(Automation &automation);

// The four references the main window holds to the application.
struct References {
    std::shared_ptr<Application> &app;
    std::shared_ptr<Workbook> &workbook;
    std::shared_ptr<Worksheet> &worksheet;
    std::shared_ptr<Worksheet> &positionsSheet;
};

// Releases the sheets, closes the workbook without saving, quits the
// application. The first failure skips the remaining calls (a workbook that
// cannot be closed is never followed by a quit); all four references are
// empty afterwards and nothing is thrown.
void cleanupExcel(References refs);

// The same release as the main window does it when it is destroyed:
// positions sheet before invoice sheet. A failure ends the sequence and is
// swallowed; the references still held are left to their owner.
void releaseExcelOnDestroy(References refs);

} // namespace excel
