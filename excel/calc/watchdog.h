#pragma once

// The watchdog of an office: a thread that reaps the office process when it
// ends and acts when a call has run past the call timeout or the connection
// has broken (watchdog.cpp). Private to the Calc backend.

#include <chrono>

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

} // namespace excel::calc
