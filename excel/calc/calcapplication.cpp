/*
 * Implements the application object over one office process. It keeps a shared ApplicationState
 * that holds the open documents as weak pointers, the last one being the active document, and the
 * copy source. workbooksOpen checks the file and hands back a workbook that is already open at the
 * same absolute path. Otherwise it loads the file inside the office's call and registers the new
 * document. quit forgets the copy, marks every document unmodified, ends the office and marks all
 * documents closed. The destructor ends an office only when quit has not run and the user cannot
 * see it.
 */
#include "calcapplication.h"

#include "calcworkbook.h"

#include <com/sun/star/awt/XWindow.hpp>
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/task/XInteractionAbort.hpp>
#include <com/sun/star/task/XInteractionContinuation.hpp>
#include <com/sun/star/task/XInteractionDisapprove.hpp>
#include <com/sun/star/task/XInteractionHandler.hpp>
#include <com/sun/star/task/XInteractionRequest.hpp>
#include <com/sun/star/util/Date.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <com/sun/star/util/XModifiable.hpp>
#include <cppuhelper/implbase1.hxx>

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace excel::calc
{

CalcApplication::CalcApplication(std::shared_ptr<OfficeInstance> office)
    : m_state(std::make_shared<ApplicationState>(std::move(office)))
{
    // The office starts flagged as hidden. The flag later decides whether workbooks load hidden
    // and whether the destructor may end the office.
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
    // Abort is preferred and disapprove is the fallback. A request that offers neither is left
    // unanswered.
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
    // Any failure while ending the office is swallowed, because a destructor must not throw.
    try {
        if (m_state->office->isRunning())
            m_state->office->quit();
    } catch (...) {
    }
}

void CalcApplication::setVisible(bool visible)
{
    OfficeInstance &office = *m_state->office;
    // markShown runs before the call, so it has taken effect even when showing the windows then
    // fails.
    if (visible)
        office.markShown();
    office.call(QStringLiteral("The LibreOffice window could not be shown"), [&] {
        onWindowThread(office, [&] {
            Reference<css::container::XIndexAccess> frames(office.desktop()->getFrames(),
                                                           UNO_QUERY_THROW);
            // Every frame of the office's desktop is shown or hidden, whichever workbook it
            // belongs to.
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
    // The flag changes only after the call returned; a failed call leaves the old visibility
    // recorded.
    m_state->office->setVisible(visible);
}

namespace
{

// Fails when somebody holds the workbook's lock file.
void ensureNotInUse(const QString &path, const QString &shown)
{
    const QString holder = OfficeInstance::lockHolder(path);
    if (!holder.isEmpty()) {
        throw Error(QStringLiteral("The workbook %1 is in use by %2. Close it there and "
                                   "try again.")
                        .arg(shown, holder));
    }
}

// Days to add to a serial number of the document to get an OLE date.
double dateOffsetOf(const Reference<css::sheet::XSpreadsheetDocument> &document)
{
    // NullDate is the document's day zero. The result is the number of days from 30 Dec 1899 to
    // it: a null date of 1 Jan 1900 gives 2, so serial 10 becomes date 12. An unreadable date
    // gives 0.
    css::util::Date nullDate;
    Reference<css::beans::XPropertySet>(document, UNO_QUERY_THROW)
        ->getPropertyValue(OUString("NullDate")) >>= nullDate;
    const QDate officeZero(nullDate.Year, nullDate.Month, nullDate.Day);
    return officeZero.isValid() ? QDate(1899, 12, 30).daysTo(officeZero) : 0;
}

} // namespace

std::shared_ptr<Workbook> CalcApplication::workbooksOpen(const QString &path)
{
    const QString shown = QDir::toNativeSeparators(path);
    const QFileInfo file(path);
    // Both file checks run before any office is started, so a wrong path fails without a startup.
    if (!file.exists() || !file.isFile())
        throw Error(QStringLiteral("The workbook %1 was not found.").arg(shown));
    if (!file.isReadable())
        throw Error(QStringLiteral("The workbook %1 cannot be read.").arg(shown));

    // Excel hands out an open workbook again instead of opening it twice.
    for (const std::weak_ptr<DocumentState> &open : m_state->documents) {
        std::shared_ptr<DocumentState> document = open.lock();
        // Absolute paths are compared, so a relative and an absolute path to the same file find
        // the same document.
        if (document && !document->closed && document->path == file.absoluteFilePath()) {
            // activate moves the document to the end of the list, which makes it the active
            // workbook.
            m_state->activate(document);
            return std::make_shared<CalcWorkbook>(document);
        }
    }

    auto state = std::make_shared<DocumentState>(m_state);
    state->path = file.absoluteFilePath();
    // The office is started again if it no longer runs, before any lock file is inspected.
    m_state->office->ensureRunning();
    m_state->office->removeStaleLock(state->path);
    const QString what = QStringLiteral("The workbook %1 could not be opened").arg(shown);
    const bool visible = m_state->office->visible();
    // A visible office would ask its user about a workbook in use.
    if (visible)
        ensureNotInUse(state->path, shown);
    // load runs inside call, so its UNO failures and timeouts surface as excel::Error headed by
    // what.
    m_state->office->call(what, [&] { load(*state, visible, shown); });
    // Registration happens only after a successful load; a throw leaves documents untouched and
    // state is dropped.
    m_state->office->documentOpened(state->path);
    m_state->activate(state);
    return std::make_shared<CalcWorkbook>(state);
}

void CalcApplication::load(DocumentState &state, bool visible, const QString &shown)
{
    // The connection number lets DocumentState::ensureOpen notice a reconnect and look the
    // document up again.
    state.connection = m_state->office->connection();
    // Hidden mirrors the office's visibility, and only a visible load carries the declining
    // handler.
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
            toOUString(QString::fromUtf8(QUrl::fromLocalFile(state.path).toEncoded())),
            OUString("_blank"), 0, args);
    });
    // Querying for the spreadsheet interface leaves document empty when the component is something
    // else.
    state.document.set(component, UNO_QUERY);
    if (!state.document.is()) {
        // A component that loaded but is no spreadsheet is closed at once, so it does not stay
        // open in the office.
        if (component.is()) {
            Reference<css::util::XCloseable> closeable(component, UNO_QUERY);
            if (closeable.is())
                closeable->close(true);
            throw Error(QStringLiteral("The file %1 is not a workbook.").arg(shown));
        }
        // A load that returned nothing is explained by the lock holder when there is one;
        // otherwise the generic message follows.
        ensureNotInUse(state.path, shown);
        throw Error(QStringLiteral("The workbook %1 could not be opened.").arg(shown));
    }
    // CalcRange::value adds this offset to every date-formatted serial.
    state.dateOffset = dateOffsetOf(state.document);
}

void CalcApplication::setCutCopyMode(bool on)
{
    // Turning copy mode on does nothing. Turning it off forgets the copy source, so a later
    // pasteSpecial reports that nothing was copied.
    if (on)
        return;
    m_state->copyDocument.reset();
    m_state->copyRange.clear();
}

void CalcApplication::quit()
{
    m_state->copyDocument.reset();
    m_state->copyRange.clear();
    // The tool never saves its workbooks: the office must not ask about them.
    for (const std::weak_ptr<DocumentState> &open : m_state->documents) {
        std::shared_ptr<DocumentState> document = open.lock();
        if (!document || document->closed)
            continue;
        try {
            // Each document is marked unmodified, so ending the office raises no save prompt.
            document->call(QStringLiteral("Discarding changes"), [&] {
                Reference<css::util::XModifiable>(document->document, UNO_QUERY_THROW)
                    ->setModified(false);
            });
        } catch (const Error &) {
            break; // the office has gone; quit() says so
        }
    }
    m_state->office->quit();
    // m_quit is set only after quit returned, so the destructor still tries to end an office whose
    // quit threw.
    m_quit = true;
    // Marking every document closed makes a leftover workbook's next ensureOpen throw "has been
    // closed".
    for (const std::weak_ptr<DocumentState> &open : m_state->documents) {
        if (std::shared_ptr<DocumentState> document = open.lock())
            document->closed = true;
    }
}

} // namespace excel::calc
