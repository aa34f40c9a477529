/*
 * Implements the Calc backend's shared state and its application, workbook, worksheet, range and
 * shape objects over UNO. ApplicationState holds the office, the documents in activation order
 * (active last) and the copy source. Each DocumentState holds one loaded document, the connection
 * it was found on, cached number-format types and the date offset. Every operation does its UNO
 * work inside call, which turns failures into excel::Error headed by a what-text. copy records its
 * source on ApplicationState, and pasteSpecial reads it back through copiedRange, which rebuilds
 * the range after a reconnect.
 */
#include "calcobjects.h"

#include "cupsqueues.h"

#include <printertext.h>

#include <com/sun/star/awt/PrinterServer.hpp>
#include <com/sun/star/awt/XPrinterServer2.hpp>
#include <com/sun/star/awt/XWindow.hpp>
#include <com/sun/star/beans/NamedValue.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/configuration/theDefaultProvider.hpp>
#include <com/sun/star/container/NoSuchElementException.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/drawing/XDrawPageSupplier.hpp>
#include <com/sun/star/frame/DispatchHelper.hpp>
#include <com/sun/star/frame/XComponentLoader.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XDispatchProvider.hpp>
#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/frame/XFrames.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/lang/IllegalArgumentException.hpp>
#include <com/sun/star/lang/IndexOutOfBoundsException.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/sheet/AddressConvention.hpp>
#include <com/sun/star/sheet/CellFlags.hpp>
#include <com/sun/star/sheet/FormulaResult.hpp>
#include <com/sun/star/sheet/XCellFormatRangesSupplier.hpp>
#include <com/sun/star/sheet/XCellRangeAddressable.hpp>
#include <com/sun/star/sheet/XCellRangeMovement.hpp>
#include <com/sun/star/sheet/XFormulaParser.hpp>
#include <com/sun/star/sheet/XFormulaTokens.hpp>
#include <com/sun/star/sheet/XPrintAreas.hpp>
#include <com/sun/star/sheet/XSheetCellCursor.hpp>
#include <com/sun/star/sheet/XSheetCellRangeContainer.hpp>
#include <com/sun/star/sheet/XSheetOperation.hpp>
#include <com/sun/star/sheet/XSpreadsheetView.hpp>
#include <com/sun/star/sheet/XSpreadsheets.hpp>
#include <com/sun/star/sheet/XUsedAreaCursor.hpp>
#include <com/sun/star/table/CellContentType.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/table/XColumnRowRange.hpp>
#include <com/sun/star/table/XTableColumns.hpp>
#include <com/sun/star/table/XTableRows.hpp>
#include <com/sun/star/task/XInteractionAbort.hpp>
#include <com/sun/star/task/XInteractionDisapprove.hpp>
#include <com/sun/star/task/XInteractionHandler.hpp>
#include <com/sun/star/text/XTextRange.hpp>
#include <com/sun/star/util/CellProtection.hpp>
#include <com/sun/star/util/Date.hpp>
#include <com/sun/star/util/NumberFormat.hpp>
#include <com/sun/star/util/XChangesBatch.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <com/sun/star/util/XModifiable.hpp>
#include <com/sun/star/util/XNumberFormatsSupplier.hpp>
#include <com/sun/star/util/XProtectable.hpp>
#include <com/sun/star/view/XPrintable.hpp>
#include <com/sun/star/view/XSelectionSupplier.hpp>
#include <cppuhelper/implbase1.hxx>

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <cmath>

using css::uno::Any;
using css::uno::Reference;
using css::uno::Sequence;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;

