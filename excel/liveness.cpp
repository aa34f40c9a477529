/*
 * Decides from the automation's window list whether the spreadsheet application still shows a
 * window, matching each title against the automation's mark.
 */
#include "liveness.h"

namespace excel
{

namespace
{
// A title is read into a buffer of 256 UTF-16 units, terminator included.
constexpr int TitleBufferChars = 255;

} // namespace

bool titleCarriesMark(const QString &title, const QString &mark)
{
    // Only the first 255 characters are searched, as many as the title buffer holds.
    return title.left(TitleBufferChars).contains(mark, Qt::CaseSensitive);
}

SpreadsheetWindow spreadsheetWindow(Automation &automation)
{
    const QString mark = automation.windowTitleMark();
    const TopLevelWindows found = automation.topLevelWindows();
    for (const WindowInfo &window : found.windows) {
        if (window.visible && titleCarriesMark(window.title, mark))
            return SpreadsheetWindow::Shown;
    }
    // With no marked window, an incomplete listing gives Unknown rather than NotShown.
    return found.complete ? SpreadsheetWindow::NotShown : SpreadsheetWindow::Unknown;
}

bool isSpreadsheetWindowOpen(Automation &automation)
{
    return spreadsheetWindow(automation) != SpreadsheetWindow::NotShown;
}

} // namespace excel
