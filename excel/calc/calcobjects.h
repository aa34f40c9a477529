#pragma once

// The objects of the automation model over UNO. Private to the Calc backend.

#include "automation.h"
#include "office.h"
#include "uno.h"

#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/table/CellRangeAddress.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/table/XCellRange.hpp>
#include <com/sun/star/util/XNumberFormats.hpp>

#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace excel::calc
{

struct DocumentState;

// Finds a range on its sheet.
using RangeFinder = std::function<css::uno::Reference<css::table::XCellRange>(
    const css::uno::Reference<css::sheet::XSpreadsheet> &)>;

// What the objects of one application share: the office and what the
// application remembers between calls.
struct ApplicationState : OfficeReferences {
    explicit ApplicationState(std::shared_ptr<OfficeInstance> office)
        : OfficeReferences(office), office(std::move(office))
    {
    }
    void letGo() override { copyRange.clear(); }

    std::shared_ptr<OfficeInstance> office;
    // The range of the last copy(), until setCutCopyMode(false) or its
    // workbook closes.
    std::shared_ptr<DocumentState> copyDocument;
    css::uno::Reference<css::table::XCellRange> copyRange;
    css::table::CellRangeAddress copyAddress;
    QString copySheet;
    int copyConnection = 0;
    // The queue set with setActivePrinter; empty until then (the office's
    // default printer).
    QString activePrinter;
    // Open workbooks, the active one (opened or selected in last) at the end.
    std::vector<std::weak_ptr<DocumentState>> documents;

    std::shared_ptr<DocumentState> activeDocument();
    void activate(const std::shared_ptr<DocumentState> &document);
    // The range of the last copy(), found again on its sheet when the
    // connection to the office was made anew since.
    css::uno::Reference<css::table::XCellRange> copiedRange();
};

// One open workbook as its objects share it.
struct DocumentState : OfficeReferences {
    explicit DocumentState(std::shared_ptr<ApplicationState> application)
        : OfficeReferences(application->office), app(std::move(application))
    {
    }
    void letGo() override
    {
        document.clear();
        numberFormats.clear();
    }

    std::shared_ptr<ApplicationState> app;
    css::uno::Reference<css::sheet::XSpreadsheetDocument> document;
    QString path;
    bool closed = false;
    // Days to add to a serial number of this document to get an OLE date.
    double dateOffset = 0;
    css::uno::Reference<css::util::XNumberFormats> numberFormats;
    QHash<sal_Int32, sal_Int16> formatTypes;
    // The connection to the office the document reference came through.
    int connection = 0;

    // Throws excel::Error when the workbook has been closed. When the
    // connection to the office was made anew, first finds the workbook again
    // among the office's documents by its file; one that is no longer open
    // there counts as closed.
    void ensureOpen();
    // The css::util::NumberFormat type of a number format key.
    sal_Int16 formatType(sal_Int32 key);
    // The workbook's sheet of that name.
    css::uno::Reference<css::sheet::XSpreadsheet> sheet(const QString &name) const;

    // Runs fn as one bounded operation on the open workbook.
    template <typename F> auto call(const QString &what, F &&fn) -> decltype(fn())
    {
        return app->office->call(what, [&] {
            ensureOpen();
            return fn();
        });
    }
    // The same for an object of the workbook that was found through
    // connection found: when the workbook has been found again through a
    // newer one, findAgain finds the object again before fn runs.
    template <typename F, typename G>
    auto call(const QString &what, int &found, G &&findAgain, F &&fn) -> decltype(fn())
    {
        return call(what, [&] {
            if (found != connection) {
                findAgain();
                found = connection;
            }
            return fn();
        });
    }
};

class CalcApplication : public Application
{
public:
    explicit CalcApplication(std::shared_ptr<OfficeInstance> office);
    // Ends an office that nobody can see; a visible one stays for the user.
    ~CalcApplication() override;

    void setVisible(bool visible) override;
    std::shared_ptr<Workbook> workbooksOpen(const QString &path) override;
    QString activePrinter() override;
    void setActivePrinter(const QString &printer) override;
    void printOutSelectedSheets() override;
    void setCutCopyMode(bool on) override;
    void quit() override;

    // For tests in this folder: the office behind the application.
    std::shared_ptr<OfficeInstance> office() const { return m_state->office; }

private:
    std::shared_ptr<ApplicationState> m_state;
    bool m_quit = false;
};

class CalcWorkbook : public Workbook
{
public:
    explicit CalcWorkbook(std::shared_ptr<DocumentState> state) : m_state(std::move(state)) {}

    std::shared_ptr<Worksheet> worksheets(const QString &name) override;
    void selectSheets(const QStringList &names) override;
    void close(bool saveChanges) override;
    void saveCopyAs(const QString &path) override;

    // For tests in this folder.
    css::uno::Reference<css::sheet::XSpreadsheetDocument> document() const
    {
        return m_state->document;
    }

private:
    std::shared_ptr<DocumentState> m_state;
};

class CalcWorksheet : public Worksheet, OfficeReferences
{
public:
    CalcWorksheet(std::shared_ptr<DocumentState> state,
                  css::uno::Reference<css::sheet::XSpreadsheet> sheet, QString name)
        : OfficeReferences(state->app->office), m_state(std::move(state)),
          m_sheet(std::move(sheet)), m_name(std::move(name)), m_connection(m_state->connection)
    {
    }
    void letGo() override { m_sheet.clear(); }

    QString name() override;
    std::shared_ptr<Range> range(const QString &address) override;
    std::shared_ptr<Range> cells(int row, int column) override;
    int usedRangeRowCount() override;
    std::shared_ptr<Range> rows(int row) override;
    bool protectContents() override;
    void protect(const QString &password) override;
    void unprotect(const QString &password) override;
    QString printArea() override;
    void addHPageBreak(int row) override;
    int shapesCount() override;
    std::shared_ptr<Shape> shapesItem(int index) override;

private:
    // Runs fn on the workbook with the sheet found through the current
    // connection.
    template <typename F> auto call(const QString &what, F &&fn) -> decltype(fn())
    {
        return m_state->call(
            what, m_connection, [this] { m_sheet = m_state->sheet(m_name); }, std::forward<F>(fn));
    }
    // A range of this sheet that find finds on it.
    std::shared_ptr<Range> rangeFoundBy(const QString &what, const QString &label,
                                        const RangeFinder &find);

    std::shared_ptr<DocumentState> m_state;
    css::uno::Reference<css::sheet::XSpreadsheet> m_sheet;
    QString m_name;
    int m_connection;
};

class CalcRange : public Range, OfficeReferences
{
public:
    // find finds the range on its sheet again after the connection to the
    // office was made anew.
    CalcRange(std::shared_ptr<DocumentState> state, QString sheetName,
              css::uno::Reference<css::sheet::XSpreadsheet> sheet,
              css::uno::Reference<css::table::XCellRange> range, RangeFinder find, QString label)
        : OfficeReferences(state->app->office), m_state(std::move(state)),
          m_sheetName(std::move(sheetName)), m_sheet(std::move(sheet)), m_range(std::move(range)),
          m_find(std::move(find)), m_label(std::move(label)), m_connection(m_state->connection)
    {
    }
    void letGo() override
    {
        m_sheet.clear();
        m_range.clear();
        m_cell.clear();
        m_cellProperties.clear();
    }

    Variant value() override;
    void setValue(const QString &text) override;
    void setFormula(const QString &formula) override;
    void setFormulaLocal(const QString &formula) override;
    void copy() override;
    void pasteSpecial(int pasteType) override;
    void clear() override;
    double rowHeight() override;
    void setRowHeight(double points) override;

private:
    // Runs fn on the workbook with the sheet and range found through the
    // current connection.
    template <typename F> auto call(const QString &what, F &&fn) -> decltype(fn())
    {
        return m_state->call(
            what, m_connection,
            [this] {
                letGo();
                m_sheet = m_state->sheet(m_sheetName);
                m_range = m_find(m_sheet);
            },
            std::forward<F>(fn));
    }
    css::table::CellRangeAddress address() const;
    void putFormula(const QString &formula, bool english);
    void putText(const QString &text, bool english);
    void pasteAll(const css::table::CellRangeAddress &target);
    void pasteFormats(const css::table::CellRangeAddress &target);
    void pasteFormatsHere(const css::table::CellRangeAddress &target);
    void pasteColumnWidths(const css::table::CellRangeAddress &target);

    std::shared_ptr<DocumentState> m_state;
    QString m_sheetName;
    css::uno::Reference<css::sheet::XSpreadsheet> m_sheet;
    css::uno::Reference<css::table::XCellRange> m_range;
    RangeFinder m_find;
    QString m_label;
    int m_connection;
    // The top-left cell, kept once it has been read.
    css::uno::Reference<css::table::XCell> m_cell;
    css::uno::Reference<css::beans::XPropertySet> m_cellProperties;
};

class CalcShape : public Shape, OfficeReferences
{
public:
    // The shape of that index (from 1) on the sheet of that name.
    CalcShape(std::shared_ptr<DocumentState> state, QString sheetName, int index,
              css::uno::Reference<css::uno::XInterface> shape)
        : OfficeReferences(state->app->office), m_state(std::move(state)),
          m_sheetName(std::move(sheetName)), m_index(index), m_shape(std::move(shape)),
          m_connection(m_state->connection)
    {
    }
    void letGo() override { m_shape.clear(); }

    QString text() override;

private:
    std::shared_ptr<DocumentState> m_state;
    QString m_sheetName;
    int m_index;
    css::uno::Reference<css::uno::XInterface> m_shape;
    int m_connection;
};

} // namespace excel::calc
