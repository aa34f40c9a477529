#pragma once

// The call watchdog of an office: the thread that looks after the office
// at short intervals, and the timeout of the call it times (watchdog.cpp).
// Private to the Calc backend.

#include <QString>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace excel::calc
{

// How long a condition the watchdog checks on each of its ticks has held:
// timed from the first tick that finds it holding; a tick that finds it not
// holding starts it over.
class HeldCondition
{
public:
    using Clock = std::chrono::steady_clock;

    // Notes whether the condition holds now. True when it held at an earlier
    // tick already and has held for longer than limit since then.
    bool heldLongerThan(bool holds, Clock::duration limit)
    {
        if (!holds) {
            m_since = Unset;
            return false;
        }
        const Clock::time_point now = Clock::now();
        if (m_since == Unset) {
            m_since = now;
            return false;
        }
        return now - m_since > limit;
    }

    // Times the condition anew from the next tick that finds it holding.
    void restart() { m_since = Unset; }

private:
    static constexpr Clock::time_point Unset = Clock::time_point::min();
    Clock::time_point m_since = Unset;
};

struct CallStatistics;

// The calls to one office and their timeout: the depth of the running calls,
// the connection the outermost one uses, and the time by which it must have
// returned (or the office have started); and a thread that, every Interval
// until stopped, runs the tick it was started with, where the office reaps
// its process and acts on a timeout. Thread-safe.
class CallWatchdog
{
public:
    static constexpr std::chrono::milliseconds Interval{25};
    using Clock = std::chrono::steady_clock;

    // An outermost call must return within callLimit, else the timeout runs
    // out with callReason. Counts each outermost call and its time in
    // statistics (when given).
    CallWatchdog(std::chrono::milliseconds callLimit, QString callReason,
                 std::shared_ptr<CallStatistics> statistics);
    // Stops the thread.
    ~CallWatchdog();
    CallWatchdog(const CallWatchdog &) = delete;
    CallWatchdog &operator=(const CallWatchdog &) = delete;

    // Starts the thread, which runs tick every Interval, never with this
    // object's lock held.
    void start(std::function<void()> tick);
    // Ends the thread once its current tick has returned.
    void stop();

    // From deadline on, the timeout has run out, with reason.
    void arm(Clock::time_point deadline, const QString &reason);
    void disarm();

    // A call begins on connection. The outermost one arms the timeout.
    void callBegins(int connection);
    // A call ends. For the outermost one: disarms the timeout, counts the
    // call, and returns the connection it used; nullopt for an inner one.
    // Once it has returned, expire() no longer acts on the call.
    std::optional<int> callEnds();
    // The connection the outermost running call uses.
    int callConnection() const;
    // True while a call runs.
    bool callRunning() const;

    // When the timeout has run out, runs act with its reason while holding
    // this object's lock, so that the call cannot end meanwhile: a call that
    // ends after act sees what act did. Disarms when act returns true (it
    // acted); act may not call back into this object.
    void expire(const std::function<bool(const QString &reason)> &act);

private:
    const std::chrono::milliseconds m_callLimit;
    const QString m_callReason;
    const std::shared_ptr<CallStatistics> m_statistics;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::thread m_thread;
    int m_callDepth = 0;
    int m_callConnection = 0;
    Clock::time_point m_callStart;
    std::optional<Clock::time_point> m_deadline;
    QString m_deadlineReason;
};

} // namespace excel::calc
