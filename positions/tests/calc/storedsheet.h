#pragma once

// A sheet as the spreadsheet stored it in an .xlsx file: what the tests read
// back of cell formats, formulas, row heights, column widths and page breaks,
// which the automation seam does not hand out.

#include <QList>
#include <QString>

#include <map>

namespace positionstest
{

struct StoredCell {
    // The index of the cell's format record; cells formatted alike share it.
    QString style;
    // The formula without its "=", empty when the cell holds none.
    QString formula;
    // The stored value: a number as written, or the text.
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

    StoredCell cell(const QString &address) const;
    double rowHeight(int row) const;
};

// Reads the sheet of that name from the workbook file; fails the current test
// and returns an empty sheet when it cannot.
StoredSheet readStoredSheet(const QString &xlsxPath, const QString &sheetName);

} // namespace positionstest
