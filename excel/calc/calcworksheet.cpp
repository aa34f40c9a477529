/*
 * Worksheet operations over one sheet of an open document: handing out range, cell and row
 * objects, reading values, counting used rows, protection, print areas, page breaks and shapes.
 * Every office access goes through the private call wrapper, which can refresh m_sheet by name
 * through m_state->sheet. Range objects are made from a RangeFinder lambda that CalcRange keeps
 * and reruns on a fresh sheet, so each finder here captures only plain values such as an address
 * or a row number, not office references.
 */
#include "calcworksheet.h"

#include "calcrange.h"
#include "calcshape.h"
#include "cellvalues.h"
#include <excel/cellarea.h>

#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/lang/DisposedException.hpp>
#include <com/sun/star/lang/IllegalArgumentException.hpp>
#include <com/sun/star/lang/IndexOutOfBoundsException.hpp>
#include <com/sun/star/sheet/XCellRangeAddressable.hpp>
#include <com/sun/star/sheet/XPrintAreas.hpp>
#include <com/sun/star/sheet/XSheetCellCursor.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XUsedAreaCursor.hpp>
#include <com/sun/star/table/CellRangeAddress.hpp>
#include <com/sun/star/table/XCellRange.hpp>
#include <com/sun/star/table/XColumnRowRange.hpp>
#include <com/sun/star/table/XTableRows.hpp>
#include <com/sun/star/uno/RuntimeException.hpp>
#include <com/sun/star/uno/XInterface.hpp>
#include <com/sun/star/util/XProtectable.hpp>

