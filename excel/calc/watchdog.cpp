#include "watchdog.h"

#include "office.h"

using namespace std::chrono_literals;
using std::chrono::steady_clock;

namespace excel::calc
{

OfficeInstance::Scope::Scope(OfficeInstance &office) : m_office(office)
{
    m_office.ensureRunning();
    std::lock_guard lock(m_office.m_mutex);
    if (m_office.m_callDepth++ == 0) {
        m_office.m_callConnection = m_office.m_connection;
        m_office.m_callStart = steady_clock::now();
        m_office.m_deadline =
            steady_clock::now() + std::chrono::milliseconds(m_office.m_callTimeoutMs);
        m_office.m_deadlineReason =
            QStringLiteral("LibreOffice did not answer within %1 seconds and was stopped.")
                .arg(wholeSeconds(m_office.m_callTimeoutMs));
    }
}

OfficeInstance::Scope::~Scope()
{
    bool dropped = false;
    {
        std::lock_guard lock(m_office.m_mutex);
        if (--m_office.m_callDepth == 0) {
            m_office.m_deadline.reset();
            if (m_office.m_statistics) {
                ++m_office.m_statistics->calls;
                m_office.m_statistics->nanoseconds +=
                    std::chrono::duration_cast<std::chrono::nanoseconds>(steady_clock::now() -
                                                                         m_office.m_callStart)
                        .count();
            }
            dropped = m_office.m_callConnection == m_office.m_droppedConnection &&
                      m_office.m_releasedConnection != m_office.m_droppedConnection;
        }
    }
    // The call has unwound: nothing of it holds a reference any more.
    if (dropped)
        m_office.letGoOfReferences();
}

void OfficeInstance::watch()
{
    std::unique_lock lock(m_mutex);
    HeldCondition orphanedCall;
    HeldCondition brokenConnection;
    while (!m_stopWatching) {
        m_wake.wait_for(lock, WatchInterval);
        reapLocked();
        if (!m_reaped && m_deadline && steady_clock::now() > *m_deadline) {
            if (mayEnd()) {
                killLocked(m_deadlineReason);
            } else {
                // The user's office is left alone: only the connection goes,
                // which ends the waiting call.
                m_dropped = true;
                m_droppedConnection = m_connection;
                m_deadline.reset();
                lock.unlock();
                disposeBridge();
                lock.lock();
            }
        }
        // The connection broke. Usually the process has ended and is reaped
        // in a moment; if it lives on, it is of no use any more.
        if (brokenConnection.heldLongerThan(m_bridgeGone && !m_gone && !m_closing && !m_dropped,
                                            BridgeGrace))
            killLocked(QStringLiteral("The connection to LibreOffice was lost."));
        // A call or question still waits although the office has ended: the
        // connection was not closed with it (a child process may hold it),
        // so close it.
        if (orphanedCall.heldLongerThan(m_reaped && (m_callDepth > 0 || m_askingSince) &&
                                            m_connected && !m_bridgeGone,
                                        1s)) {
            lock.unlock();
            disposeBridge();
            lock.lock();
            orphanedCall.restart();
        }
    }
}

} // namespace excel::calc
