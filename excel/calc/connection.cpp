/*
 * Bootstraps this process's UNO runtime once, then connects to an office over its named pipe,
 * bridges with urp and finds the office's component context and desktop through the bridge.
 * connect and reconnect both open the pipe and hand it to bridge, which publishes the bridge under
 * the mutex before asking the office anything, so that dispose or close can cut a call that hangs.
 * Each bridge carries a listener holding its connection number. bridgeDisposed ignores notices
 * from other numbers and reports the current one only once, until reconnect clears the flag.
 */
#include "connection.h"

#include <excel/automation.h>

#include <com/sun/star/bridge/BridgeFactory.hpp>
#include <com/sun/star/connection/Connector.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/lang/DisposedException.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/lang/XEventListener.hpp>
#include <cppuhelper/bootstrap.hxx>
#include <cppuhelper/implbase1.hxx>

namespace excel::calc
{

css::uno::Reference<css::uno::XComponentContext> localContext()
{
    static std::mutex mutex;
    static css::uno::Reference<css::uno::XComponentContext> context;
    std::lock_guard lock(mutex);
    if (!context.is()) {
        // An URE_BOOTSTRAP already in the environment is kept; otherwise the runtime is pointed at
        // fundamentalrc in the office's program folder.
        if (!qEnvironmentVariableIsSet("URE_BOOTSTRAP")) {
            qputenv("URE_BOOTSTRAP", QByteArray("vnd.sun.star.pathname:") +
                                         LIBREOFFICE_PROGRAM_DIR + "/fundamentalrc");
        }
        // Both kinds of failure become excel::Error and leave context empty, so a later call tries
        // the bootstrap again.
        try {
            context = cppu::defaultBootstrap_InitialComponentContext();
        } catch (const css::uno::Exception &e) {
            throw Error(QStringLiteral("The LibreOffice runtime could not be loaded: %1")
                            .arg(exceptionMessage(e)));
        } catch (const cppu::BootstrapException &e) {
            throw Error(QStringLiteral("The LibreOffice runtime could not be loaded: %1")
                            .arg(toQString(e.getMessage())));
        }
    }
    return context;
}

// Notices that a bridge to the office has been disposed: the connection
// broke, the office ended, or the connection was dropped.
class OfficeConnection::Listener : public cppu::WeakImplHelper1<css::lang::XEventListener>
{
public:
    Listener(OfficeConnection &connection, int number) : m_connection(connection), m_number(number)
    {
    }
    void SAL_CALL disposing(const css::lang::EventObject &) override
    {
        // The number lets bridgeDisposed tell whether this bridge is still the current one.
        m_connection.bridgeDisposed(m_number);
    }

private:
    OfficeConnection &m_connection;
    const int m_number;
};

OfficeConnection::OfficeConnection(QString pipeName, std::function<void()> disposed)
    : m_pipeName(std::move(pipeName)), m_reportDisposed(std::move(disposed))
{
}

css::uno::Reference<css::connection::XConnection> OfficeConnection::openPipe() const
{
    return css::connection::Connector::create(localContext())
        ->connect(toOUString(QStringLiteral("pipe,name=") + m_pipeName));
}

void OfficeConnection::connect()
{
    bridge(openPipe(), 0);
}

void OfficeConnection::bridge(const css::uno::Reference<css::connection::XConnection> &connection,
                              int number)
{
    // The bridge speaks urp and offers no instances of its own, because its instance provider is
    // null.
    css::uno::Reference<css::bridge::XBridge> bridge =
        css::bridge::BridgeFactory::create(localContext())
            ->createBridge(OUString(), OUString("urp"), connection, nullptr);
    bool published = false;
    {
        // Published before the office is asked anything, so that disposing
        // it ends a wait for an office that does not answer.
        std::lock_guard lock(m_mutex);
        if (!m_closed) {
            m_bridge = bridge;
            published = true;
        }
    }
    try {
        // After close() the bridge is never published; the thrown exception takes the catch path
        // below, which disposes it.
        if (!published)
            throw css::lang::DisposedException(OUString("The office is being let go."));
        css::uno::Reference<css::uno::XComponentContext> context(
            bridge->getInstance(OUString("StarOffice.ComponentContext")),
            css::uno::UNO_QUERY_THROW);
        css::uno::Reference<css::frame::XDesktop2> desktop = css::frame::Desktop::create(context);
        // The listener is added only after the context and desktop were found, so a bridge that
        // failed before this point reports no end.
        css::uno::Reference<css::lang::XComponent>(bridge, css::uno::UNO_QUERY_THROW)
            ->addEventListener(new Listener(*this, number));
        std::lock_guard lock(m_mutex);
        m_context = context;
        m_desktop = desktop;
    } catch (const css::uno::Exception &) {
        css::uno::Reference<css::lang::XComponent> component(bridge, css::uno::UNO_QUERY);
        try {
            if (component.is())
                component->dispose();
        } catch (const css::uno::Exception &) {
        }
        throw;
    }
}

bool OfficeConnection::reconnect()
{
    // m_number moves on only after success, so a failed attempt leaves unchanged which bridge's
    // notices count.
    const int number = m_number + 1;
    try {
        bridge(openPipe(), number);
    } catch (const css::uno::Exception &) {
        return false;
    }
    std::lock_guard lock(m_mutex);
    m_number = number;
    // Cleared so that the end of the new bridge is reported again, once.
    m_disposed = false;
    return true;
}

css::uno::Reference<css::uno::XComponentContext> OfficeConnection::context() const
{
    std::lock_guard lock(m_mutex);
    return m_context;
}

css::uno::Reference<css::frame::XDesktop2> OfficeConnection::desktop() const
{
    std::lock_guard lock(m_mutex);
    return m_desktop;
}

void OfficeConnection::dispose()
{
    css::uno::Reference<css::lang::XComponent> bridge;
    {
        std::lock_guard lock(m_mutex);
        // The reference is copied under the lock and disposed outside it: disposing can run the
        // listener, whose bridgeDisposed takes the same non-recursive mutex.
        bridge.set(m_bridge, css::uno::UNO_QUERY);
    }
    if (!bridge.is())
        return;
    try {
        bridge->dispose();
    } catch (const css::uno::Exception &) {
    }
}

void OfficeConnection::close()
{
    {
        std::lock_guard lock(m_mutex);
        // Set before disposing, so a bridge() running meanwhile that has not yet published refuses
        // its bridge.
        m_closed = true;
    }
    dispose();
}

void OfficeConnection::letGo()
{
    std::lock_guard lock(m_mutex);
    // Only the references are dropped, and nothing is disposed; m_number and m_disposed keep their
    // values for reconnect().
    m_desktop.clear();
    m_context.clear();
    m_bridge.clear();
}

void OfficeConnection::bridgeDisposed(int number)
{
    {
        std::lock_guard lock(m_mutex);
        // A notice from an older bridge, or a second notice for the current one, is ignored; the
        // callback runs outside the lock.
        if (number != m_number || m_disposed)
            return;
        m_disposed = true;
    }
    m_reportDisposed();
}

} // namespace excel::calc
