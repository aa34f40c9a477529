/*
 * Keeps one office's phase, the reason it is gone and the number of the connection dropped for not
 * answering, all under one mutex. Each event method takes the lock, checks any further condition
 * on the current phase, then asks enterLocked for the move; enterLocked consults legal's table and
 * refuses what it does not hold, leaving everything unchanged and returning false. Gone has no way
 * out, so once reached nothing changes again.
 */
#include "officestate.h"

namespace excel::calc
{

using Phase = OfficeState::Phase;

// Nothing leads back to Starting and nothing leaves Gone; the final return covers a value outside
// the enum.
bool OfficeState::legal(Phase from, Phase to)
{
    switch (from) {
    case Phase::Starting:
        return to == Phase::Running || to == Phase::ConnectionLost || to == Phase::Gone;
    case Phase::Running:
        return to == Phase::ConnectionLost || to == Phase::NotAnswering || to == Phase::Gone;
    case Phase::ConnectionLost:
        return to == Phase::NotAnswering || to == Phase::Gone;
    case Phase::NotAnswering:
        return to == Phase::Reconnecting || to == Phase::Gone;
    case Phase::Reconnecting:
        return to == Phase::Running || to == Phase::Gone;
    case Phase::Gone:
        return false;
    }
    return false;
}

bool OfficeState::enterLocked(Phase to, const QString &reason)
{
    if (!legal(m_phase, to))
        return false;
    m_phase = to;
    // Only Gone records a reason; since Gone cannot be left, a later end() is refused and the
    // first reason stays.
    if (to == Phase::Gone)
        m_goneReason = reason;
    return true;
}

Phase OfficeState::phase() const
{
    std::lock_guard lock(m_mutex);
    return m_phase;
}

QString OfficeState::goneReason() const
{
    std::lock_guard lock(m_mutex);
    return m_goneReason;
}

bool OfficeState::notAnswering() const
{
    std::lock_guard lock(m_mutex);
    return m_phase == Phase::NotAnswering || m_phase == Phase::Reconnecting;
}

bool OfficeState::closing() const
{
    std::lock_guard lock(m_mutex);
    return m_closing;
}

bool OfficeState::wasDropped(int connection) const
{
    std::lock_guard lock(m_mutex);
    return connection == m_droppedConnection;
}

bool OfficeState::holdsDroppedReferences(int connection) const
{
    std::lock_guard lock(m_mutex);
    return m_phase == Phase::NotAnswering && connection == m_droppedConnection;
}

void OfficeState::close()
{
    std::lock_guard lock(m_mutex);
    m_closing = true;
}

bool OfficeState::connected()
{
    std::lock_guard lock(m_mutex);
    // The table also allows Reconnecting -> Running; checking for Starting here leaves that move
    // to reconnected() alone.
    return m_phase == Phase::Starting && enterLocked(Phase::Running);
}

bool OfficeState::bridgeDisposed()
{
    std::lock_guard lock(m_mutex);
    // A dropped connection's bridge is disposed on purpose: no transition.
    return enterLocked(Phase::ConnectionLost);
}

bool OfficeState::dropped(int connection)
{
    std::lock_guard lock(m_mutex);
    // The connection number is stored only when the move succeeds, so a refused drop (for example
    // while Reconnecting) keeps the number dropped before.
    if (!enterLocked(Phase::NotAnswering))
        return false;
    m_droppedConnection = connection;
    return true;
}

bool OfficeState::referencesLetGo()
{
    std::lock_guard lock(m_mutex);
    return enterLocked(Phase::Reconnecting);
}

bool OfficeState::reconnected()
{
    std::lock_guard lock(m_mutex);
    return m_phase == Phase::Reconnecting && enterLocked(Phase::Running);
}

bool OfficeState::processEnded(const ProcessExit &exit)
{
    std::lock_guard lock(m_mutex);
    if (m_phase == Phase::Starting) {
        // The phase stays Starting, so the connection attempt can wait for the restarted process.
        if (exit.exitCode == RestartExitCode)
            return false; // a restart while starting, not an ending
        return enterLocked(
            Phase::Gone,
            QStringLiteral("LibreOffice stopped while starting (%1).").arg(exit.description));
    }
    // After close(), or on exit code 0, the end reads as closed in any phase past Starting; any
    // other exit reports its description.
    if (m_closing || exit.exitCode == 0)
        return enterLocked(Phase::Gone, QStringLiteral("LibreOffice has been closed."));
    return enterLocked(
        Phase::Gone,
        QStringLiteral("LibreOffice has stopped unexpectedly (%1).").arg(exit.description));
}

bool OfficeState::lostForGood()
{
    std::lock_guard lock(m_mutex);
    // Only from ConnectionLost; m_closing picks which of the two messages is kept.
    return m_phase == Phase::ConnectionLost &&
           enterLocked(Phase::Gone,
                       m_closing ? QStringLiteral("LibreOffice has been closed.")
                                 : QStringLiteral("The connection to LibreOffice was lost."));
}

bool OfficeState::end(const QString &reason)
{
    std::lock_guard lock(m_mutex);
    return enterLocked(Phase::Gone, reason);
}

} // namespace excel::calc
