#pragma once

// Noticing that the spreadsheet application has gone.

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

} // namespace excel
