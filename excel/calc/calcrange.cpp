/*
 * Implements the Range operations over Calc's UNO interfaces. Each public method wraps its work in
 * call(), which makes sure the workbook is open and, after the connection to the office was made
 * anew, finds the sheet and range again through m_find before the lambda runs. Reads use the
 * top-left cell, kept in m_cell and m_cellProperties. Writes first check the sheet's protection,
 * so a locked cell fails instead of being ignored. copy() only records the source in the shared
 * ApplicationState; pasteSpecial() later reads that record and picks a sheet copy, a dispatched
 * paste of formats, or a copy of column widths.
 */
#include "calcrange.h"

#include "cellvalues.h"

#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/frame/DispatchHelper.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XDispatchHelper.hpp>
#include <com/sun/star/frame/XDispatchProvider.hpp>
#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/lang/IndexOutOfBoundsException.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/sheet/AddressConvention.hpp>
#include <com/sun/star/sheet/CellFlags.hpp>
#include <com/sun/star/sheet/FormulaResult.hpp>
#include <com/sun/star/sheet/FormulaToken.hpp>
#include <com/sun/star/sheet/XCellFormatRangesSupplier.hpp>
#include <com/sun/star/sheet/XCellRangeAddressable.hpp>
#include <com/sun/star/sheet/XCellRangeMovement.hpp>
#include <com/sun/star/sheet/XFormulaParser.hpp>
#include <com/sun/star/sheet/XFormulaTokens.hpp>
#include <com/sun/star/sheet/XSheetOperation.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/table/CellAddress.hpp>
#include <com/sun/star/table/CellRangeAddress.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/table/XCellRange.hpp>
#include <com/sun/star/table/XColumnRowRange.hpp>
#include <com/sun/star/table/XTableColumns.hpp>
#include <com/sun/star/table/XTableRows.hpp>
#include <com/sun/star/text/XTextRange.hpp>
#include <com/sun/star/util/CellProtection.hpp>
#include <com/sun/star/util/XProtectable.hpp>
#include <com/sun/star/view/XSelectionSupplier.hpp>

#include <QRegularExpression>

#include <cmath>

