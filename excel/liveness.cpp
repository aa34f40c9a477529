#include "liveness.h"

namespace excel
{

namespace
{
// A title is read into a buffer of 256 UTF-16 units, terminator included.
constexpr int TitleBufferChars = 255;

// Releases the two sheets in the order given, closes the workbook without
// saving and quits the application; the first failure is thrown.
void releaseInOrder(References refs, std::shared_ptr<Worksheet> &firstSheet,
                    std::shared_ptr<Worksheet> &secondSheet)
{
    firstSheet.reset();
    secondSheet.reset();
    if (refs.workbook) {
        refs.workbook->close(false);
        refs.workbook.reset();
    }
    if (refs.app) {
        refs.app->quit();
        refs.app.reset();
    }
}

} // namespace

bool titleCarriesMark(const QString &title, const QString &mark)
{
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
    return found.complete ? SpreadsheetWindow::NotShown : SpreadsheetWindow::Unknown;
}

bool isSpreadsheetWindowOpen(Automation &automation)
{
    return spreadsheetWindow(automation) != SpreadsheetWindow::NotShown;
}

void cleanupExcel(References refs)
{
    try {
        releaseInOrder(refs, refs.worksheet, refs.positionsSheet);
    } catch (...) {
        refs.worksheet.reset();
        refs.positionsSheet.reset();
        refs.workbook.reset();
        refs.app.reset();
    }
}

void releaseExcelOnDestroy(References refs)
{
    try {
        releaseInOrder(refs, refs.positionsSheet, refs.worksheet);
    } catch (...) {
    }
}

} // namespace excel
