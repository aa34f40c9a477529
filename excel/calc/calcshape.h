#pragma once

// The shape object over a drawing object of a sheet. Private to the Calc
// backend.

#include "objectstate.h"
#include <excel/automation.h>

#include <memory>

namespace excel::calc
{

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
