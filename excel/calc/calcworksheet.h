#pragma once

// The worksheet object over a sheet of an open document. Private to the
// Calc backend.

#include "objectstate.h"
#include <excel/automation.h>

#include <memory>

namespace excel::calc
{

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
    CellRows values(const QString &area) override;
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

} // namespace excel::calc