namespace excel::calc
{

namespace
{

// Converts a zero-based column in bijective base 26: 0 gives "A", 25 gives "Z", 26 gives "AA"
// (n=27 yields 'A', then n=1 yields 'A') and 701 gives "ZZ".
QString columnLetters(sal_Int32 column)
{
    QString letters;
    for (sal_Int32 n = column + 1; n > 0; n = (n - 1) / 26)
        letters.prepend(QChar(u'A' + (n - 1) % 26));
    return letters;
}

QString absoluteAddress(const css::table::CellRangeAddress &a)
{
    // UNO rows count from 0, hence the +1. A single cell gives "$E$21"; an area gives
    // "$A$1:$L$50".
    QString text = QStringLiteral("$%1$%2").arg(columnLetters(a.StartColumn)).arg(a.StartRow + 1);
    if (a.EndColumn != a.StartColumn || a.EndRow != a.StartRow)
        text += QStringLiteral(":$%1$%2").arg(columnLetters(a.EndColumn)).arg(a.EndRow + 1);
    return text;
}

// Excel's error values (CVErr numbers) for the office's formula errors.
int excelErrorCode(sal_Int32 officeError)
{
    // Any office error not listed is reported as #VALUE!.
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

// Points from 1/100 mm, to the nearest twip (1/20 point): the unit the
// office keeps row heights in.
double pointsFromMm100(sal_Int32 mm100)
{
    // Example: 494 hundredths of a millimetre are 14.003 points, which is 280.06 twips; that
    // rounds to 280 twips, or 14.0 points.
    return std::round(mm100 * 72.0 / 2540.0 * 20.0) / 20.0;
}

sal_Int32 mm100FromPoints(double points)
{
    // Example: 15 points are 529.17 hundredths of a millimetre, stored as 529.
    return static_cast<sal_Int32>(std::lround(points * 2540.0 / 72.0));
}

Reference<css::frame::XFrame> frameOf(const Reference<css::sheet::XSpreadsheetDocument> &document)
{
    Reference<css::frame::XModel> model(document, UNO_QUERY_THROW);
    Reference<css::frame::XController> controller = model->getCurrentController();
    // A document without a controller has no frame; the dispatch-based paste needs one.
    if (!controller.is())
        throw Error(QStringLiteral("The workbook has no window."));
    return controller->getFrame();
}

// Calc's print options of the office's configuration, for changing.
Reference<css::beans::XPropertySet>
calcPrintOptions(const Reference<css::uno::XComponentContext> &context)
{
    // An update access on this node can be written, and its changes take effect on commit.
    css::beans::NamedValue path;
    path.Name = "nodepath";
    path.Value <<= OUString("/org.openoffice.Office.Calc/Print/Other");
    Sequence<Any> args(1);
    args.getArray()[0] <<= path;
    return Reference<css::beans::XPropertySet>(
        css::configuration::theDefaultProvider::get(context)->createInstanceWithArguments(
            OUString("com.sun.star.configuration.ConfigurationUpdateAccess"), args),
        UNO_QUERY_THROW);
}

void setConfiguration(const Reference<css::beans::XPropertySet> &node, const char *name,
                      const Any &value)
{
    node->setPropertyValue(OUString::createFromAscii(name), value);
    // Each change is committed at once, so the print that follows sees it.
    Reference<css::util::XChangesBatch>(node, UNO_QUERY_THROW)->commitChanges();
}

// Runs fn where the office's windows live: on its main thread when it shows
// windows, else (headless) right here.
void onWindowThread(OfficeInstance &office, const std::function<void()> &fn)
{
    if (office.headless())
        fn();
    else
        office.onMainThread(fn);
}

bool isPlainNumber(const QString &text)
{
    // Matches "12", "-3.5", ".5", "2." and "1e3", but not "1,5", " 12" or "0x1F". Anything it
    // rejects is stored as text.
    static const QRegularExpression number(
        QStringLiteral(R"(^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$)"));
    return number.match(text).hasMatch();
}

} // namespace

// ---------------------------------------------------------------------------
// ApplicationState, DocumentState

std::shared_ptr<DocumentState> ApplicationState::activeDocument()
{
    // Closed or expired entries are popped from the end until a live one appears. Dead entries
    // further down are left for activate to remove.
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
    // Dead entries, closed ones and the document itself are removed before it is appended, so it
    // appears once and last.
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
    // A connection number that differs from the one the document was found on means the office was
    // reconnected. The old reference is then useless, so the document is searched again among the
    // desktop's components.
    if (!closed && connection != current) {
        letGo();
        Reference<css::container::XEnumeration> open =
            app->office->desktop()->getComponents()->createEnumeration();
        while (!document.is() && open->hasMoreElements()) {
            Reference<css::frame::XModel> model(open->nextElement(), UNO_QUERY);
            // The model is matched by its URL as a local path, compared with the stored absolute
            // path.
            if (model.is() && QUrl(toQString(model->getURL())).toLocalFile() == path)
                document.set(model, UNO_QUERY);
        }
        connection = current;
        // When the document is not found, the office no longer has it, and it stays closed for
        // good.
        if (!document.is()) {
            closed = true;
            app->office->documentClosed(path);
        }
    }
    // Every closed document throws here, whether it was closed by close, by quit or by the search
    // above.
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
    // ensureOpen may reconnect, which makes the stored range stale. It is then rebuilt from
    // copyAddress on the sheet named copySheet.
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
    // Types are cached per format key, and the formats supplier is fetched once, on first need.
    auto it = formatTypes.constFind(key);
    if (it != formatTypes.constEnd())
        return *it;
    if (!numberFormats.is()) {
        numberFormats = Reference<css::util::XNumberFormatsSupplier>(document, UNO_QUERY_THROW)
                            ->getNumberFormats();
    }
    // A key with no format keeps UNDEFINED, which carries none of the bits value() tests, so its
    // number is returned unchanged. The result is cached like any other.
    sal_Int16 type = css::util::NumberFormat::UNDEFINED;
    Reference<css::beans::XPropertySet> format = numberFormats->getByKey(key);
    if (format.is())
        format->getPropertyValue(OUString("Type")) >>= type;
    formatTypes.insert(key, type);
    return type;
}

namespace
{

// The sheet's draw page with its shapes.
Reference<css::container::XIndexAccess> shapesOf(const Reference<css::sheet::XSpreadsheet> &sheet)
{
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    return Reference<css::container::XIndexAccess>(
        Reference<css::drawing::XDrawPageSupplier>(sheet, UNO_QUERY_THROW)->getDrawPage(),
        UNO_QUERY_THROW);
#pragma GCC diagnostic pop
}

// The sheet's name, for messages.
QString sheetName(const Reference<css::sheet::XSpreadsheet> &sheet)
{
    return toQString(Reference<css::container::XNamed>(sheet, UNO_QUERY_THROW)->getName());
}

// Fails like Excel does when a change would touch a locked cell of a
// protected sheet (the office would ignore the change silently).
void ensureEditable(const Reference<css::sheet::XSpreadsheet> &sheet,
                    const Reference<css::table::XCellRange> &range)
{
    // On an unprotected sheet every change is allowed.
    if (!Reference<css::util::XProtectable>(sheet, UNO_QUERY_THROW)->isProtected())
        return;
    // The format ranges split the range into parts of uniform formatting, so checking each part's
    // CellProtection covers every cell without visiting the cells one by one.
    Reference<css::container::XIndexAccess> parts =
        Reference<css::sheet::XCellFormatRangesSupplier>(range, UNO_QUERY_THROW)
            ->getCellFormatRanges();
    for (sal_Int32 i = 0; i < parts->getCount(); ++i) {
        Reference<css::beans::XPropertySet> part(parts->getByIndex(i), UNO_QUERY_THROW);
        css::util::CellProtection protection;
        part->getPropertyValue(OUString("CellProtection")) >>= protection;
        // One locked part refuses the whole change before anything is written.
        if (protection.IsLocked) {
            throw Error(QStringLiteral("The cells you are trying to change are on the protected "
                                       "sheet '%1'.")
                            .arg(sheetName(sheet)));
        }
    }
}

} // namespace

// ---------------------------------------------------------------------------
// CalcApplication

CalcApplication::CalcApplication(std::shared_ptr<OfficeInstance> office)
    : m_state(std::make_shared<ApplicationState>(std::move(office)))
{
    // The office is flagged hidden until setVisible(true).
    m_state->office->setVisible(false);
}

namespace
{

// Answers every question the office would ask the user while it loads a
// workbook (document in use, filter selection, repair) with "abort", so that
// loading fails with an error instead of waiting for someone to answer.
class DecliningInteractionHandler : public cppu::WeakImplHelper1<css::task::XInteractionHandler>
{
public:
    // Abort is chosen first, then disapprove. A request with neither is left as it is.
    void SAL_CALL handle(const Reference<css::task::XInteractionRequest> &request) override
    {
        const Sequence<Reference<css::task::XInteractionContinuation>> choices =
            request->getContinuations();
        for (const auto &choice : choices) {
            Reference<css::task::XInteractionAbort> abort(choice, UNO_QUERY);
            if (abort.is()) {
                abort->select();
                return;
            }
        }
        for (const auto &choice : choices) {
            Reference<css::task::XInteractionDisapprove> disapprove(choice, UNO_QUERY);
            if (disapprove.is()) {
                disapprove->select();
                return;
            }
        }
    }
};

} // namespace

CalcApplication::~CalcApplication()
{
    // An office that shows a window is the user's now; one without (a failed
    // open, a closed window) would only linger unseen.
    if (m_quit || (m_state->office->visible() && m_state->office->showsWindow()))
        return;
    // The destructor swallows every failure of ending the office.
    try {
        if (m_state->office->isRunning())
            m_state->office->quit();
    } catch (...) {
    }
}

void CalcApplication::setVisible(bool visible)
{
    OfficeInstance &office = *m_state->office;
    // markShown happens before the call and stays in effect even when the call fails.
    if (visible)
        office.markShown();
    office.call(QStringLiteral("The LibreOffice window could not be shown"), [&] {
        onWindowThread(office, [&] {
            Reference<css::container::XIndexAccess> frames(office.desktop()->getFrames(),
                                                           UNO_QUERY_THROW);
            for (sal_Int32 i = 0; i < frames->getCount(); ++i) {
                Reference<css::frame::XFrame> frame(frames->getByIndex(i), UNO_QUERY);
                if (!frame.is())
                    continue;
                Reference<css::awt::XWindow> window = frame->getContainerWindow();
                if (window.is())
                    window->setVisible(visible);
            }
        });
    });
    // Visibility is recorded only once the windows were changed without error.
    m_state->office->setVisible(visible);
}

std::shared_ptr<Workbook> CalcApplication::workbooksOpen(const QString &path)
{
    const QString shown = QDir::toNativeSeparators(path);
    const QFileInfo file(path);
    if (!file.exists() || !file.isFile())
        throw Error(QStringLiteral("The workbook %1 was not found.").arg(shown));
    if (!file.isReadable())
        throw Error(QStringLiteral("The workbook %1 cannot be read.").arg(shown));

    // Excel hands out an open workbook again instead of opening it twice.
    for (const std::weak_ptr<DocumentState> &open : m_state->documents) {
        std::shared_ptr<DocumentState> document = open.lock();
        // Paths are compared in absolute form, so different spellings of one file share a
        // document.
        if (document && !document->closed && document->path == file.absoluteFilePath()) {
            m_state->activate(document);
            return std::make_shared<CalcWorkbook>(document);
        }
    }

    auto state = std::make_shared<DocumentState>(m_state);
    state->path = file.absoluteFilePath();
    // The office is running again before its lock file is cleaned up and loading starts.
    m_state->office->ensureRunning();
    m_state->office->removeStaleLock(state->path);
    const QString what = QStringLiteral("The workbook %1 could not be opened").arg(shown);
    const bool visible = m_state->office->visible();
    // The lock is checked before loading only for a visible office; a hidden one is asked only
    // after loading failed.
    if (visible) {
        // A visible office would ask its user about a workbook in use.
        const QString holder = OfficeInstance::lockHolder(state->path);
        if (!holder.isEmpty()) {
            throw Error(QStringLiteral("The workbook %1 is in use by %2. Close it there and "
                                       "try again.")
                            .arg(shown, holder));
        }
    }
    m_state->office->call(what, [&] {
        // The connection the document is found on, for ensureOpen's reconnect check.
        state->connection = m_state->office->connection();
        std::vector<css::beans::PropertyValue> given = {property("Hidden", Any(!visible))};
        if (visible) {
            given.push_back(property(
                "InteractionHandler",
                Any(Reference<css::task::XInteractionHandler>(new DecliningInteractionHandler))));
        }
        const Sequence<css::beans::PropertyValue> args(given.data(), sal_Int32(given.size()));
        Reference<css::lang::XComponent> component;
        onWindowThread(*m_state->office, [&] {
            component = m_state->office->desktop()->loadComponentFromURL(
                toOUString(QString::fromUtf8(QUrl::fromLocalFile(state->path).toEncoded())),
                OUString("_blank"), 0, args);
        });
        // document stays empty when the component is not a spreadsheet document.
        state->document.set(component, UNO_QUERY);
        if (!state->document.is()) {
            // A loaded non-spreadsheet is closed before the error, so it does not linger in the
            // office.
            if (component.is()) {
                Reference<css::util::XCloseable> closeable(component, UNO_QUERY);
                if (closeable.is())
                    closeable->close(true);
                throw Error(QStringLiteral("The file %1 is not a workbook.").arg(shown));
            }
            const QString holder = OfficeInstance::lockHolder(state->path);
            if (!holder.isEmpty()) {
                throw Error(QStringLiteral("The workbook %1 is in use by %2. Close it there and "
                                           "try again.")
                                .arg(shown, holder));
            }
            throw Error(QStringLiteral("The workbook %1 could not be opened.").arg(shown));
        }
        // Day zero of the document; the offset counts days from 30 Dec 1899 to it, and 0 is used
        // when it is no valid date.
        css::util::Date nullDate;
        Reference<css::beans::XPropertySet>(state->document, UNO_QUERY_THROW)
            ->getPropertyValue(OUString("NullDate")) >>= nullDate;
        const QDate officeZero(nullDate.Year, nullDate.Month, nullDate.Day);
        state->dateOffset = officeZero.isValid() ? QDate(1899, 12, 30).daysTo(officeZero) : 0;
    });
    // Nothing is registered unless the whole load succeeded.
    m_state->office->documentOpened(state->path);
    m_state->activate(state);
    return std::make_shared<CalcWorkbook>(state);
}

namespace
{

// The office's name of a printer, which is the CUPS queue's name, and the
// name Excel's form gives it: the queue's description.
QString printerDescription(const QString &queue)
{
    // A queue that CUPS gives no description keeps its own name.
    return cupsQueueDescription(queue).value_or(queue);
}

// The name of the document's printer.
QString printerName(const Reference<css::view::XPrintable> &printable)
{
    OUString name;
    // Only the "Name" entry is read; the name stays empty when there is none.
    for (const css::beans::PropertyValue &value : printable->getPrinter()) {
        if (value.Name == "Name")
            value.Value >>= name;
    }
    return toQString(name);
}

// Makes the queue the document's printer. The office takes a name it does
// not know without complaint and prints to its default printer instead, so
// the printer it has afterwards is checked.
void takePrinter(const Reference<css::view::XPrintable> &printable, const QString &queue,
                 const QString &printerText)
{
    printable->setPrinter(properties({property("Name", Any(toOUString(queue)))}));
    const QString taken = printerName(printable);
    // An exact comparison: any other printer, including the office's fallback, fails.
    if (taken != queue) {
        throw Error(QStringLiteral("LibreOffice did not take the printer \"%1\" (it has \"%2\").")
                        .arg(printerText, taken));
    }
}

} // namespace

QString CalcApplication::activePrinter()
{
    // Once setActivePrinter succeeded, its queue is answered without asking the office.
    QString queue = m_state->activePrinter;
    if (queue.isEmpty()) {
        // Until one is chosen, the printer the open workbook has: the one the
        // office really prints to, where its default printer's name may name
        // none of the scheduler's queues.
        const QString what = QStringLiteral("The active printer could not be read");
        // activeDocument also drops closed entries from the end of the list.
        if (std::shared_ptr<DocumentState> document = m_state->activeDocument()) {
            queue = document->call(what, [&] {
                return printerName(
                    Reference<css::view::XPrintable>(document->document, UNO_QUERY_THROW));
            });
        } else {
            // With no workbook open, the office's default printer is reported instead.
            queue = m_state->office->call(what, [&] {
                return toQString(css::awt::PrinterServer::create(m_state->office->context())
                                     ->getDefaultPrinterName());
            });
        }
    }
    // The queue serves as the port and its description as the name, joined by printerText for the
    // current locale.
    return printerText(printerDescription(queue), queue, QLocale());
}

void CalcApplication::setActivePrinter(const QString &printer)
{
    const PrinterText wanted = parsePrinterText(printer);
    m_state->office->call(QStringLiteral("The printer could not be chosen"), [&] {
        // The office's default printer may be none of the scheduler's queues
        // (its generic printer when the scheduler names no default).
        Reference<css::awt::XPrinterServer2> server =
            css::awt::PrinterServer::create(m_state->office->context());
        // The port is the queue the office must know.
        const OUString port = toOUString(wanted.port);
        const Sequence<OUString> names = server->getPrinterNames();
        // The port must be one of the server's printer names or its default name.
        if (std::find(names.begin(), names.end(), port) == names.end() &&
            server->getDefaultPrinterName() != port)
            throw Error(QStringLiteral("The printer \"%1\" is not available.").arg(printer));
    });
    if (!wanted.name.isEmpty()) {
        const QString description = printerDescription(wanted.port);
        // A given name must equal the queue's description, or the queue itself when there is none.
        if (description != wanted.name) {
            throw Error(
                QStringLiteral("The printer \"%1\" is not available: %2 is \"%3\".")
                    .arg(printer, wanted.port, printerText(description, wanted.port, QLocale())));
        }
    }
    // With no workbook open, the printer is only remembered; printOutSelectedSheets applies it
    // later.
    if (std::shared_ptr<DocumentState> document = m_state->activeDocument()) {
        document->call(QStringLiteral("The printer could not be chosen"), [&] {
            takePrinter(Reference<css::view::XPrintable>(document->document, UNO_QUERY_THROW),
                        wanted.port, printer);
        });
    }
    // Stored only after every check passed, so a failure leaves the previous printer.
    m_state->activePrinter = wanted.port;
}

void CalcApplication::printOutSelectedSheets()
{
    std::shared_ptr<DocumentState> document = m_state->activeDocument();
    if (!document)
        throw Error(QStringLiteral("There is no open workbook to print."));
    document->call(QStringLiteral("The workbook could not be printed"), [&] {
        Reference<css::view::XPrintable> printable(document->document, UNO_QUERY_THROW);
        // The chosen printer is applied again before each print, since the document may still
        // carry another one.
        if (!m_state->activePrinter.isEmpty()) {
            takePrinter(printable, m_state->activePrinter,
                        printerText(printerDescription(m_state->activePrinter),
                                    m_state->activePrinter, QLocale()));
        }
        // Calc prints the selected sheets only while its "print only selected
        // sheets" option is on; a print job's options cannot override it.
        Reference<css::beans::XPropertySet> options = calcPrintOptions(m_state->office->context());
        bool allSheets = false;
        options->getPropertyValue(OUString("AllSheets")) >>= allSheets;
        // AllSheets is turned off only when it was on. It is restored on both the success and the
        // failure path, so the user's setting survives the print.
        if (allSheets)
            setConfiguration(options, "AllSheets", Any(false));
        try {
            // With Wait set, print returns after the job is handed over, so the option is restored
            // only afterwards.
            printable->print(properties({property("Wait", Any(true))}));
        } catch (...) {
            if (allSheets)
                setConfiguration(options, "AllSheets", Any(true));
            throw;
        }
        if (allSheets)
            setConfiguration(options, "AllSheets", Any(true));
    });
}

void CalcApplication::setCutCopyMode(bool on)
{
    if (on)
        return;
    // Forgetting the source makes the next pasteSpecial fail with "nothing copied".
    m_state->copyDocument.reset();
    m_state->copyRange.clear();
}

void CalcApplication::quit()
{
    // The copy source is dropped first, before the office goes.
    m_state->copyDocument.reset();
    m_state->copyRange.clear();
    // The tool never saves its workbooks: the office must not ask about them.
    for (const std::weak_ptr<DocumentState> &open : m_state->documents) {
        std::shared_ptr<DocumentState> document = open.lock();
        if (!document || document->closed)
            continue;
        try {
            // Unmodified documents raise no save question while the office ends.
            document->call(QStringLiteral("Discarding changes"), [&] {
                Reference<css::util::XModifiable>(document->document, UNO_QUERY_THROW)
                    ->setModified(false);
            });
        } catch (const Error &) {
            break; // the office has gone; quit() says so
        }
    }
    m_state->office->quit();
    // Set after quit returned; a throwing quit leaves the destructor free to try again.
    m_quit = true;
    // Every known document counts as closed from here on.
    for (const std::weak_ptr<DocumentState> &open : m_state->documents) {
        if (std::shared_ptr<DocumentState> document = open.lock())
            document->closed = true;
    }
}

// ---------------------------------------------------------------------------
// CalcWorkbook

std::shared_ptr<Worksheet> CalcWorkbook::worksheets(const QString &name)
{
    Reference<css::sheet::XSpreadsheet> sheet;
    m_state->call(QStringLiteral("The sheet '%1' could not be found").arg(name), [&] {
        Reference<css::sheet::XSpreadsheets> sheets = m_state->document->getSheets();
        // hasByName is checked first, so a missing sheet yields a message naming the workbook's
        // file.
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
    // An empty list is refused before the office is involved.
    if (names.isEmpty())
        throw Error(QStringLiteral("No sheet was given to select."));
    m_state->call(QStringLiteral("The sheets could not be selected"), [&] {
        Reference<css::sheet::XSpreadsheets> sheets = m_state->document->getSheets();
        // The container gets cell A1 of each named sheet; selecting it selects those sheets as a
        // group.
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
            Reference<css::sheet::XCellRangeAddressable> cell(sheet->getCellByPosition(0, 0),
                                                              UNO_QUERY_THROW);
            // Cell A1 stands for its sheet; only the sheet matters to the selection.
            ranges->addRangeAddress(cell->getRangeAddress(), false);
            // Calc sets the selected sheets to exactly those of the ranges
            // only when it is given several ranges; a single range would keep
            // a previous group of selected sheets that contains its sheet.
            if (names.size() == 1)
                ranges->addRangeAddress(cell->getRangeAddress(), false);
        }
        Reference<css::frame::XModel> model(m_state->document, UNO_QUERY_THROW);
        Reference<css::view::XSelectionSupplier>(model->getCurrentController(), UNO_QUERY_THROW)
            ->select(Any(ranges));
    });
    // The workbook becomes the active one, which printOutSelectedSheets prints.
    m_state->app->activate(m_state);
}

void CalcWorkbook::close(bool saveChanges)
{
    m_state->call(QStringLiteral("The workbook could not be closed"), [&] {
        // The document is stored only when asked to.
        if (saveChanges)
            Reference<css::frame::XStorable>(m_state->document, UNO_QUERY_THROW)->store();
        onWindowThread(*m_state->app->office, [&] {
            // Closing runs on the window thread, as loading does.
            Reference<css::util::XCloseable>(m_state->document, UNO_QUERY_THROW)->close(true);
        });
    });
    // The state is marked closed and the office told only after closing succeeded.
    m_state->closed = true;
    m_state->app->office->documentClosed(m_state->path);
    // When this workbook was the copy source, the copy is forgotten, so pasteSpecial then reports
    // that nothing was copied.
    if (m_state->app->copyDocument == m_state) {
        m_state->app->copyDocument.reset();
        m_state->app->copyRange.clear();
    }
    m_state->document.clear();
    m_state->numberFormats.clear();
}

void CalcWorkbook::saveCopyAs(const QString &path)
{
    m_state->call(QStringLiteral("The workbook could not be saved as %1").arg(path), [&] {
        // "Calc MS Excel 2007 XML" is the office's .xlsx filter. With Overwrite set, an existing
        // file is replaced, and storeToURL leaves the document's own location as it is.
        const Sequence<css::beans::PropertyValue> args =
            properties({property("FilterName", Any(OUString("Calc MS Excel 2007 XML"))),
                        property("Overwrite", Any(true))});
        Reference<css::frame::XStorable>(m_state->document, UNO_QUERY_THROW)
            ->storeToURL(toOUString(QString::fromUtf8(QUrl::fromLocalFile(path).toEncoded())),
                         args);
    });
}

// ---------------------------------------------------------------------------
// CalcWorksheet

QString CalcWorksheet::name()
{
    return call(QStringLiteral("The sheet's name could not be read"),
                [&] { return sheetName(m_sheet); });
}

std::shared_ptr<Range> CalcWorksheet::rangeFoundBy(const QString &what, const QString &label,
                                                   const RangeFinder &find)
{
    Reference<css::table::XCellRange> range;
    // The range is found inside call, so a bad address fails under what. CalcRange also keeps the
    // finder itself.
    call(what, [&] { range = find(m_sheet); });
    return std::make_shared<CalcRange>(m_state, m_name, m_sheet, range, find, label);
}

std::shared_ptr<Range> CalcWorksheet::range(const QString &address)
{
    // The label reads like "Invoice!A2:L7" and names the range in later messages.
    return rangeFoundBy(
        QStringLiteral("The range %1 could not be found").arg(address),
        m_name + QLatin1Char('!') + address,
        [address](const Reference<css::sheet::XSpreadsheet> &sheet) {
            Reference<css::table::XCellRange> range;
            try {
                range = sheet->getCellRangeByName(toOUString(address));
            } catch (const css::lang::DisposedException &) {
                // A disposed office is rethrown for call to handle. Any other runtime error counts
                // as an unreadable address.
                throw;
            } catch (const css::uno::RuntimeException &) {
                // The office's answer to an address it cannot read.
            }
            if (!range.is())
                throw Error(QStringLiteral("'%1' is not a valid cell address.").arg(address));
            return range;
        });
}

std::shared_ptr<Range> CalcWorksheet::cells(int row, int column)
{
    // Example: row 21, column 5 on sheet Invoice gives "Invoice!E21", since columnLetters(4) is
    // "E".
    const QString label = QStringLiteral("%1!%2%3").arg(m_name, columnLetters(column - 1)).arg(row);
    return rangeFoundBy(
        QStringLiteral("The cell %1 could not be found").arg(label), label,
        [row, column](const Reference<css::sheet::XSpreadsheet> &sheet) {
            try {
                // Row or column 0 or below goes through the same catch, so every out-of-range
                // position gives one message.
                if (row < 1 || column < 1)
                    throw css::lang::IndexOutOfBoundsException();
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
        // The cursor is moved to the start and then the end of the used area. Rows 3 to 10 in use
        // give 8, since the count starts at the first used row.
        used->gotoStartOfUsedArea(false);
        const sal_Int32 first = where->getRangeAddress().StartRow;
        used->gotoEndOfUsedArea(false);
        const sal_Int32 last = where->getRangeAddress().EndRow;
        return int(last - first + 1);
    });
}

std::shared_ptr<Range> CalcWorksheet::rows(int row)
{
    // Row 7 on sheet Invoice gives "Invoice!7:7".
    const QString label = QStringLiteral("%1!%2:%2").arg(m_name).arg(row);
    return rangeFoundBy(
        QStringLiteral("The row %1 could not be found").arg(label), label,
        [row](const Reference<css::sheet::XSpreadsheet> &sheet) {
            Reference<css::table::XTableRows> rows =
                Reference<css::table::XColumnRowRange>(sheet, UNO_QUERY_THROW)->getRows();
            // The row counts from 1 and is checked against the sheet's row count.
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
        // A protected sheet is left as it is; its protection and password do not change.
        if (!protectable->isProtected())
            protectable->protect(toOUString(password));
    });
}

void CalcWorksheet::unprotect(const QString &password)
{
    call(QStringLiteral("The protection of sheet '%1' could not be removed").arg(m_name), [&] {
        Reference<css::util::XProtectable> protectable(m_sheet, UNO_QUERY_THROW);
        try {
            // A wrong password either throws or leaves the sheet protected; both give the same
            // message.
            protectable->unprotect(toOUString(password));
        } catch (const css::lang::IllegalArgumentException &) {
            throw Error(QStringLiteral("The password for sheet '%1' is not correct.").arg(m_name));
        }
        if (protectable->isProtected())
            throw Error(QStringLiteral("The password for sheet '%1' is not correct.").arg(m_name));
    });
}

QString CalcWorksheet::printArea()
{
    return call(QStringLiteral("The print area of sheet '%1' could not be read").arg(m_name), [&] {
        QStringList areas;
        for (const css::table::CellRangeAddress &area :
             Reference<css::sheet::XPrintAreas>(m_sheet, UNO_QUERY_THROW)->getPrintAreas())
            areas << absoluteAddress(area);
        // Several print areas are joined with commas; a sheet without one gives an empty text.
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
        // IsStartOfNewPage on a row puts a manual page break above it.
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
        // The index counts from 1, and the message states how many shapes there are.
        if (index < 1 || index > page->getCount()) {
            throw Error(QStringLiteral("Sheet '%1' has no shape number %2; it has %3.")
                            .arg(m_name)
                            .arg(index)
                            .arg(page->getCount()));
        }
        shape.set(page->getByIndex(index - 1), UNO_QUERY_THROW);
    });
    // The shape keeps its sheet name and index, with which text() finds it again.
    return std::make_shared<CalcShape>(m_state, m_name, index, shape);
}

// ---------------------------------------------------------------------------
// CalcRange

css::table::CellRangeAddress CalcRange::address() const
{
    return Reference<css::sheet::XCellRangeAddressable>(m_range, UNO_QUERY_THROW)
        ->getRangeAddress();
}

Variant CalcRange::value()
{
    return call(QStringLiteral("The value of %1 could not be read").arg(m_label), [&] {
        // The top-left cell and its properties are fetched once, on the first read.
        if (!m_cell.is()) {
            m_cell = m_range->getCellByPosition(0, 0);
            m_cellProperties.set(m_cell, UNO_QUERY_THROW);
        }
        const Reference<css::table::XCell> &cell = m_cell;
        auto number = [&](double value) {
            sal_Int32 key = 0;
            m_cellProperties->getPropertyValue(OUString("NumberFormat")) >>= key;
            const sal_Int16 type = m_state->formatType(key);
            // DATE or TIME bits, which includes date-times, turn the serial into a date shifted by
            // the document's offset.
            if (type & (css::util::NumberFormat::DATE | css::util::NumberFormat::TIME))
                return Variant::date(value + m_state->dateOffset);
            if (type & css::util::NumberFormat::CURRENCY) {
                // Beyond the 64-bit fixed-point range of the currency type
                // the amount is handed out as the number itself.
                const double tenThousandths = value * 10000.0;
                if (tenThousandths >= -0x1p63 && tenThousandths < 0x1p63)
                    return Variant::currency(std::llround(tenThousandths));
                return Variant::real(value);
            }
            if (type & css::util::NumberFormat::LOGICAL)
                return Variant::boolean(value != 0.0);
            return Variant::real(value);
        };
        auto text = [&] {
            return Variant::text(
                toQString(Reference<css::text::XTextRange>(cell, UNO_QUERY_THROW)->getString()));
        };
        switch (cell->getType()) {
        case css::table::CellContentType_EMPTY:
            return Variant();
        case css::table::CellContentType_TEXT:
            return text();
        case css::table::CellContentType_VALUE:
            return number(cell->getValue());
        case css::table::CellContentType_FORMULA: {
            // A formula error wins over its result. FormulaResultType2 then tells text from
            // number, and VALUE is assumed when the property is not read.
            if (const sal_Int32 error = cell->getError())
                return Variant::error(excelErrorCode(error));
            sal_Int32 result = css::sheet::FormulaResult::VALUE;
            m_cellProperties->getPropertyValue(OUString("FormulaResultType2")) >>= result;
            if (result == css::sheet::FormulaResult::STRING)
                return text();
            return number(cell->getValue());
        }
        // Any other content type reads as empty.
        default:
            return Variant();
        }
    });
}

void CalcRange::setValue(const QString &text)
{
    // setValue and setFormula both parse English names; only setFormulaLocal uses the office's
    // own.
    call(QStringLiteral("%1 could not be changed").arg(m_label), [&] { putText(text, true); });
}

void CalcRange::setFormula(const QString &formula)
{
    call(QStringLiteral("The formula of %1 could not be set").arg(m_label),
         [&] { putText(formula, true); });
}

void CalcRange::setFormulaLocal(const QString &formula)
{
    call(QStringLiteral("The formula of %1 could not be set").arg(m_label),
         [&] { putText(formula, false); });
}

// Puts text as typed into every cell of the range: a number, a formula (in
// Excel's A1 grammar, English or the office's function names) or text.
void CalcRange::putText(const QString &text, bool english)
{
    // The protection check comes before any cell is written, so a refused change writes nothing.
    ensureEditable(m_sheet, m_range);
    if (text.startsWith(QLatin1Char('='))) {
        putFormula(text, english);
        return;
    }
    // "12.5" becomes the number 12.5, while "12,5" or "abc" stays text. Each cell of the range
    // gets the same content.
    const bool number = isPlainNumber(text);
    const double value = text.toDouble();
    const css::table::CellRangeAddress a = address();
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
    Reference<css::sheet::XFormulaParser> parser(
        Reference<css::lang::XMultiServiceFactory>(m_state->document, UNO_QUERY_THROW)
            ->createInstance(OUString("com.sun.star.sheet.FormulaParser")),
        UNO_QUERY_THROW);
    Reference<css::beans::XPropertySet> options(parser, UNO_QUERY_THROW);
    // English formulas use the XL_OOX grammar and local ones XL_A1, which decides the separators
    // and function names.
    options->setPropertyValue(OUString("FormulaConvention"),
                              Any(english ? css::sheet::AddressConvention::XL_OOX
                                          : css::sheet::AddressConvention::XL_A1));
    options->setPropertyValue(OUString("CompileEnglish"), Any(english));
    const css::table::CellRangeAddress a = address();
    // The top-left cell is the reference position, so relative references are relative to it.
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
    // Only the address is read through the office. Copying replaces any earlier source, and
    // m_connection tells copiedRange whether copyRange still belongs to the current connection.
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
    // Nothing copied, or a closed source, is refused before any office call.
    if (!app.copyDocument || app.copyDocument->closed)
        throw Error(QStringLiteral("There is nothing copied to paste into %1.").arg(m_label));
    // Only these three paste types are handled.
    if (pasteType != xlPasteAll && pasteType != xlPasteFormats && pasteType != xlPasteColumnWidths)
        throw Error(QStringLiteral("Paste type %1 is not supported.").arg(pasteType));
    call(QStringLiteral("Pasting into %1 failed").arg(m_label), [&] {
        const css::table::CellRangeAddress source = app.copyAddress;
        css::table::CellRangeAddress target = address();
        // The target grows to the source's size from its top-left cell: source A2:L7 pasted at E21
        // gives E21:P26.
        target.EndColumn = target.StartColumn + (source.EndColumn - source.StartColumn);
        target.EndRow = target.StartRow + (source.EndRow - source.StartRow);
        Reference<css::table::XCellRange> targetRange;
        try {
            targetRange = m_sheet->getCellRangeByPosition(target.StartColumn, target.StartRow,
                                                          target.EndColumn, target.EndRow);
        } catch (const css::lang::IndexOutOfBoundsException &) {
            // The copied block would run past the sheet's edge.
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
        case xlPasteColumnWidths:
            // Column widths are pasted without a protection check, unlike the other two types.
            pasteColumnWidths(target);
            break;
        }
    });
}

void CalcRange::pasteAll(const css::table::CellRangeAddress &target)
{
    ApplicationState &app = *m_state->app;
    // The sheet's copyRange takes only a source address, so the source must lie in this document.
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
    // The dispatches drive the user interface, so they run on the window thread.
    onWindowThread(*m_state->app->office, [&] { pasteFormatsHere(target); });
}

void CalcRange::pasteFormatsHere(const css::table::CellRangeAddress &target)
{
    ApplicationState &app = *m_state->app;
    // copiedRange reconnects the source when needed and rebuilds its range.
    const Reference<css::table::XCellRange> copied = app.copiedRange();
    Reference<css::frame::XDispatchHelper> dispatcher =
        css::frame::DispatchHelper::create(app.office->context());
    Reference<css::frame::XFrame> sourceFrame = frameOf(app.copyDocument->document);
    // The source is selected in its own frame and copied through the office's Copy command.
    Reference<css::view::XSelectionSupplier>(sourceFrame->getController(), UNO_QUERY_THROW)
        ->select(Any(copied));
    dispatcher->executeDispatch(
        Reference<css::frame::XDispatchProvider>(sourceFrame, UNO_QUERY_THROW),
        OUString(".uno:Copy"), OUString(), 0, Sequence<css::beans::PropertyValue>());
    Reference<css::frame::XFrame> targetFrame = frameOf(m_state->document);
    // Only the top-left cell is selected; the copied content sets the extent of the paste.
    Reference<css::table::XCellRange> topLeft = m_sheet->getCellRangeByPosition(
        target.StartColumn, target.StartRow, target.StartColumn, target.StartRow);
    Reference<css::view::XSelectionSupplier>(targetFrame->getController(), UNO_QUERY_THROW)
        ->select(Any(topLeft));
    // The office's Paste Special command pastes from what Copy just took, with the arguments
    // below.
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
    Reference<css::table::XTableColumns> sourceColumns =
        Reference<css::table::XColumnRowRange>(app.copiedRange(), UNO_QUERY_THROW)->getColumns();
    Reference<css::table::XTableColumns> targetColumns =
        Reference<css::table::XColumnRowRange>(m_sheet, UNO_QUERY_THROW)->getColumns();
    // Each source column's width, in hundredths of a millimetre, goes to the target column at the
    // same offset from the target's first column.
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
    call(QStringLiteral("%1 could not be cleared").arg(m_label), [&] {
        ensureEditable(m_sheet, m_range);
        using namespace css::sheet::CellFlags;
        // These flags together remove values, text, formulas, notes and all formatting.
        Reference<css::sheet::XSheetOperation>(m_range, UNO_QUERY_THROW)
            ->clearContents(VALUE | DATETIME | STRING | ANNOTATION | FORMULA | HARDATTR | STYLES |
                            EDITATTR | FORMATTED);
    });
}

double CalcRange::rowHeight()
{
    return call(QStringLiteral("The row height of %1 could not be read").arg(m_label), [&] {
        Reference<css::table::XTableRows> rows =
            Reference<css::table::XColumnRowRange>(m_range, UNO_QUERY_THROW)->getRows();
        sal_Int32 height = 0;
        // Only the first row's height is read, in hundredths of a millimetre, and converted to
        // points.
        Reference<css::beans::XPropertySet>(rows->getByIndex(0), UNO_QUERY_THROW)
            ->getPropertyValue(OUString("Height")) >>= height;
        return pointsFromMm100(height);
    });
}

void CalcRange::setRowHeight(double points)
{
    // The negated test refuses NaN as well; heights from 0 to 409 points are accepted.
    if (!(points >= 0 && points <= 409))
        throw Error(QStringLiteral("A row height of %1 points is not possible.").arg(points));
    call(QStringLiteral("The row height of %1 could not be set").arg(m_label), [&] {
        // Setting Height on the range's rows gives every row of the range the same height.
        Reference<css::beans::XPropertySet>(
            Reference<css::table::XColumnRowRange>(m_range, UNO_QUERY_THROW)->getRows(),
            UNO_QUERY_THROW)
            ->setPropertyValue(OUString("Height"), Any(mm100FromPoints(points)));
    });
}

// ---------------------------------------------------------------------------
// CalcShape

QString CalcShape::text()
{
    // findAgain looks the shape up again by sheet name and 1-based index. It is handed to call
    // together with the connection the shape was found on.
    const auto findAgain = [this] {
        m_shape.set(shapesOf(m_state->sheet(m_sheetName))->getByIndex(m_index - 1),
                    UNO_QUERY_THROW);
    };
    return m_state->call(QStringLiteral("The text of a shape could not be read"), m_connection,
                         findAgain, [&] {
                             Reference<css::text::XTextRange> text(m_shape, UNO_QUERY);
                             // A shape without text gives an empty text.
                             return text.is() ? toQString(text->getString()) : QString();
                         });
}

} // namespace excel::calc
