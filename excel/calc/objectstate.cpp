#include "objectstate.h"

#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/drawing/XDrawPageSupplier.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/table/XCellRange.hpp>
#include <com/sun/star/util/NumberFormat.hpp>
#include <com/sun/star/util/XNumberFormatsSupplier.hpp>

#include <QDir>
#include <QUrl>

namespace excel::calc
{

std::shared_ptr<DocumentState> ApplicationState::activeDocument()
{
    while (!documents.empty()) {
        std::shared_ptr<DocumentState> last = documents.back().lock();
        if (last && !last->closed)
            return last;
        documents.pop_back();
    }
    return nullptr;
}

void ApplicationState::activate(const std::shared_ptr<DocumentState> &document)
{
    std::erase_if(documents, [&](const std::weak_ptr<DocumentState> &d) {
        std::shared_ptr<DocumentState> s = d.lock();
        return !s || s->closed || s == document;
    });
    documents.push_back(document);
}

void DocumentState::ensureOpen()
{
    app->office->ensureRunning();
    const int current = app->office->connection();
    if (!closed && connection != current) {
        letGo();
        Reference<css::container::XEnumeration> open =
            app->office->desktop()->getComponents()->createEnumeration();
        while (!document.is() && open->hasMoreElements()) {
            Reference<css::frame::XModel> model(open->nextElement(), UNO_QUERY);
            if (model.is() && QUrl(toQString(model->getURL())).toLocalFile() == path)
                document.set(model, UNO_QUERY);
        }
        connection = current;
        if (!document.is()) {
            closed = true;
            app->office->documentClosed(path);
        }
    }
    if (closed) {
        throw Error(
            QStringLiteral("The workbook %1 has been closed.").arg(QDir::toNativeSeparators(path)));
    }
}

Reference<css::sheet::XSpreadsheet> DocumentState::sheet(const QString &name) const
{
    return Reference<css::sheet::XSpreadsheet>(document->getSheets()->getByName(toOUString(name)),
                                               UNO_QUERY_THROW);
}

Reference<css::table::XCellRange> ApplicationState::copiedRange()
{
    copyDocument->ensureOpen();
    if (copyConnection != copyDocument->connection) {
        copyRange = copyDocument->sheet(copySheet)->getCellRangeByPosition(
            copyAddress.StartColumn, copyAddress.StartRow, copyAddress.EndColumn,
            copyAddress.EndRow);
        copyConnection = copyDocument->connection;
    }
    return copyRange;
}

sal_Int16 DocumentState::formatType(sal_Int32 key)
{
    auto it = formatTypes.constFind(key);
    if (it != formatTypes.constEnd())
        return *it;
    if (!numberFormats.is()) {
        numberFormats = Reference<css::util::XNumberFormatsSupplier>(document, UNO_QUERY_THROW)
                            ->getNumberFormats();
    }
    sal_Int16 type = css::util::NumberFormat::UNDEFINED;
    Reference<css::beans::XPropertySet> format = numberFormats->getByKey(key);
    if (format.is())
        format->getPropertyValue(OUString("Type")) >>= type;
    formatTypes.insert(key, type);
    return type;
}

void onWindowThread(OfficeInstance &office, const std::function<void()> &fn)
{
    if (office.headless())
        fn();
    else
        office.onMainThread(fn);
}

Reference<css::container::XIndexAccess> shapesOf(const Reference<css::sheet::XSpreadsheet> &sheet)
{
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    return Reference<css::container::XIndexAccess>(
        Reference<css::drawing::XDrawPageSupplier>(sheet, UNO_QUERY_THROW)->getDrawPage(),
        UNO_QUERY_THROW);
#pragma GCC diagnostic pop
}

QString sheetName(const Reference<css::sheet::XSpreadsheet> &sheet)
{
    return toQString(Reference<css::container::XNamed>(sheet, UNO_QUERY_THROW)->getName());
}

} // namespace excel::calc