namespace excel::calc
{

namespace
{

// The sheet's range at an A1 address; throws excel::Error for an address
// the office cannot read.
Reference<css::table::XCellRange> rangeByName(const Reference<css::sheet::XSpreadsheet> &sheet,
                                              const QString &address)
{
    Reference<css::table::XCellRange> range;
    // DisposedException derives from RuntimeException but reports a dead object, not a bad
    // address, so it is passed on; any other RuntimeException ends in the invalid-address Error
    // below.
    try {
        range = sheet->getCellRangeByName(toOUString(address));
    } catch (const css::lang::DisposedException &) {
        throw;
    } catch (const css::uno::RuntimeException &) {
        // The office's answer to an address it cannot read.
    }
    if (!range.is())
        throw Error(QStringLiteral("'%1' is not a valid cell address.").arg(address));
    return range;
}

QString absoluteAddress(const css::table::CellRangeAddress &a)
{
    // Indexes are 0-based, so 1 is added to each. A single cell gives one $column$row part and a
    // larger area gives a start:end pair; for example, 0-based rows 4 to 9 appear as 5 and 10.
    QString text = QStringLiteral("$%1$%2").arg(columnName(a.StartColumn + 1)).arg(a.StartRow + 1);
    if (a.EndColumn != a.StartColumn || a.EndRow != a.StartRow)
        text += QStringLiteral(":$%1$%2").arg(columnName(a.EndColumn + 1)).arg(a.EndRow + 1);
    return text;
}

} // namespace

QString CalcWorksheet::name()
{
    // The name is read from the office through sheetName rather than returned from m_name.
    return call(QStringLiteral("The sheet's name could not be read"),
                [&] { return sheetName(m_sheet); });
}

std::shared_ptr<Range> CalcWorksheet::rangeFoundBy(const QString &what, const QString &label,
                                                   const RangeFinder &find)
{
    // The finder runs once now, inside call, to get the first range; the same finder goes to
    // CalcRange, which reruns it when it needs the range again.
    Reference<css::table::XCellRange> range;
    call(what, [&] { range = find(m_sheet); });
    return std::make_shared<CalcRange>(m_state, m_name, m_sheet, range, find, label);
}

std::shared_ptr<Range> CalcWorksheet::range(const QString &address)
{
    // The label has the form sheet!address, and address is captured by copy because the finder
    // outlives this call.
    return rangeFoundBy(QStringLiteral("The range %1 could not be found").arg(address),
                        m_name + QLatin1Char('!') + address,
                        [address](const Reference<css::sheet::XSpreadsheet> &sheet) {
                            return rangeByName(sheet, address);
                        });
}

CellRows CalcWorksheet::values(const QString &area)
{
    const QString label = m_name + QLatin1Char('!') + area;
    // readValues refuses areas of more than MaxValuesCells cells and uses the label in its
    // messages.
    return call(QStringLiteral("The value of %1 could not be read").arg(label),
                [&] { return readValues(*m_state, rangeByName(m_sheet, area), label); });
}

std::shared_ptr<Range> CalcWorksheet::cells(int row, int column)
{
    // The label is the sheet name, '!', columnName(column) and then the row number, with nothing
    // between the last two.
    const QString label = QStringLiteral("%1!%2%3").arg(m_name, columnName(column)).arg(row);
    return rangeFoundBy(
        QStringLiteral("The cell %1 could not be found").arg(label), label,
        [row, column](const Reference<css::sheet::XSpreadsheet> &sheet) {
            try {
                // Positions below 1 raise the same IndexOutOfBoundsException that the office
                // raises past the sheet's end, so both cases end in one Error.
                if (row < 1 || column < 1)
                    throw css::lang::IndexOutOfBoundsException();
                // The API takes the column before the row and counts from 0, so row 1, column 1 is
                // position (0, 0).
                return sheet->getCellRangeByPosition(column - 1, row - 1, column - 1, row - 1);
            } catch (const css::lang::IndexOutOfBoundsException &) {
                throw Error(
                    QStringLiteral("There is no cell in row %1, column %2.").arg(row).arg(column));
            }
        });
}

int CalcWorksheet::usedRangeRowCount()
{
    return call(QStringLiteral("The used range of sheet '%1' could not be read").arg(m_name), [&] {
        Reference<css::sheet::XSheetCellCursor> cursor = m_sheet->createCursor();
        Reference<css::sheet::XUsedAreaCursor> used(cursor, UNO_QUERY_THROW);
        Reference<css::sheet::XCellRangeAddressable> where(cursor, UNO_QUERY_THROW);
        // Each goto call with false collapses the cursor onto one cell, first the start and then
        // the end of the used area. The count therefore runs from the first used row, not from row
        // 1: used rows 3 to 7 give 5.
        used->gotoStartOfUsedArea(false);
        const sal_Int32 first = where->getRangeAddress().StartRow;
        used->gotoEndOfUsedArea(false);
        const sal_Int32 last = where->getRangeAddress().EndRow;
        return int(last - first + 1);
    });
}

std::shared_ptr<Range> CalcWorksheet::rows(int row)
{
    // %2 appears twice, so row 5 gives the label sheet!5:5.
    const QString label = QStringLiteral("%1!%2:%2").arg(m_name).arg(row);
    return rangeFoundBy(
        QStringLiteral("The row %1 could not be found").arg(label), label,
        [row](const Reference<css::sheet::XSpreadsheet> &sheet) {
            Reference<css::table::XTableRows> rows =
                Reference<css::table::XColumnRowRange>(sheet, UNO_QUERY_THROW)->getRows();
            // The row is checked against the sheet's row count, so an out-of-range row gives a
            // readable Error instead of the exception getByIndex would raise.
            if (row < 1 || row > rows->getCount())
                throw Error(QStringLiteral("There is no row %1.").arg(row));
            return Reference<css::table::XCellRange>(rows->getByIndex(row - 1), UNO_QUERY_THROW);
        });
}

bool CalcWorksheet::protectContents()
{
    return call(QStringLiteral("The protection of sheet '%1' could not be read").arg(m_name), [&] {
        return bool(Reference<css::util::XProtectable>(m_sheet, UNO_QUERY_THROW)->isProtected());
    });
}

void CalcWorksheet::protect(const QString &password)
{
    call(QStringLiteral("The sheet '%1' could not be protected").arg(m_name), [&] {
        Reference<css::util::XProtectable> protectable(m_sheet, UNO_QUERY_THROW);
        // An already protected sheet is left alone and keeps its current password.
        if (!protectable->isProtected())
            protectable->protect(toOUString(password));
    });
}

void CalcWorksheet::unprotect(const QString &password)
{
    call(QStringLiteral("The protection of sheet '%1' could not be removed").arg(m_name), [&] {
        Reference<css::util::XProtectable> protectable(m_sheet, UNO_QUERY_THROW);
        // Calc reports a wrong password by throwing IllegalArgumentException.
        try {
            protectable->unprotect(toOUString(password));
        } catch (const css::lang::IllegalArgumentException &) {
            throw Error(QStringLiteral("The password for sheet '%1' is not correct.").arg(m_name));
        }
        // Protection that is still set after unprotect returns is also treated as a wrong
        // password.
        if (protectable->isProtected())
            throw Error(QStringLiteral("The password for sheet '%1' is not correct.").arg(m_name));
    });
}

QString CalcWorksheet::printArea()
{
    return call(QStringLiteral("The print area of sheet '%1' could not be read").arg(m_name), [&] {
        QStringList areas;
        // Each print area becomes an absolute address, and the areas are joined by commas; a sheet
        // without print areas gives an empty string.
        for (const css::table::CellRangeAddress &area :
             Reference<css::sheet::XPrintAreas>(m_sheet, UNO_QUERY_THROW)->getPrintAreas())
            areas << absoluteAddress(area);
        return areas.join(QLatin1Char(','));
    });
}

void CalcWorksheet::addHPageBreak(int row)
{
    call(QStringLiteral("The page break above row %1 could not be added").arg(row), [&] {
        Reference<css::table::XTableRows> rows =
            Reference<css::table::XColumnRowRange>(m_sheet, UNO_QUERY_THROW)->getRows();
        if (row < 1 || row > rows->getCount())
            throw Error(QStringLiteral("There is no row %1.").arg(row));
        // Setting IsStartOfNewPage on row index row - 1 makes a page start at that row, which
        // places the break above it.
        Reference<css::beans::XPropertySet>(rows->getByIndex(row - 1), UNO_QUERY_THROW)
            ->setPropertyValue(OUString("IsStartOfNewPage"), Any(true));
    });
}

int CalcWorksheet::shapesCount()
{
    return call(QStringLiteral("The shapes of sheet '%1' could not be counted").arg(m_name), [&] {
        Reference<css::container::XIndexAccess> page = shapesOf(m_sheet);
        return int(page->getCount());
    });
}

std::shared_ptr<Shape> CalcWorksheet::shapesItem(int index)
{
    Reference<css::uno::XInterface> shape;
    call(QStringLiteral("Shape %1 of sheet '%2' could not be found").arg(index).arg(m_name), [&] {
        Reference<css::container::XIndexAccess> page = shapesOf(m_sheet);
        // The index is 1-based; when it is out of range, the Error also says how many shapes the
        // sheet has.
        if (index < 1 || index > page->getCount()) {
            throw Error(QStringLiteral("Sheet '%1' has no shape number %2; it has %3.")
                            .arg(m_name)
                            .arg(index)
                            .arg(page->getCount()));
        }
        shape.set(page->getByIndex(index - 1), UNO_QUERY_THROW);
    });
    // The shape keeps the sheet name and index, by which text() looks it up again.
    return std::make_shared<CalcShape>(m_state, m_name, index, shape);
}

} // namespace excel::calc
