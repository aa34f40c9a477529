#pragma once

// The workbook object over an open document. Private to the Calc backend.

#include "objectstate.h"
#include <excel/automation.h>

#include <memory>

namespace excel::calc
{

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

} // namespace excel::calc
