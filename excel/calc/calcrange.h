#pragma once

// The range object over cells of a sheet. Private to the Calc backend.

#include "objectstate.h"
#include <excel/automation.h>

#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/table/XCell.hpp>

#include <memory>

namespace excel::calc
{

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
    // The top-left cell's number as Excel hands it out for the cell's number
    // format, and its text.
    Variant numberValue(double value);
    Variant textValue();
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

} // namespace excel::calc