namespace excel::calc
{

namespace
{

// Points from 1/100 mm, to the nearest twip (1/20 point): the unit the
// office keeps row heights in.
double pointsFromMm100(sal_Int32 mm100)
{
    // Example: 1000 (1/100 mm) gives 1000 * 72 / 2540 = 28.3465 points; times 20 is 566.93,
    // rounded to 567, divided by 20 is 28.35.
    return std::round(mm100 * 72.0 / 2540.0 * 20.0) / 20.0;
}

sal_Int32 mm100FromPoints(double points)
{
    // The inverse, rounded to whole 1/100 mm: 15 points gives 15 * 2540 / 72 = 529.17, so 529.
    // Read back, 529 gives 14.995 points, which rounds to 300 twips, or 15.0 points.
    return static_cast<sal_Int32>(std::lround(points * 2540.0 / 72.0));
}

// The frame of the document's current controller; a document with no controller has no window to
// dispatch to, so this throws.
Reference<css::frame::XFrame> frameOf(const Reference<css::sheet::XSpreadsheetDocument> &document)
{
    Reference<css::frame::XModel> model(document, UNO_QUERY_THROW);
    Reference<css::frame::XController> controller = model->getCurrentController();
    if (!controller.is())
        throw Error(QStringLiteral("The workbook has no window."));
    return controller->getFrame();
}

// Accepts "12", "-3.", ".5", "1e5" and "+2.5E-3"; rejects "1,5", " 12", "1e" and the empty string,
// which putText then writes as text.
bool isPlainNumber(const QString &text)
{
    static const QRegularExpression number(
        QStringLiteral(R"(^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$)"));
    return number.match(text).hasMatch();
}

// Fails like Excel does when a change would touch a locked cell of a
// protected sheet (the office would ignore the change silently).
void ensureEditable(const Reference<css::sheet::XSpreadsheet> &sheet,
                    const Reference<css::table::XCellRange> &range)
{
    // Only a protected sheet can refuse a change.
    if (!Reference<css::util::XProtectable>(sheet, UNO_QUERY_THROW)->isProtected())
        return;
    // The format ranges split the range into parts of uniform formatting, so one CellProtection
    // read per part covers every cell.
    Reference<css::container::XIndexAccess> parts =
        Reference<css::sheet::XCellFormatRangesSupplier>(range, UNO_QUERY_THROW)
            ->getCellFormatRanges();
    for (sal_Int32 i = 0; i < parts->getCount(); ++i) {
        Reference<css::beans::XPropertySet> part(parts->getByIndex(i), UNO_QUERY_THROW);
        css::util::CellProtection protection;
        part->getPropertyValue(OUString("CellProtection")) >>= protection;
        // One locked part is enough to fail. Callers run this before writing anything, so nothing
        // has changed yet.
        if (protection.IsLocked) {
            throw Error(QStringLiteral("The cells you are trying to change are on the protected "
                                       "sheet '%1'.")
                            .arg(sheetName(sheet)));
        }
    }
}

} // namespace

// Reads m_range, so it is only current inside call(), after the range was found again.
css::table::CellRangeAddress CalcRange::address() const
{
    return Reference<css::sheet::XCellRangeAddressable>(m_range, UNO_QUERY_THROW)
        ->getRangeAddress();
}

Variant CalcRange::value()
{
    return call(QStringLiteral("The value of %1 could not be read").arg(m_label), [&] {
        // The cell is read once and then kept. The finding again in call() runs letGo(), which
        // clears it, so it is fetched anew after a new connection.
        if (!m_cell.is()) {
            m_cell = m_range->getCellByPosition(0, 0);
            m_cellProperties.set(m_cell, UNO_QUERY_THROW);
        }
        switch (m_cell->getType()) {
        case css::table::CellContentType_EMPTY:
            return Variant();
        case css::table::CellContentType_TEXT:
            return textValue();
        case css::table::CellContentType_VALUE:
            return numberValue(m_cell->getValue());
        case css::table::CellContentType_FORMULA: {
            // A formula with an error gives an error value, whatever its result type.
            if (const sal_Int32 error = m_cell->getError())
                return Variant::error(excelErrorCode(error));
            // Stays VALUE when the property cannot be read, so such a result is read as a number.
            sal_Int32 result = css::sheet::FormulaResult::VALUE;
            m_cellProperties->getPropertyValue(OUString("FormulaResultType2")) >>= result;
            if (result == css::sheet::FormulaResult::STRING)
                return textValue();
            return numberValue(m_cell->getValue());
        }
        default:
            return Variant();
        }
    });
}

Variant CalcRange::numberValue(double value)
{
    // The key stays 0 when the property cannot be read. numberForFormat gets the value, the
    // document's state and the key.
    sal_Int32 key = 0;
    m_cellProperties->getPropertyValue(OUString("NumberFormat")) >>= key;
    return numberForFormat(value, *m_state, key);
}

Variant CalcRange::textValue()
{
    return Variant::text(
        toQString(Reference<css::text::XTextRange>(m_cell, UNO_QUERY_THROW)->getString()));
}

void CalcRange::setValue(const QString &text)
{
    // Goes through putText with English grammar, so a value starting with "=" becomes a formula,
    // as in setFormula.
    call(QStringLiteral("%1 could not be changed").arg(m_label), [&] { putText(text, true); });
}

void CalcRange::setFormula(const QString &formula)
{
    call(QStringLiteral("The formula of %1 could not be set").arg(m_label),
         [&] { putText(formula, true); });
}

void CalcRange::setFormulaLocal(const QString &formula)
{
    // Differs from setFormula only in parsing with the office's own function names and separators.
    call(QStringLiteral("The formula of %1 could not be set").arg(m_label),
         [&] { putText(formula, false); });
}

// Puts text as typed into every cell of the range: a number, a formula (in
// Excel's A1 grammar, English or the office's function names) or text.
void CalcRange::putText(const QString &text, bool english)
{
    // Checked before the "=" branch, so formulas also fail on locked cells, and before any cell is
    // written.
    ensureEditable(m_sheet, m_range);
    if (text.startsWith(QLatin1Char('='))) {
        putFormula(text, english);
        return;
    }
    const bool number = isPlainNumber(text);
    const double value = text.toDouble();
    const css::table::CellRangeAddress a = address();
    // Positions are relative to the range. For B2:C3, EndRow - StartRow is 1, so rows 0 and 1 and
    // columns 0 and 1 are visited: four cells.
    for (sal_Int32 row = 0; row <= a.EndRow - a.StartRow; ++row) {
        for (sal_Int32 column = 0; column <= a.EndColumn - a.StartColumn; ++column) {
            Reference<css::table::XCell> cell = m_range->getCellByPosition(column, row);
            if (number)
                cell->setValue(value);
            else
                Reference<css::text::XTextRange>(cell, UNO_QUERY_THROW)
                    ->setString(toOUString(text));
        }
    }
}

// Parses the formula once, with the range's top-left cell as the reference
// position, and gives every cell of the range the same tokens: relative
// references move with each cell as in Excel. English formulas are parsed in
// the grammar of Excel's own files (A1 references, English names, ","
// between arguments); local ones with the office's own function names and
// separators, with A1 references.
void CalcRange::putFormula(const QString &formula, bool english)
{
    // A parser is created from the document for each call, then configured through its properties.
    Reference<css::sheet::XFormulaParser> parser(
        Reference<css::lang::XMultiServiceFactory>(m_state->document, UNO_QUERY_THROW)
            ->createInstance(OUString("com.sun.star.sheet.FormulaParser")),
        UNO_QUERY_THROW);
    Reference<css::beans::XPropertySet> options(parser, UNO_QUERY_THROW);
    options->setPropertyValue(OUString("FormulaConvention"),
                              Any(english ? css::sheet::AddressConvention::XL_OOX
                                          : css::sheet::AddressConvention::XL_A1));
    options->setPropertyValue(OUString("CompileEnglish"), Any(english));
    const css::table::CellRangeAddress a = address();
    // References are parsed relative to the top-left cell. "=A1" parsed at B2 means one row up and
    // one column left, so set on C3 it refers to B2.
    const Sequence<css::sheet::FormulaToken> tokens = parser->parseFormula(
        toOUString(formula), css::table::CellAddress(a.Sheet, a.StartColumn, a.StartRow));
    for (sal_Int32 row = 0; row <= a.EndRow - a.StartRow; ++row) {
        for (sal_Int32 column = 0; column <= a.EndColumn - a.StartColumn; ++column) {
            Reference<css::sheet::XFormulaTokens>(m_range->getCellByPosition(column, row),
                                                  UNO_QUERY_THROW)
                ->setTokens(tokens);
        }
    }
}

void CalcRange::copy()
{
    css::table::CellRangeAddress source;
    // Only the address is read inside call(); by then m_range and m_connection are current, and
    // they are recorded with it below. This replaces any earlier copy and puts nothing on the
    // clipboard.
    call(QStringLiteral("%1 could not be copied").arg(m_label), [&] { source = address(); });
    m_state->app->copyDocument = m_state;
    m_state->app->copyRange = m_range;
    m_state->app->copyAddress = source;
    m_state->app->copySheet = m_sheetName;
    m_state->app->copyConnection = m_connection;
}

void CalcRange::pasteSpecial(int pasteType)
{
    ApplicationState &app = *m_state->app;
    // Checked before call(), so these fail without reaching the office.
    if (!app.copyDocument || app.copyDocument->closed)
        throw Error(QStringLiteral("There is nothing copied to paste into %1.").arg(m_label));
    if (pasteType != xlPasteAll && pasteType != xlPasteFormats && pasteType != xlPasteColumnWidths)
        throw Error(QStringLiteral("Paste type %1 is not supported.").arg(pasteType));
    call(QStringLiteral("Pasting into %1 failed").arg(m_label), [&] {
        const css::table::CellRangeAddress source = app.copyAddress;
        css::table::CellRangeAddress target = address();
        // The target takes the source's size, whatever this range's size. Copied A1:B3 (2 columns,
        // 3 rows) and pasted at D5 gives D5:E7.
        target.EndColumn = target.StartColumn + (source.EndColumn - source.StartColumn);
        target.EndRow = target.StartRow + (source.EndRow - source.StartRow);
        Reference<css::table::XCellRange> targetRange;
        // A target past the sheet's last row or column makes getCellRangeByPosition throw; that
        // becomes a readable Error.
        try {
            targetRange = m_sheet->getCellRangeByPosition(target.StartColumn, target.StartRow,
                                                          target.EndColumn, target.EndRow);
        } catch (const css::lang::IndexOutOfBoundsException &) {
            throw Error(QStringLiteral("The copied cells do not fit at %1.").arg(m_label));
        }
        switch (pasteType) {
        case xlPasteAll:
            ensureEditable(m_sheet, targetRange);
            pasteAll(target);
            break;
        case xlPasteFormats:
            ensureEditable(m_sheet, targetRange);
            pasteFormats(target);
            break;
        // No locked-cell check is made for column widths.
        case xlPasteColumnWidths:
            pasteColumnWidths(target);
            break;
        }
    });
}

void CalcRange::pasteAll(const css::table::CellRangeAddress &target)
{
    ApplicationState &app = *m_state->app;
    // copyRange moves cells within this document, and copyAddress carries the source's sheet
    // index, so only a source from the same workbook can be taken.
    if (app.copyDocument != m_state) {
        throw Error(QStringLiteral("Cells can only be pasted within the workbook they were copied "
                                   "from."));
    }
    Reference<css::sheet::XCellRangeMovement>(m_sheet, UNO_QUERY_THROW)
        ->copyRange(css::table::CellAddress(target.Sheet, target.StartColumn, target.StartRow),
                    app.copyAddress);
}

void CalcRange::pasteFormats(const css::table::CellRangeAddress &target)
{
    // Runs pasteFormatsHere through onWindowThread, because it works on the workbooks' windows.
    onWindowThread(*m_state->app->office, [&] { pasteFormatsHere(target); });
}

void CalcRange::pasteFormatsHere(const css::table::CellRangeAddress &target)
{
    ApplicationState &app = *m_state->app;
    // copiedRange() finds the source range again when the connection was made anew since the copy.
    const Reference<css::table::XCellRange> copied = app.copiedRange();
    Reference<css::frame::XDispatchHelper> dispatcher =
        css::frame::DispatchHelper::create(app.office->context());
    // Selects the copied range in the source window and dispatches the office's Copy, which goes
    // through the office's clipboard. Both windows must exist, or frameOf throws.
    Reference<css::frame::XFrame> sourceFrame = frameOf(app.copyDocument->document);
    Reference<css::view::XSelectionSupplier>(sourceFrame->getController(), UNO_QUERY_THROW)
        ->select(Any(copied));
    dispatcher->executeDispatch(
        Reference<css::frame::XDispatchProvider>(sourceFrame, UNO_QUERY_THROW),
        OUString(".uno:Copy"), OUString(), 0, Sequence<css::beans::PropertyValue>());
    Reference<css::frame::XFrame> targetFrame = frameOf(m_state->document);
    // Only the top-left cell is selected; the paste takes the size of what is on the clipboard
    // from there.
    Reference<css::table::XCellRange> topLeft = m_sheet->getCellRangeByPosition(
        target.StartColumn, target.StartRow, target.StartColumn, target.StartRow);
    Reference<css::view::XSelectionSupplier>(targetFrame->getController(), UNO_QUERY_THROW)
        ->select(Any(topLeft));
    // Paste Special is dispatched with fixed arguments: not skipping empty cells, not transposing,
    // not linking.
    dispatcher->executeDispatch(
        Reference<css::frame::XDispatchProvider>(targetFrame, UNO_QUERY_THROW),
        OUString(".uno:InsertContents"), OUString(), 0,
        properties({
            property("Flags", Any(OUString("T"))),
            property("FormulaCommand", Any(sal_Int16(0))),
            property("SkipEmptyCells", Any(false)),
            property("Transpose", Any(false)),
            property("AsLink", Any(false)),
            property("MoveMode", Any(sal_Int16(4))),
        }));
}

void CalcRange::pasteColumnWidths(const css::table::CellRangeAddress &target)
{
    ApplicationState &app = *m_state->app;
    // One entry per copied column. Widths stay in 1/100 mm. Copied B:D pasted at F sets F, G and
    // H. pasteSpecial already checked that the target columns exist.
    Reference<css::table::XTableColumns> sourceColumns =
        Reference<css::table::XColumnRowRange>(app.copiedRange(), UNO_QUERY_THROW)->getColumns();
    Reference<css::table::XTableColumns> targetColumns =
        Reference<css::table::XColumnRowRange>(m_sheet, UNO_QUERY_THROW)->getColumns();
    for (sal_Int32 i = 0; i < sourceColumns->getCount(); ++i) {
        sal_Int32 width = 0;
        Reference<css::beans::XPropertySet>(sourceColumns->getByIndex(i), UNO_QUERY_THROW)
            ->getPropertyValue(OUString("Width")) >>= width;
        Reference<css::beans::XPropertySet>(targetColumns->getByIndex(target.StartColumn + i),
                                            UNO_QUERY_THROW)
            ->setPropertyValue(OUString("Width"), Any(width));
    }
}

void CalcRange::clear()
{
    // ensureEditable runs first, so a locked cell leaves the whole range untouched.
    call(QStringLiteral("%1 could not be cleared").arg(m_label), [&] {
        ensureEditable(m_sheet, m_range);
        using namespace css::sheet::CellFlags;
        // These flags together remove values, dates, text, notes, formulas and both hard and style
        // formatting.
        Reference<css::sheet::XSheetOperation>(m_range, UNO_QUERY_THROW)
            ->clearContents(VALUE | DATETIME | STRING | ANNOTATION | FORMULA | HARDATTR | STYLES |
                            EDITATTR | FORMATTED);
    });
}

double CalcRange::rowHeight()
{
    return call(QStringLiteral("The row height of %1 could not be read").arg(m_label), [&] {
        // For a range of several rows, only the first row's height is read.
        Reference<css::table::XTableRows> rows =
            Reference<css::table::XColumnRowRange>(m_range, UNO_QUERY_THROW)->getRows();
        sal_Int32 height = 0;
        Reference<css::beans::XPropertySet>(rows->getByIndex(0), UNO_QUERY_THROW)
            ->getPropertyValue(OUString("Height")) >>= height;
        return pointsFromMm100(height);
    });
}

void CalcRange::setRowHeight(double points)
{
    // Written as a negation so that NaN, which fails both comparisons, is refused too.
    if (!(points >= 0 && points <= 409))
        throw Error(QStringLiteral("A row height of %1 points is not possible.").arg(points));
    call(QStringLiteral("The row height of %1 could not be set").arg(m_label), [&] {
        // Setting Height on the rows collection gives every row of the range the same height.
        Reference<css::beans::XPropertySet>(
            Reference<css::table::XColumnRowRange>(m_range, UNO_QUERY_THROW)->getRows(),
            UNO_QUERY_THROW)
            ->setPropertyValue(OUString("Height"), Any(mm100FromPoints(points)));
    });
}

} // namespace excel::calc
