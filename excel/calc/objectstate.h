#pragma once

// What the object classes of one application share: the state of the
// application and of each open workbook, the call wrapper every object
// calls the office through, and helpers over sheets and the office's
// threads. Private to the Calc backend.

#include "office.h"
#include "uno.h"

#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/table/CellRangeAddress.hpp>
#include <com/sun/star/table/XCellRange.hpp>
#include <com/sun/star/util/XNumberFormats.hpp>

#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace excel::calc
{

struct DocumentState;

// Finds a range on its sheet.
using RangeFinder = std::function<css::uno::Reference<css::table::XCellRange>(
    const css::uno::Reference<css::sheet::XSpreadsheet> &)>;

// What the objects of one application share: the office and what the
// application remembers between calls.
struct ApplicationState : OfficeReferences {
    explicit ApplicationState(std::shared_ptr<OfficeInstance> office)
        : OfficeReferences(office), office(std::move(office))
    {
    }
    void letGo() override { copyRange.clear(); }

    std::shared_ptr<OfficeInstance> office;
    // The range of the last copy(), until setCutCopyMode(false) or its
    // workbook closes.
    std::shared_ptr<DocumentState> copyDocument;
    css::uno::Reference<css::table::XCellRange> copyRange;
    css::table::CellRangeAddress copyAddress;
    QString copySheet;
    int copyConnection = 0;
    // The queue set with setActivePrinter; empty until then (the office's
    // default printer).
    QString activePrinter;
    // Open workbooks, the active one (opened or selected in last) at the end.
    std::vector<std::weak_ptr<DocumentState>> documents;

    std::shared_ptr<DocumentState> activeDocument();
    void activate(const std::shared_ptr<DocumentState> &document);
    // The range of the last copy(), found again on its sheet when the
    // connection to the office was made anew since.
    css::uno::Reference<css::table::XCellRange> copiedRange();
};

// What the tool needs to know of a number format of a workbook.
struct NumberFormatKind {
    // The css::util::NumberFormat type.
    sal_Int16 type = 0;
    // Whether a text shown in this format differs from the text itself: the
    // format has a text section other than the bare "@". Decided from the
    // format's code, erring towards true.
    bool altersText = false;
};

// One open workbook as its objects share it.
struct DocumentState : OfficeReferences {
    explicit DocumentState(std::shared_ptr<ApplicationState> application)
        : OfficeReferences(application->office), app(std::move(application))
    {
    }
    void letGo() override
    {
        document.clear();
        numberFormats.clear();
    }

    std::shared_ptr<ApplicationState> app;
    css::uno::Reference<css::sheet::XSpreadsheetDocument> document;
    QString path;
    bool closed = false;
    // Days to add to a serial number of this document to get an OLE date.
    double dateOffset = 0;
    css::uno::Reference<css::util::XNumberFormats> numberFormats;
    QHash<sal_Int32, NumberFormatKind> formatKinds;
    // The connection to the office the document reference came through.
    int connection = 0;

    // Throws excel::Error when the workbook has been closed. When the
    // connection to the office was made anew, first finds the workbook again
    // among the office's documents by its file; one that is no longer open
    // there counts as closed.
    void ensureOpen();
    // What a number format key of the workbook is, asked of the office once
    // per key.
    NumberFormatKind formatKind(sal_Int32 key);
    // The workbook's sheet of that name.
    css::uno::Reference<css::sheet::XSpreadsheet> sheet(const QString &name) const;

    // Runs fn as one bounded operation on the open workbook.
    template <typename F> auto call(const QString &what, F &&fn) -> decltype(fn())
    {
        return app->office->call(what, [&] {
            ensureOpen();
            return fn();
        });
    }
    // The same for an object of the workbook that was found through
    // connection found: when the workbook has been found again through a
    // newer one, findAgain finds the object again before fn runs.
    template <typename F, typename G>
    auto call(const QString &what, int &found, G &&findAgain, F &&fn) -> decltype(fn())
    {
        return call(what, [&] {
            if (found != connection) {
                findAgain();
                found = connection;
            }
            return fn();
        });
    }
};

// Runs fn where the office's windows live: on its main thread when it shows
// windows, else (headless) right here.
void onWindowThread(OfficeInstance &office, const std::function<void()> &fn);

// The sheet's draw page with its shapes.
css::uno::Reference<css::container::XIndexAccess>
shapesOf(const css::uno::Reference<css::sheet::XSpreadsheet> &sheet);

// The sheet's name, for messages.
QString sheetName(const css::uno::Reference<css::sheet::XSpreadsheet> &sheet);

} // namespace excel::calc
