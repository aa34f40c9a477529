/*
 * Parses and formats Excel A1 addresses. parseA1 tries a whole-rows pattern first, then a
 * cell-or-area pattern; it converts letters through columnNumber, checks the rows and orders the
 * corners. formatA1 and columnName turn an area back into text and print any area spanning every
 * column as rows.
 */
#include "cellarea.h"

#include <QRegularExpression>

#include <algorithm>

namespace excel
{

namespace
{

// The column of letters, 0 for one beyond the sheet.
int columnNumber(const QString &letters)
{
    int column = 0;
    for (QChar c : letters) {
        // Letters count in base 26 with digits 1 to 26: "XFD" is 24·676 + 6·26 + 4 = 16384, the
        // last column.
        column = column * 26 + (c.toUpper().unicode() - u'A' + 1);
        // The pattern allows three letters, so "XFE" reaches 16385 and returns 0, which parseA1
        // refuses.
        if (column > MaxColumns)
            return 0;
    }
    return column;
}

} // namespace

std::optional<CellArea> parseA1(const QString &address)
{
    static const QRegularExpression cellArea(QStringLiteral(
        "^\\$?([A-Za-z]{1,3})\\$?([0-9]{1,7})(?::\\$?([A-Za-z]{1,3})\\$?([0-9]{1,7}))?$"));
    static const QRegularExpression rowArea(QStringLiteral("^\\$?([0-9]{1,7}):\\$?([0-9]{1,7})$"));
    // Seven digits fit in an int, so toInt cannot overflow; row 0 and anything past MaxRows are
    // refused.
    const auto validRow = [](int row) { return row >= 1 && row <= MaxRows; };

    if (const QRegularExpressionMatch m = rowArea.match(address); m.hasMatch()) {
        const int first = m.captured(1).toInt();
        const int last = m.captured(2).toInt();
        if (!validRow(first) || !validRow(last))
            return std::nullopt;
        // A row area covers every column of those rows.
        return CellArea{std::min(first, last), 1, std::max(first, last), MaxColumns};
    }
    const QRegularExpressionMatch m = cellArea.match(address);
    if (!m.hasMatch())
        return std::nullopt;
    const int row1 = m.captured(2).toInt();
    const int column1 = columnNumber(m.captured(1));
    const bool isArea = m.hasCaptured(3);
    const int row2 = isArea ? m.captured(4).toInt() : row1;
    const int column2 = isArea ? columnNumber(m.captured(3)) : column1;
    if (!validRow(row1) || !validRow(row2) || column1 < 1 || column2 < 1)
        return std::nullopt;
    return CellArea{std::min(row1, row2), std::min(column1, column2), std::max(row1, row2),
                    std::max(column1, column2)};
}

QString columnName(int column)
{
    QString name;
    // Subtracting 1 before each step makes the digits run from 1 to 26: 28 gives 'B', then (28 −
    // 1) / 26 = 1 gives 'A', so "AB". Zero or a negative number gives empty text.
    for (; column > 0; column = (column - 1) / 26)
        name.prepend(QChar(u'A' + (column - 1) % 26));
    return name;
}

QString formatA1(const CellArea &area)
{
    // Any area spanning columns 1 to MaxColumns prints as rows, so "A1:XFD1" comes back as "1:1".
    if (area.left == 1 && area.right == MaxColumns)
        return QStringLiteral("%1:%2").arg(area.top).arg(area.bottom);
    const QString topLeft = columnName(area.left) + QString::number(area.top);
    if (area.top == area.bottom && area.left == area.right)
        return topLeft;
    return topLeft + u':' + columnName(area.right) + QString::number(area.bottom);
}

} // namespace excel
