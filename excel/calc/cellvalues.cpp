#include "cellvalues.h"

#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/sheet/XCellRangeAddressable.hpp>
#include <com/sun/star/sheet/XCellRangeData.hpp>
#include <com/sun/star/sheet/XCellRangesQuery.hpp>
#include <com/sun/star/sheet/XSheetCellRanges.hpp>
#include <com/sun/star/sheet/XUniqueCellFormatRangesSupplier.hpp>
#include <com/sun/star/table/CellRangeAddress.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/text/XTextRange.hpp>
#include <com/sun/star/util/NumberFormat.hpp>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace excel::calc
{

namespace
{

constexpr sal_Int16 NumberTypesExcelTells =
    css::util::NumberFormat::DATE | css::util::NumberFormat::TIME |
    css::util::NumberFormat::CURRENCY | css::util::NumberFormat::LOGICAL;

Variant numberForType(double value, sal_Int16 type, double dateOffset)
{
    if (type & (css::util::NumberFormat::DATE | css::util::NumberFormat::TIME))
        return Variant::date(value + dateOffset);
    if (type & css::util::NumberFormat::CURRENCY) {
        // Beyond the 64-bit fixed-point range of the currency type the
        // amount is handed out as the number itself.
        const double tenThousandths = value * 10000.0;
        if (tenThousandths >= -0x1p63 && tenThousandths < 0x1p63)
            return Variant::currency(std::llround(tenThousandths));
        return Variant::real(value);
    }
    if (type & css::util::NumberFormat::LOGICAL)
        return Variant::boolean(value != 0.0);
    return Variant::real(value);
}

// The cells of an area, relative to its top-left cell, as the office hands
// them out: sheet addresses, clipped to the area.
class AreaCells
{
public:
    explicit AreaCells(const css::table::CellRangeAddress &area) : m_area(area) {}

    // Calls fn(row, column) for each cell of the parts inside the area,
    // row and column counted from the area's top-left cell.
    template <typename F>
    void forEach(const Sequence<css::table::CellRangeAddress> &parts, F &&fn) const
    {
        for (const css::table::CellRangeAddress &part : parts) {
            const sal_Int32 top = std::max(part.StartRow, m_area.StartRow);
            const sal_Int32 bottom = std::min(part.EndRow, m_area.EndRow);
            const sal_Int32 left = std::max(part.StartColumn, m_area.StartColumn);
            const sal_Int32 right = std::min(part.EndColumn, m_area.EndColumn);
            for (sal_Int32 row = top; row <= bottom; ++row) {
                for (sal_Int32 column = left; column <= right; ++column)
                    fn(row - m_area.StartRow, column - m_area.StartColumn);
            }
        }
    }

private:
    css::table::CellRangeAddress m_area;
};

} // namespace

int excelErrorCode(sal_Int32 officeError)
{
    switch (officeError) {
    case 521:
        return 2000; // #NULL!
    case 532:
        return 2007; // #DIV/0!
    case 502:
    case 504:
    case 519:
        return 2015; // #VALUE!
    case 524:
        return 2023; // #REF!
    case 525:
        return 2029; // #NAME?
    case 503:
    case 523:
        return 2036; // #NUM!
    case 0x7fff:
        return 2042; // #N/A
    default:
        return 2015;
    }
}

Variant numberForFormat(double value, DocumentState &document, sal_Int32 formatKey)
{
    return numberForType(value, document.formatKind(formatKey).type, document.dateOffset);
}

// The office's data array gives a number for a number and a formula's number,
// a text for a text and a formula's text, nothing for a formula's error, and
// the empty text for an empty cell. What it cannot tell - which empty texts
// are empty cells, the errors' kinds, the number formats, texts shown as
// something else - is asked of the office for the whole range at once, or
// for the few cells concerned.
CellRows readValues(DocumentState &document, const Reference<css::table::XCellRange> &range,
                    const QString &label)
{
    const css::table::CellRangeAddress area =
        Reference<css::sheet::XCellRangeAddressable>(range, UNO_QUERY_THROW)->getRangeAddress();
    const qint64 rowCount = qint64(area.EndRow) - area.StartRow + 1;
    const qint64 columnCount = qint64(area.EndColumn) - area.StartColumn + 1;
    if (rowCount * columnCount > MaxValuesCells) {
        throw Error(QStringLiteral("The value of %1 could not be read: it has %2 cells, more than "
                                   "the %3 read at once.")
                        .arg(label)
                        .arg(rowCount * columnCount)
                        .arg(MaxValuesCells));
    }
    const Sequence<Sequence<Any>> data =
        Reference<css::sheet::XCellRangeData>(range, UNO_QUERY_THROW)->getDataArray();

    CellRows values(rowCount, std::vector<Variant>(columnCount));
    std::vector<std::pair<sal_Int32, sal_Int32>> errors;
    bool emptyTexts = false;
    for (sal_Int32 row = 0; row < data.getLength() && row < rowCount; ++row) {
        const Sequence<Any> &cells = data[row];
        for (sal_Int32 column = 0; column < cells.getLength() && column < columnCount; ++column) {
            const Any &cell = cells[column];
            Variant &value = values[row][column];
            double number = 0;
            OUString text;
            if (!cell.hasValue()) {
                errors.emplace_back(row, column);
            } else if (cell >>= number) {
                value = Variant::real(number);
            } else if (cell >>= text) {
                value = Variant::text(toQString(text));
                emptyTexts = emptyTexts || text.isEmpty();
            }
        }
    }

    const AreaCells cells(area);
    Reference<css::sheet::XCellRangesQuery> query(range, UNO_QUERY_THROW);
    if (emptyTexts) {
        cells.forEach(query->queryEmptyCells()->getRangeAddresses(),
                      [&](sal_Int32 row, sal_Int32 column) { values[row][column] = Variant(); });
    }
    for (const auto &[row, column] : errors) {
        values[row][column] =
            Variant::error(excelErrorCode(range->getCellByPosition(column, row)->getError()));
    }
    const bool formatsMatter = std::any_of(values.begin(), values.end(), [](const auto &row) {
        return std::any_of(row.begin(), row.end(), [](const Variant &value) {
            return value.type() == Variant::Type::Double || value.type() == Variant::Type::Text;
        });
    });
    if (!formatsMatter)
        return values;

    // Each part holds the cells of one set of attributes, the number format
    // among them.
    const Reference<css::container::XIndexAccess> parts =
        Reference<css::sheet::XUniqueCellFormatRangesSupplier>(range, UNO_QUERY_THROW)
            ->getUniqueCellFormatRanges();
    const sal_Int32 partCount = parts->getCount();
    for (sal_Int32 i = 0; i < partCount; ++i) {
        const Reference<css::sheet::XSheetCellRanges> part(parts->getByIndex(i), UNO_QUERY_THROW);
        sal_Int32 key = 0;
        Reference<css::beans::XPropertySet>(part, UNO_QUERY_THROW)
            ->getPropertyValue(OUString("NumberFormat")) >>= key;
        const NumberFormatKind kind = document.formatKind(key);
        if (!(kind.type & NumberTypesExcelTells) && !kind.altersText)
            continue;
        cells.forEach(part->getRangeAddresses(), [&](sal_Int32 row, sal_Int32 column) {
            Variant &value = values[row][column];
            if (value.type() == Variant::Type::Double) {
                value = numberForType(value.realValue(), kind.type, document.dateOffset);
            } else if (value.type() == Variant::Type::Text && kind.altersText) {
                // The text as the cell shows it, as a single cell's read takes it.
                value = Variant::text(
                    toQString(Reference<css::text::XTextRange>(
                                  range->getCellByPosition(column, row), UNO_QUERY_THROW)
                                  ->getString()));
            }
        });
    }
    return values;
}

} // namespace excel::calc
