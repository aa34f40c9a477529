#pragma once

// The life of one office as its parts report it, from its start to its end
// (officestate.cpp). Private to the Calc backend; needs neither UNO nor an
// office, so that its transitions can be tested alone.

#include "process.h"

#include <QString>

#include <mutex>

namespace excel::calc
{

// What an office instance is, changed only by the events its parts report:
// the process that ended, the bridge that was disposed, the call that timed
// out, the connection made anew. Every change of phase goes through one
// function, which refuses those the table of transitions does not hold; an
// event that does not fit the phase changes nothing and returns false.
// Thread-safe; it calls nothing outside itself, so it may be told of an
// event while the teller holds its own lock.
class OfficeState
{
public:
    enum class Phase {
        // Started; not yet connected.
        Starting,
        // Connected, answering as far as anyone knows.
        Running,
        // The connection broke by itself: the process is expected to end,
        // and is stopped if it does not.
        ConnectionLost,
        // The connection was dropped because a call did not return in time;
        // the process was left running. The call that used the connection
        // still holds references through it.
        NotAnswering,
        // As NotAnswering, with every reference through the dropped
        // connection let go of: it may be made anew.
        Reconnecting,
        // Ended, stopped or given up, for good; goneReason() says why.
        Gone,
    };

    // Whether the table of transitions holds from -> to.
    static bool legal(Phase from, Phase to);

    Phase phase() const;
    // Why the office is gone: the first reason given; empty in any other
    // phase.
    QString goneReason() const;
    // True while the office does not answer: NotAnswering or Reconnecting.
    bool notAnswering() const;
    // True once close() was called.
    bool closing() const;
    // True when connection is the last one dropped for not answering.
    bool wasDropped(int connection) const;
    // True when connection is the one dropped and its references are still
    // held (NotAnswering).
    bool holdsDroppedReferences(int connection) const;

    // The tool ends the office from now on (it quits, or it lets it go): an
    // end that follows is "closed", never "lost" or "stopped unexpectedly".
    // Changes no phase.
    void close();

    // The events. Each returns whether it changed the phase.
    // The first connection was made: Starting -> Running.
    bool connected();
    // The current bridge was disposed: Starting, Running -> ConnectionLost.
    bool bridgeDisposed();
    // A call on connection did not return in time and the connection was
    // dropped: Running, ConnectionLost -> NotAnswering.
    bool dropped(int connection);
    // The references through the dropped connection were let go of:
    // NotAnswering -> Reconnecting.
    bool referencesLetGo();
    // The connection was made anew: Reconnecting -> Running.
    bool reconnected();
    // The process ended as exit says: -> Gone, with the reason told from the
    // phase and the exit. An exit asking for a restart while starting is no
    // end (false).
    bool processEnded(const ProcessExit &exit);
    // The lost connection's process did not end by itself and is stopped:
    // ConnectionLost -> Gone ("lost", or "closed" when closing).
    bool lostForGood();
    // The office is stopped or given up for reason: any phase but Gone ->
    // Gone.
    bool end(const QString &reason);

private:
    // With m_mutex held: the one place the phase changes. Refuses (false) a
    // transition the table does not hold.
    bool enterLocked(Phase to, const QString &reason = QString());

    mutable std::mutex m_mutex;
    Phase m_phase = Phase::Starting;
    QString m_goneReason;
    bool m_closing = false;
    int m_droppedConnection = -1;
};

} // namespace excel::calc
