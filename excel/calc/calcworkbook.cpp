/*
 * Workbook operations over one open document's shared DocumentState: handing out a worksheet by
 * name, selecting a group of sheets, closing, and storing a copy as an Excel file. Each office
 * access runs inside m_state->call with a message saying what failed. Closing also marks the
 * shared state closed and drops its document and cached number formats, so every object built on
 * the same DocumentState sees the change.
 */
#include "calcworkbook.h"

#include "calcworksheet.h"

#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/sheet/XCellRangeAddressable.hpp>
#include <com/sun/star/sheet/XSheetCellRangeContainer.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheets.hpp>
#include <com/sun/star/table/XCellRange.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <com/sun/star/view/XSelectionSupplier.hpp>

#include <QFileInfo>
#include <QUrl>

namespace excel::calc
{

std::shared_ptr<Worksheet> CalcWorkbook::worksheets(const QString &name)
{
    Reference<css::sheet::XSpreadsheet> sheet;
    m_state->call(QStringLiteral("The sheet '%1' could not be found").arg(name), [&] {
        Reference<css::sheet::XSpreadsheets> sheets = m_state->document->getSheets();
        // Asking hasByName first turns a missing sheet into an Error naming the workbook file,
        // instead of the NoSuchElementException that getByName would raise.
        if (!sheets->hasByName(toOUString(name))) {
            throw Error(QStringLiteral("The workbook %1 has no sheet named '%2'.")
                            .arg(QFileInfo(m_state->path).fileName(), name));
        }
        sheet.set(sheets->getByName(toOUString(name)), UNO_QUERY_THROW);
    });
    return std::make_shared<CalcWorksheet>(m_state, sheet, name);
}

void CalcWorkbook::selectSheets(const QStringList &names)
{
    // An empty list is refused before any office access.
    if (names.isEmpty())
        throw Error(QStringLiteral("No sheet was given to select."));
    m_state->call(QStringLiteral("The sheets could not be selected"), [&] {
        Reference<css::sheet::XSpreadsheets> sheets = m_state->document->getSheets();
        // The selection is built as a SheetCellRanges container, made by the document's own
        // service factory, that holds one range per sheet.
        Reference<css::sheet::XSheetCellRangeContainer> ranges(
            Reference<css::lang::XMultiServiceFactory>(m_state->document, UNO_QUERY_THROW)
                ->createInstance(OUString("com.sun.star.sheet.SheetCellRanges")),
            UNO_QUERY_THROW);
        for (const QString &name : names) {
            if (!sheets->hasByName(toOUString(name))) {
                throw Error(QStringLiteral("The workbook %1 has no sheet named '%2'.")
                                .arg(QFileInfo(m_state->path).fileName(), name));
            }
            Reference<css::table::XCellRange> sheet(sheets->getByName(toOUString(name)),
                                                    UNO_QUERY_THROW);
            // Only cell A1 of each sheet is added, because a range on a sheet is enough to make
            // that sheet part of the selection.
            Reference<css::sheet::XCellRangeAddressable> cell(sheet->getCellByPosition(0, 0),
                                                              UNO_QUERY_THROW);
            ranges->addRangeAddress(cell->getRangeAddress(), false);
            // Calc sets the selected sheets to exactly those of the ranges
            // only when it is given several ranges; a single range would keep
            // a previous group of selected sheets that contains its sheet.
            if (names.size() == 1)
                ranges->addRangeAddress(cell->getRangeAddress(), false);
        }
        // The selection is applied through the document's current controller, so the document must
        // have a view.
        Reference<css::frame::XModel> model(m_state->document, UNO_QUERY_THROW);
        Reference<css::view::XSelectionSupplier>(model->getCurrentController(), UNO_QUERY_THROW)
            ->select(Any(ranges));
    });
    m_state->app->activate(m_state);
}

void CalcWorkbook::close(bool saveChanges)
{
    m_state->call(QStringLiteral("The workbook could not be closed"), [&] {
        // With saveChanges the document is first stored to its own location; otherwise nothing is
        // written before closing.
        if (saveChanges)
            Reference<css::frame::XStorable>(m_state->document, UNO_QUERY_THROW)->store();
        onWindowThread(*m_state->app->office, [&] {
            Reference<css::util::XCloseable>(m_state->document, UNO_QUERY_THROW)->close(true);
        });
    });
    m_state->closed = true;
    m_state->app->office->documentClosed(m_state->path);
    // If this document holds the application's last copied range, that document and its range are
    // dropped as well.
    if (m_state->app->copyDocument == m_state) {
        m_state->app->copyDocument.reset();
        m_state->app->copyRange.clear();
    }
    // Both belong to the closed document and are released here.
    m_state->document.clear();
    m_state->numberFormats.clear();
}

void CalcWorkbook::saveCopyAs(const QString &path)
{
    m_state->call(QStringLiteral("The workbook could not be saved as %1").arg(path), [&] {
        // The filter name selects the Office Open XML (.xlsx) format, and Overwrite lets an
        // existing file at path be replaced.
        const Sequence<css::beans::PropertyValue> args =
            properties({property("FilterName", Any(OUString("Calc MS Excel 2007 XML"))),
                        property("Overwrite", Any(true))});
        // storeToURL writes a copy without changing the document's own location; the local path is
        // first turned into a percent-encoded file URL.
        Reference<css::frame::XStorable>(m_state->document, UNO_QUERY_THROW)
            ->storeToURL(toOUString(QString::fromUtf8(QUrl::fromLocalFile(path).toEncoded())),
                         args);
    });
}

} // namespace excel::calc
