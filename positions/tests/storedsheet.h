#pragma once

// A sheet as a spreadsheet backend holds it: what the position-block tests
// read back of cell formats, formulas, values, row heights, column widths and
// page breaks, which the automation seam does not hand out. Calc's is read
// from a copy of the workbook it stores (calc/xlsxsheet.h), the in-memory
// double's from its state.

#include <QList>
#include <QString>

#include <map>

namespace positionstest
{

struct StoredCell {
    // The cell's format: cells formatted alike share it.
    QString style;
    // The formula without its "=", empty when the cell holds none.
    QString formula;
    // The value: a number as written, or the text.
    QString value;

    bool operator==(const StoredCell &) const = default;
};

struct StoredSheet {
    // By address ("A5"); a cell missing here is empty and unformatted.
    std::map<QString, StoredCell> cells;
    // Rows and columns counted from 1; those not listed have the default.
    std::map<int, double> rowHeights;
    std::map<int, double> columnWidths;
    double defaultRowHeight = 0;
    // The rows above which a manual page break stands.
    QList<int> manualBreaks;

    StoredCell cell(const QString &address) const
    {
        const auto it = cells.find(address);
        return it != cells.end() ? it->second : StoredCell();
    }

    double rowHeight(int row) const
    {
        const auto it = rowHeights.find(row);
        return it != rowHeights.end() ? it->second : defaultRowHeight;
    }
};

} // namespace positionstest
