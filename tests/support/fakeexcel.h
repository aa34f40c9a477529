#pragma once

// An in-memory spreadsheet application behind the automation interfaces, for
// unit tests. A test sets up workbooks, sheets and cells directly, lets the
// code under test drive the interfaces, and then inspects the state and the
// log of the calls made.
//
// Every call through an interface is logged as "Class.method" with its
// arguments in parentheses when it has any: "Application.quit",
// "Workbook.close(false)", "Worksheet.protect(Rechnung, secret)",
// "Range.setValue(Rechnung!E21, 42)" (sheet and address first),
// "Worksheet.values(Rechnung!A1:L60)" (the area as the range would name it). Set-up and
// inspection methods (those not in the interfaces) are neither logged nor
// subject to failures.
//
// A call fails with excel::Error, in this order, when the application the
// object belongs to has gone (setGone), when a failure switch matches it
// (failOn), when its workbook is closed, or when Excel itself would refuse
// it (an unknown sheet, a bad address, a protected sheet, a wrong password).
// A failed call is logged all the same and changes nothing.
//
// Formulas are kept as text and never evaluated; pasting copies them
// verbatim, without shifting their references.

#include <excel/automation.h>
#include <excel/cellarea.h>

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace testsupport
{

constexpr int kMaxRows = excel::MaxRows;
constexpr int kMaxColumns = excel::MaxColumns;
constexpr double kDefaultRowHeight = 12.75;
constexpr double kDefaultColumnWidth = 8.43;

// Addresses as Excel reads them (excel/cellarea.h).
using excel::CellArea;
using excel::columnName;
using excel::formatA1;
using excel::parseA1;

struct FakeCell {
    excel::Variant value;
    // The formula as set, empty when the cell holds none; localFormula when
    // it was set through setFormulaLocal.
    QString formula;
    bool localFormula = false;
    // A tag the test chooses for the cell's formatting ("currency", "bold").
    QString format;

    bool isEmpty() const { return value.isEmpty() && formula.isEmpty() && format.isEmpty(); }
    bool operator==(const FakeCell &) const = default;
};

struct FakeContext;
class FakeApplication;
class FakeWorkbook;
class FakeWorksheet;

class FakeShape : public excel::Shape
{
public:
    FakeShape(std::shared_ptr<FakeWorksheet> sheet, int index);
    QString text() override;

private:
    std::shared_ptr<FakeWorksheet> m_sheet;
    int m_index;
};

class FakeRange : public excel::Range
{
public:
    FakeRange(std::shared_ptr<FakeWorksheet> sheet, CellArea area);

    excel::Variant value() override;
    // Sets every cell of the range, typed as Excel types input: "" empties
    // the cell, "42" or "-3.5" becomes a Double, "=..." a formula (its text
    // is also the cell's Text value), "'..." the text after the apostrophe,
    // anything else Text. The format stays.
    void setValue(const QString &text) override;
    void setFormula(const QString &formula) override;
    void setFormulaLocal(const QString &formula) override;
    // Marks the range as the application's clipboard.
    void copy() override;
    // xlPasteAll: values, formulas and formats; xlPasteFormats: formats;
    // xlPasteColumnWidths: the widths of the copied columns, all as the copied
    // range holds them now. The copied block lands with its top-left cell on
    // this range's top-left cell.
    void pasteSpecial(int pasteType) override;
    void clear() override;
    double rowHeight() override;
    void setRowHeight(double points) override;

    CellArea area() const { return m_area; }
    std::shared_ptr<FakeWorksheet> sheet() const { return m_sheet; }

private:
    // What a paste takes from its source, relative to the source's top-left cell.
    struct CopiedBlock {
        int rowCount = 1;
        int columnCount = 1;
        std::map<std::pair<int, int>, FakeCell> cells;
        std::map<int, double> columnWidths; // set widths only
    };
    static CopiedBlock copiedBlock(const FakeWorksheet &sheet, const CellArea &area);

    void enter(const QString &method, QStringList args = {}) const;
    void put(const QString &text, bool local);
    void refuseWhenProtected() const;

    std::shared_ptr<FakeWorksheet> m_sheet;
    CellArea m_area;
};

class FakeWorksheet : public excel::Worksheet, public std::enable_shared_from_this<FakeWorksheet>
{
public:
    FakeWorksheet(std::shared_ptr<FakeContext> context, std::weak_ptr<FakeWorkbook> workbook,
                  QString name);

    QString name() override;
    // Fails for an address parseA1 does not read.
    std::shared_ptr<excel::Range> range(const QString &address) override;
    std::shared_ptr<excel::Range> cells(int row, int column) override;
    // Each cell's value as FakeRange::value gives it; logged as one call.
    // Fails for an address parseA1 does not read and for an area of more
    // than excel::MaxValuesCells cells.
    excel::CellRows values(const QString &area) override;
    // From the first to the last row holding a cell that is not empty
    // (value, formula or format); 1 for an empty sheet.
    int usedRangeRowCount() override;
    std::shared_ptr<excel::Range> rows(int row) override;
    bool protectContents() override;
    // Protecting a protected sheet keeps the first password.
    void protect(const QString &password) override;
    // Fails for a wrong password; unprotecting an unprotected sheet does nothing.
    void unprotect(const QString &password) override;
    QString printArea() override;
    void addHPageBreak(int row) override;
    int shapesCount() override;
    std::shared_ptr<excel::Shape> shapesItem(int index) override;

    // Set-up and inspection. Addresses as parseA1 reads them; another text
    // throws std::invalid_argument.
    QString sheetName() const { return m_name; }
    FakeCell cell(int row, int column) const;
    FakeCell cell(const QString &address) const;
    void setCell(int row, int column, const FakeCell &cell);
    void setCell(const QString &address, const FakeCell &cell);
    void setCell(const QString &address, const excel::Variant &value);
    void setCellFormat(const QString &address, const QString &format);
    // Every cell that is not empty, by (row, column).
    const std::map<std::pair<int, int>, FakeCell> &usedCells() const { return m_cells; }
    double rowHeightAt(int row) const;
    void setRowHeightAt(int row, double points);
    double columnWidth(int column) const;
    void setColumnWidth(int column, double width);
    bool isContentsProtected() const { return m_protected; }
    QString protectionPassword() const { return m_password; }
    void setProtection(bool on, const QString &password = QString());
    void setPrintArea(const QString &area) { m_printArea = area; }
    QList<int> hPageBreaks() const { return m_pageBreaks; }
    void addShape(const QString &text) { m_shapes << text; }
    std::shared_ptr<FakeWorkbook> workbook() const { return m_workbook.lock(); }

private:
    friend class FakeRange;
    friend class FakeShape;
    // Logs the call with the sheet's name as its first argument, then fails
    // it when it is to fail.
    void enter(const QString &method, QStringList args = {}) const;
    // The same with the arguments as given.
    void enterWithArguments(const QString &method, const QStringList &args) const;

    std::shared_ptr<FakeContext> m_context;
    std::weak_ptr<FakeWorkbook> m_workbook;
    QString m_name;
    std::map<std::pair<int, int>, FakeCell> m_cells;
    std::map<int, double> m_rowHeights;
    std::map<int, double> m_columnWidths;
    bool m_protected = false;
    QString m_password;
    QString m_printArea;
    QList<int> m_pageBreaks;
    QStringList m_shapes;
};

class FakeWorkbook : public excel::Workbook, public std::enable_shared_from_this<FakeWorkbook>
{
public:
    FakeWorkbook(std::shared_ptr<FakeContext> context, QString path);

    // Sheet names compare without regard to case, as in Excel.
    std::shared_ptr<excel::Worksheet> worksheets(const QString &name) override;
    void selectSheets(const QStringList &names) override;
    void close(bool saveChanges) override;
    // Recorded only (savedCopies); nothing is written.
    void saveCopyAs(const QString &path) override;

    // Set-up and inspection.
    // Throws std::invalid_argument when the workbook has the sheet already.
    std::shared_ptr<FakeWorksheet> addSheet(const QString &name);
    // nullptr when the workbook has no such sheet.
    std::shared_ptr<FakeWorksheet> sheet(const QString &name) const;
    QString path() const { return m_path; }
    // The sheets selected last; the first sheet until selectSheets is called.
    QStringList selectedSheets() const;
    bool isClosed() const { return m_closed; }
    QStringList savedCopies() const { return m_savedCopies; }
    int closeCount() const { return m_closeCount; }
    // The saveChanges argument of the last close.
    bool savedOnClose() const { return m_savedOnClose; }
    // The application that opened the workbook last, nullptr before.
    std::shared_ptr<FakeApplication> application() const { return m_application.lock(); }

private:
    friend class FakeApplication;
    friend class FakeWorksheet;
    void enter(const QString &method, QStringList args = {}) const;

    std::shared_ptr<FakeContext> m_context;
    QString m_path;
    std::weak_ptr<FakeApplication> m_application;
    QList<std::shared_ptr<FakeWorksheet>> m_sheets;
    std::optional<QStringList> m_selected;
    bool m_closed = false;
    int m_closeCount = 0;
    QStringList m_savedCopies;
    bool m_savedOnClose = false;
};

struct PrintJob {
    QString printer;
    QString workbookPath;
    QStringList sheets;

    bool operator==(const PrintJob &) const = default;
};

class FakeApplication : public excel::Application,
                        public std::enable_shared_from_this<FakeApplication>
{
public:
    explicit FakeApplication(std::shared_ptr<FakeContext> context);

    void setVisible(bool visible) override;
    // Opens a workbook registered with addWorkbook; fails for any other path.
    std::shared_ptr<excel::Workbook> workbooksOpen(const QString &path) override;
    QString activePrinter() override;
    void setActivePrinter(const QString &printer) override;
    // Prints the selected sheets of the workbook opened last that is still
    // open; fails when there is none.
    void printOutSelectedSheets() override;
    // Off empties the clipboard.
    void setCutCopyMode(bool on) override;
    // Recorded only; the application still answers afterwards.
    void quit() override;

    // Set-up and inspection.
    std::shared_ptr<FakeWorkbook> addWorkbook(const QString &path);
    bool isVisible() const { return m_visible; }
    QString printerName() const { return m_printer; }
    void setPrinterName(const QString &printer) { m_printer = printer; }
    QList<PrintJob> printJobs() const { return m_printJobs; }
    // True while something copied waits to be pasted.
    bool isCutCopyMode() const { return m_clipboard.has_value(); }
    int quitCount() const { return m_quitCount; }
    bool hasQuit() const { return m_quitCount > 0; }
    // Every later call on the application and on every object of it
    // (workbooks it opened, their sheets, ranges and shapes) fails.
    void setGone(bool gone,
                 const QString &message = QStringLiteral("The spreadsheet application has gone"));
    bool isGone() const { return m_gone; }
    QString goneMessage() const { return m_goneMessage; }
    // The workbooks opened and not closed, in the order they were opened.
    QList<std::shared_ptr<FakeWorkbook>> openWorkbooks() const;

private:
    friend class FakeRange;
    void enter(const QString &method, QStringList args = {}) const;

    struct Clipboard {
        std::weak_ptr<FakeWorksheet> sheet;
        CellArea area;
    };

    std::shared_ptr<FakeContext> m_context;
    bool m_visible = false;
    QString m_printer;
    QList<PrintJob> m_printJobs;
    std::optional<Clipboard> m_clipboard;
    int m_quitCount = 0;
    bool m_gone = false;
    QString m_goneMessage;
    QList<std::weak_ptr<FakeWorkbook>> m_opened;
};

class FakeAutomation : public excel::Automation
{
public:
    FakeAutomation();
    ~FakeAutomation() override;

    // Counted and logged even when it fails.
    std::shared_ptr<excel::Application> createApplication() override;
    // The windows set with setWindows, or none and not complete while the
    // application does not answer (setAnswering); logged, never fails.
    excel::TopLevelWindows topLevelWindows() override;
    QString windowTitleMark() const override { return m_titleMark; }

    // Set-up and inspection.
    // A workbook file that any application of this automation can open.
    std::shared_ptr<FakeWorkbook> addWorkbook(const QString &path);
    // A running application, as if created, but neither counted nor logged.
    std::shared_ptr<FakeApplication> addApplication();
    // Every application created or added, in order.
    std::vector<std::shared_ptr<FakeApplication>> applications() const { return m_applications; }
    int createApplicationCount() const { return m_createCount; }
    void setWindows(std::vector<excel::WindowInfo> windows) { m_windows = std::move(windows); }
    // An application that does not answer when asked for its windows.
    void setAnswering(bool answering) { m_answering = answering; }
    void setWindowTitleMark(const QString &mark) { m_titleMark = mark; }

    // Makes calls fail with excel::Error(message): a call matches when
    // its method ("Workbook.close") or its whole log line
    // ("Range.setValue(Rechnung!E21, 42)") equals the key. times limits how
    // many calls fail; negative is for ever.
    void failOn(const QString &call, const QString &message, int times = -1);
    void clearFailures();
    // The log of calls made through the interfaces, oldest first.
    QStringList calls() const;
    void clearCalls();
    // Appends a line to that log: for another double whose calls belong in
    // the same sequence.
    void note(const QString &line);

private:
    std::shared_ptr<FakeContext> m_context;
    std::vector<std::shared_ptr<FakeApplication>> m_applications;
    std::vector<excel::WindowInfo> m_windows;
    bool m_answering = true;
    QString m_titleMark = QStringLiteral("- LibreOffice Calc");
    int m_createCount = 0;
};

} // namespace testsupport
