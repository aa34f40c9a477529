#pragma once

// A1 addresses of cells and areas as Excel reads them, for the code that
// needs to know where a cell stands without asking the spreadsheet.

#include <QString>

#include <optional>

namespace excel
{

// The size of a sheet in Excel.
constexpr int MaxRows = 1048576;
constexpr int MaxColumns = 16384;

// A rectangular block of cells; rows and columns counted from 1.
struct CellArea {
    int top = 1;
    int left = 1;
    int bottom = 1;
    int right = 1;

    int rowCount() const { return bottom - top + 1; }
    int columnCount() const { return right - left + 1; }
    qint64 cellCount() const { return qint64(rowCount()) * columnCount(); }
    bool contains(int row, int column) const
    {
        return row >= top && row <= bottom && column >= left && column <= right;
    }
    bool operator==(const CellArea &) const = default;
};

// Reads an A1 address of one cell or one area: "E21", "a2:L7", "$A$1",
// "$B$3:$C$4", or whole rows "5:7". An area given corner to corner in any
// order is normalised. nullopt for anything else (a sheet name, R1C1, a
// second colon) or a cell outside Excel's sheet.
std::optional<CellArea> parseA1(const QString &address);
// "E21", "A2:L7", or "5:7" for whole rows.
QString formatA1(const CellArea &area);
// "A", "Z", "AA", ... for 1, 26, 27, ...
QString columnName(int column);

} // namespace excel
