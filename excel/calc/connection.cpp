#include "connection.h"

#include "office.h"
#include "process.h"

#include <com/sun/star/bridge/BridgeFactory.hpp>
#include <com/sun/star/connection/Connector.hpp>
#include <com/sun/star/connection/NoConnectException.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/lang/XEventListener.hpp>
#include <cppuhelper/bootstrap.hxx>
#include <cppuhelper/implbase1.hxx>

using namespace std::chrono_literals;
using std::chrono::steady_clock;

namespace excel::calc
{

namespace
{

// How often an office may ask to be started again while it starts.
constexpr int MaxRestarts = 3;

} // namespace

css::uno::Reference<css::uno::XComponentContext> localContext()
{
    static std::mutex mutex;
    static css::uno::Reference<css::uno::XComponentContext> context;
    std::lock_guard lock(mutex);
    if (!context.is()) {
        if (!qEnvironmentVariableIsSet("URE_BOOTSTRAP")) {
            qputenv("URE_BOOTSTRAP", QByteArray("vnd.sun.star.pathname:") +
                                         LIBREOFFICE_PROGRAM_DIR + "/fundamentalrc");
        }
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
class OfficeInstance::BridgeListener : public cppu::WeakImplHelper1<css::lang::XEventListener>
{
public:
    BridgeListener(OfficeInstance &office, int connection)
        : m_office(office), m_connection(connection)
    {
    }
    void SAL_CALL disposing(const css::lang::EventObject &) override
    {
        m_office.bridgeDisposed(m_connection);
    }

private:
    OfficeInstance &m_office;
    const int m_connection;
};

OfficeReferences::OfficeReferences(std::shared_ptr<OfficeInstance> office)
    : m_holdersOffice(std::move(office))
{
    std::lock_guard lock(m_holdersOffice->m_holdersMutex);
    m_holdersOffice->m_holders.insert(this);
}

OfficeReferences::~OfficeReferences()
{
    std::lock_guard lock(m_holdersOffice->m_holdersMutex);
    m_holdersOffice->m_holders.remove(this);
}

void OfficeInstance::letGoOfReferences()
{
    {
        std::lock_guard lock(m_holdersMutex);
        for (OfficeReferences *holder : std::as_const(m_holders))
            holder->letGo();
    }
    {
        std::lock_guard lock(m_bridgeMutex);
        m_context.clear();
        m_desktop.clear();
    }
    std::lock_guard lock(m_mutex);
    m_releasedConnection = m_droppedConnection;
}

void OfficeInstance::connect(steady_clock::time_point deadline)
{
    css::uno::Reference<css::uno::XComponentContext> local = localContext();
    const OUString description = toOUString(QStringLiteral("pipe,name=") + m_pipeName);
    int restarts = 0;
    for (;;) {
        {
            std::unique_lock lock(m_mutex);
            reapLocked();
            if (m_gone)
                throw Error(m_goneReason);
            if (m_reaped) {
                const QString exit = m_exitDescription;
                const bool restart =
                    m_exitDescription == QStringLiteral("exit status %1").arg(RestartExitCode);
                lock.unlock();
                if (restart && ++restarts <= MaxRestarts) {
                    spawn();
                    continue;
                }
                throw Error(QStringLiteral("LibreOffice stopped while starting (%1).").arg(exit));
            }
        }
        try {
            bridge(css::connection::Connector::create(local)->connect(description), 0);
            m_connected = true;
            recordPipeFiles();
            return;
        } catch (const css::connection::NoConnectException &) {
            // Not listening yet.
        } catch (const css::uno::Exception &e) {
            // The office ended or restarted while we connected: the loop
            // above tells which; anything else is a failure.
            if (!waitForExit(2s)) {
                throw Error(QStringLiteral("LibreOffice could not be reached: %1")
                                .arg(exceptionMessage(e)));
            }
            continue;
        }
        if (steady_clock::now() >= deadline) {
            std::lock_guard lock(m_mutex);
            killLocked(QStringLiteral("LibreOffice did not start within %1 seconds.")
                           .arg(wholeSeconds(m_startTimeoutMs)));
            throw Error(m_goneReason);
        }
        std::this_thread::sleep_for(50ms);
    }
}

void OfficeInstance::bridge(const css::uno::Reference<css::connection::XConnection> &connection,
                            int number)
{
    css::uno::Reference<css::bridge::XBridge> bridge =
        css::bridge::BridgeFactory::create(localContext())
            ->createBridge(OUString(), OUString("urp"), connection, nullptr);
    bool published = false;
    {
        // Published before the office is asked anything, so that disposing
        // it ends a wait for an office that does not answer.
        std::lock_guard lock(m_mutex);
        std::lock_guard bridgeLock(m_bridgeMutex);
        if (!m_stopAsking) {
            m_bridge = bridge;
            published = true;
        }
    }
    try {
        if (!published)
            throw css::lang::DisposedException(OUString("The office is being let go."));
        css::uno::Reference<css::uno::XComponentContext> context(
            bridge->getInstance(OUString("StarOffice.ComponentContext")),
            css::uno::UNO_QUERY_THROW);
        css::uno::Reference<css::frame::XDesktop2> desktop = css::frame::Desktop::create(context);
        css::uno::Reference<css::lang::XComponent>(bridge, css::uno::UNO_QUERY_THROW)
            ->addEventListener(new BridgeListener(*this, number));
        std::lock_guard bridgeLock(m_bridgeMutex);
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

bool OfficeInstance::reconnect()
{
    const int number = m_connection + 1;
    try {
        bridge(css::connection::Connector::create(localContext())
                   ->connect(toOUString(QStringLiteral("pipe,name=") + m_pipeName)),
               number);
    } catch (const css::uno::Exception &) {
        return false;
    }
    std::lock_guard lock(m_mutex);
    m_connection = number;
    m_bridgeGone = false;
    m_dropped = false;
    return true;
}

int OfficeInstance::connection() const
{
    return m_connection;
}

css::uno::Reference<css::uno::XComponentContext> OfficeInstance::context() const
{
    std::lock_guard lock(m_bridgeMutex);
    return m_context;
}

css::uno::Reference<css::frame::XDesktop2> OfficeInstance::desktop() const
{
    std::lock_guard lock(m_bridgeMutex);
    return m_desktop;
}

void OfficeInstance::disposeBridge()
{
    css::uno::Reference<css::lang::XComponent> bridge;
    {
        std::lock_guard lock(m_bridgeMutex);
        bridge.set(m_bridge, css::uno::UNO_QUERY);
    }
    if (!bridge.is())
        return;
    try {
        bridge->dispose();
    } catch (const css::uno::Exception &) {
    }
}

void OfficeInstance::bridgeDisposed(int connection)
{
    if (connection == m_connection)
        m_bridgeGone = true;
}

} // namespace excel::calc
