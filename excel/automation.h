#pragma once

// The spreadsheet application as the tool drives it: the handful of objects
// and operations of Excel's automation model that the tool uses, in our own
// types. Backends (LibreOffice Calc over UNO, the in-memory test double)
// implement these interfaces; nothing of a backend's own types crosses them.
//
// Every operation may fail - the application has gone, a name or address is
// wrong, a sheet is protected, a call did not return in time - and then
// throws excel::Error with a message a user can read. All calls are made
// from the user-interface thread and return when the work is done or the
// application has not answered within the backend's call timeout. An
// application that shows the user a window is never ended for not
// answering: the call fails, and the objects work again once it answers.

#include "variant.h"
#include <base/error.h>

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace excel
{

class Error : public base::Error
{
public:
    using base::Error::Error;
};

// Excel's XlPasteType codes, the argument of Range::pasteSpecial.
enum PasteType : int {
    xlPasteAll = -4104,
    xlPasteFormats = -4122,
    xlPasteColumnWidths = 8,
};

// The values of the cells of an area, row by row from the top, each row's
// cells from the left.
using CellRows = std::vector<std::vector<Variant>>;

// The most cells Worksheet::values reads at once.
constexpr qint64 MaxValuesCells = 1048576;

class Range
{
public:
    virtual ~Range() = default;
    // The value of the range's top-left cell: empty for an empty cell, a date
    // for a date-formatted number, currency for a currency-formatted one,
    // an error value for a cell whose formula failed.
    virtual Variant value() = 0;
    // Puts text as typed: a plain number becomes a number, a text that
    // begins with "=" a formula in Excel's A1 grammar, anything else text.
    virtual void setValue(const QString &text) = 0;
    // A formula in Excel's A1 grammar with English function names.
    virtual void setFormula(const QString &formula) = 0;
    // A formula in the user's own formula language (German: "=SUMME(K2:K13)").
    virtual void setFormulaLocal(const QString &formula) = 0;
    // Marks the range as the source of the next pasteSpecial.
    virtual void copy() = 0;
    // Pastes what was last copied with the range's top-left cell as target.
    virtual void pasteSpecial(int pasteType) = 0;
    virtual void clear() = 0;
    // Height of the range's first row in points.
    virtual double rowHeight() = 0;
    virtual void setRowHeight(double points) = 0;
};

class Shape
{
public:
    virtual ~Shape() = default;
    // TextFrame2.TextRange.Text: the text the shape shows, empty if none.
    virtual QString text() = 0;
};

class Worksheet
{
public:
    virtual ~Worksheet() = default;
    virtual QString name() = 0;
    // An A1 address of one cell or one area ("E21", "A2:L7").
    virtual std::shared_ptr<Range> range(const QString &address) = 0;
    // Row and column counted from 1.
    virtual std::shared_ptr<Range> cells(int row, int column) = 0;
    // The value of every cell of an A1 area ("B9:L56", "E21"; corners in any
    // order), each exactly as range(cell)->value() gives it for that cell
    // alone (a merged area's hidden cells are empty), read in one operation
    // whose cost grows with the cells' variety (their formats, their error
    // values), not with their number. An area of more than
    // MaxValuesCells cells is refused. Fails as Range::value() does, the
    // area named where a cell would be: "The value of Invoice!B9:L56 could
    // not be read: <why>".
    virtual CellRows values(const QString &area) = 0;
    // Rows.Count of the used range; the used range starts at the first used
    // cell, so this is the last used row only when row 1 is used.
    virtual int usedRangeRowCount() = 0;
    // The whole row, counted from 1.
    virtual std::shared_ptr<Range> rows(int row) = 0;
    virtual bool protectContents() = 0;
    virtual void protect(const QString &password) = 0;
    virtual void unprotect(const QString &password) = 0;
    // PageSetup.PrintArea as an absolute A1 address ("$A$1:$L$50"); empty
    // when the sheet has none.
    virtual QString printArea() = 0;
    // HPageBreaks.Add(Rows(row)): a manual page break above the row.
    virtual void addHPageBreak(int row) = 0;
    virtual int shapesCount() = 0;
    // Shapes.Item(index), index counted from 1.
    virtual std::shared_ptr<Shape> shapesItem(int index) = 0;
};

class Workbook
{
public:
    virtual ~Workbook() = default;
    // Worksheets(name); a name the workbook lacks fails.
    virtual std::shared_ptr<Worksheet> worksheets(const QString &name) = 0;
    // Worksheets(array of names).Select: selects those sheets together.
    virtual void selectSheets(const QStringList &names) = 0;
    // Close(saveChanges); the tool only ever passes false.
    virtual void close(bool saveChanges) = 0;
    // SaveCopyAs(path): writes the workbook as it is now to an .xlsx file;
    // the open workbook keeps its own file and state.
    virtual void saveCopyAs(const QString &path) = 0;
};

class Application
{
public:
    virtual ~Application() = default;
    virtual void setVisible(bool visible) = 0;
    // Workbooks.Open(full path).
    virtual std::shared_ptr<Workbook> workbooksOpen(const QString &path) = 0;
    // ActivePrinter in Excel's form (printertext.h): the printer's name, " on "
    // (" auf " under a German locale) and its port.
    virtual QString activePrinter() = 0;
    // Takes a printer text in either language, or a bare port. Fails, naming
    // the text, when no printer has that port or its name differs, and when
    // the application does not really take the printer; the active printer
    // is then unchanged.
    virtual void setActivePrinter(const QString &printer) = 0;
    // ActiveWindow.SelectedSheets.PrintOut: prints the selected sheets of the
    // active workbook to the active printer as one job. Fails, printing
    // nothing, when the application would print to another printer.
    virtual void printOutSelectedSheets() = 0;
    virtual void setCutCopyMode(bool on) = 0;
    virtual void quit() = 0;
};

// A top-level window of the spreadsheet application.
struct WindowInfo {
    QString title;
    bool visible = false;
};

// The top-level windows of the application's instances.
struct TopLevelWindows {
    std::vector<WindowInfo> windows;
    // False when an instance did not answer within a short wait (it is busy
    // or stopped): its windows are not listed, and it may still show some.
    bool complete = true;
};

// The spreadsheet program itself: starts application instances and tells
// which of its windows are on the desktop.
class Automation
{
public:
    virtual ~Automation() = default;
    // A new application instance, as CreateOleObject("Excel.Application").
    virtual std::shared_ptr<Application> createApplication() = 0;
    // The top-level windows of every instance this process started that is
    // still running. Starts nothing, never throws, and keeps the caller
    // waiting a fraction of a second at most: an instance that has not
    // answered by then is left out, and the list is not complete.
    virtual TopLevelWindows topLevelWindows() = 0;
    // What the application's window titles carry after the document name,
    // "- Excel" for Excel.
    virtual QString windowTitleMark() const = 0;
};

} // namespace excel
