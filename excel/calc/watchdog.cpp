/*
 * Implements CallWatchdog: a background thread runs the given tick every Interval until stop,
 * while one mutex guards the call depth, connection, start time and deadline that callers and the
 * tick share. Only the outermost call arms the deadline when it begins, and disarms it and adds to
 * the statistics when it ends.
 */
#include "watchdog.h"

#include "calcautomation.h"

namespace excel::calc
{

CallWatchdog::CallWatchdog(std::chrono::milliseconds callLimit, QString callReason,
                           std::shared_ptr<CallStatistics> statistics)
    : m_callLimit(callLimit), m_callReason(std::move(callReason)),
      m_statistics(std::move(statistics))
{
}

CallWatchdog::~CallWatchdog()
{
    stop();
}

void CallWatchdog::start(std::function<void()> tick)
{
    m_thread = std::thread([this, tick = std::move(tick)] {
        std::unique_lock lock(m_mutex);
        while (!m_stop) {
            // Returns after Interval or as soon as stop notifies; the loop condition rechecks
            // m_stop, so an early wake only runs a tick sooner.
            m_wake.wait_for(lock, Interval);
            // The lock is released around tick so that tick can call into this object without
            // deadlocking.
            lock.unlock();
            tick();
            lock.lock();
        }
    });
}

void CallWatchdog::stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    // Joins only a started thread; after the first join the thread is no longer joinable, so the
    // destructor's second stop does not join again.
    if (m_thread.joinable())
        m_thread.join();
}

void CallWatchdog::arm(Clock::time_point deadline, const QString &reason)
{
    std::lock_guard lock(m_mutex);
    m_deadline = deadline;
    m_deadlineReason = reason;
}

void CallWatchdog::disarm()
{
    std::lock_guard lock(m_mutex);
    m_deadline.reset();
}

void CallWatchdog::callBegins(int connection)
{
    std::lock_guard lock(m_mutex);
    // Only the step from depth 0 to 1 records the connection and start time and arms the deadline;
    // nested calls leave them as they are.
    if (m_callDepth++ == 0) {
        m_callConnection = connection;
        m_callStart = Clock::now();
        m_deadline = Clock::now() + m_callLimit;
        m_deadlineReason = m_callReason;
    }
}

std::optional<int> CallWatchdog::callEnds()
{
    std::lock_guard lock(m_mutex);
    // Depth 2 to 1 returns nullopt; only 1 to 0 disarms the timeout and counts the call.
    if (--m_callDepth != 0)
        return std::nullopt;
    m_deadline.reset();
    if (m_statistics) {
        ++m_statistics->calls;
        m_statistics->nanoseconds +=
            std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - m_callStart)
                .count();
    }
    return m_callConnection;
}

int CallWatchdog::callConnection() const
{
    std::lock_guard lock(m_mutex);
    return m_callConnection;
}

bool CallWatchdog::callRunning() const
{
    std::lock_guard lock(m_mutex);
    return m_callDepth > 0;
}

void CallWatchdog::expire(const std::function<bool(const QString &reason)> &act)
{
    std::lock_guard lock(m_mutex);
    // When act did not act, the deadline stays armed and the next tick tries again.
    if (m_deadline && Clock::now() > *m_deadline && act(m_deadlineReason))
        m_deadline.reset();
}

} // namespace excel::calc
