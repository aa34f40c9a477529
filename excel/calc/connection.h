#pragma once

// The UNO connection to an office: this process's own UNO runtime, and the
// bridge over the office's pipe through which the office's context and
// desktop are found (connection.cpp). Private to the Calc backend.

#include "uno.h"

#include <com/sun/star/bridge/XBridge.hpp>
#include <com/sun/star/connection/XConnection.hpp>
#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>

#include <QString>

#include <atomic>
#include <functional>
#include <mutex>

namespace excel::calc
{

// The UNO runtime of this process, bootstrapped once from the office's
// program folder and kept for the life of the process. Throws excel::Error
// when the runtime cannot be loaded.
css::uno::Reference<css::uno::XComponentContext> localContext();

// The connection to one office over its pipe: the bridge, and the office's
// context and desktop found through it. It is numbered: the first is 0, and
// each one made anew after a drop counts one up. The end of the current
// bridge (the office ended, the pipe broke, or it was disposed here) is
// reported once. Thread-safe.
class OfficeConnection
{
public:
    // disposed is told when the current bridge has been disposed, once per
    // connection; it may be called on any thread, never with this object's
    // lock held.
    OfficeConnection(QString pipeName, std::function<void()> disposed);
    OfficeConnection(const OfficeConnection &) = delete;
    OfficeConnection &operator=(const OfficeConnection &) = delete;

    // Connects to the office's pipe, bridges and finds the office's context
    // and desktop, as connection 0. Throws what UNO throws
    // (NoConnectException while the office does not listen yet); the bridge
    // is disposed then.
    void connect();
    // Connects anew, as the next number, after the connection was dropped
    // and let go of. False when it cannot (yet).
    bool reconnect();
    // Disposes the current bridge: a call waiting on it returns at once.
    void dispose();
    // Disposes the current bridge and refuses every later one: a
    // connection being made meanwhile fails instead of waiting for an
    // office that may not answer.
    void close();
    // Lets go of the bridge, the context and the desktop, which may be
    // found anew by reconnect().
    void letGo();

    // The number of the current connection.
    int number() const { return m_number; }
    // True once the current bridge has been disposed.
    bool disposed() const { return m_disposed; }
    css::uno::Reference<css::uno::XComponentContext> context() const;
    css::uno::Reference<css::frame::XDesktop2> desktop() const;

private:
    class Listener;
    // Connects to the office's pipe. Throws what UNO throws.
    css::uno::Reference<css::connection::XConnection> openPipe() const;
    // Bridges the connection and finds the office's context and desktop; the
    // bridge reports its end as connection number. Throws what UNO throws;
    // the bridge is disposed then.
    void bridge(const css::uno::Reference<css::connection::XConnection> &connection, int number);
    // Called by a bridge's listener when that bridge has been disposed.
    void bridgeDisposed(int number);

    const QString m_pipeName;
    const std::function<void()> m_reportDisposed;
    std::atomic<int> m_number{0};
    std::atomic<bool> m_disposed{false};

    mutable std::mutex m_mutex;
    bool m_closed = false;
    css::uno::Reference<css::bridge::XBridge> m_bridge;
    css::uno::Reference<css::uno::XComponentContext> m_context;
    css::uno::Reference<css::frame::XDesktop2> m_desktop;
};

} // namespace excel::calc
