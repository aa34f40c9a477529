/*
 * Lists the office's frames (title and visibility) on a background thread so that callers can wait
 * for the answer with a deadline instead of blocking on UNO. windows() raises m_questionsAsked,
 * wakes the asker thread and waits until m_questionsAnswered reaches its own number. The thread
 * runs listWindows() without the mutex and then publishes m_lastAnswer under it. listWindows()
 * gives an empty list for an office that no longer runs and nullopt when it cannot tell.
 * showsWindow() counts a missing answer as a window still shown.
 */
#include "office.h"

#include <com/sun/star/awt/XWindow2.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/frame/XFrames.hpp>

#include <algorithm>

using std::chrono::steady_clock;

namespace excel::calc
{

// Must be called with m_mutex held. It starts the asker at most once while the thread is joinable,
// and never after m_stopAsking is set.
void OfficeInstance::startAskingLocked()
{
    if (!m_asker.joinable() && !m_stopAsking)
        m_asker = std::thread([this] { answerQuestions(); });
}

void OfficeInstance::answerQuestions()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_questionAsked.wait(
            lock, [this] { return m_stopAsking || m_questionsAsked > m_questionsAnswered; });
        // A stop request wins over questions that are still pending, so shutdown does not wait for
        // one more listing.
        if (m_stopAsking)
            return;
        // Snapshot taken before unlocking. If question 4 arrives while question 3 is being listed,
        // answered becomes 3, the wait predicate still holds, and the loop lists again for 4.
        const quint64 asked = m_questionsAsked;
        m_askingSince = steady_clock::now();
        // The mutex is released during the UNO calls so that windows() callers can time out and
        // new questions can be posted meanwhile.
        lock.unlock();
        std::optional<std::vector<WindowInfo>> answer = listWindows();
        lock.lock();
        m_askingSince.reset();
        m_lastAnswer = std::move(answer);
        m_questionsAnswered = asked;
        m_questionAnswered.notify_all();
    }
}

std::optional<std::vector<WindowInfo>> OfficeInstance::listWindows()
{
    // A dropped connection is reconnected only once it has been released. Until then, or when
    // reconnecting fails, the result is "unknown" for a live process and empty for a dead one.
    if (m_dropped) {
        bool released;
        {
            std::lock_guard lock(m_mutex);
            released = m_releasedConnection == m_droppedConnection;
        }
        if (!released || !reconnect())
            return isRunning() ? std::nullopt : std::optional(std::vector<WindowInfo>());
    }
    const Reference<css::frame::XDesktop2> office = desktop();
    if (!office.is())
        return std::nullopt;
    try {
        std::vector<WindowInfo> windows;
        Reference<css::container::XIndexAccess> frames(office->getFrames(), UNO_QUERY_THROW);
        for (sal_Int32 i = 0; i < frames->getCount(); ++i) {
            Reference<css::frame::XFrame> frame(frames->getByIndex(i), UNO_QUERY);
            if (!frame.is())
                continue;
            WindowInfo info;
            OUString title;
            Reference<css::beans::XPropertySet>(frame, UNO_QUERY_THROW)
                ->getPropertyValue(OUString("Title")) >>= title;
            info.title = toQString(title);
            Reference<css::awt::XWindow2> window(frame->getContainerWindow(), UNO_QUERY);
            info.visible = window.is() && window->isVisible();
            windows.push_back(info);
        }
        return windows;
    } catch (const css::uno::Exception &) {
        // Gone, dropped meanwhile, or a window closed while it was listed.
        if (!isRunning())
            return std::vector<WindowInfo>();
        return std::nullopt;
    }
}

// Returns nullopt when the deadline passes first. Because every answer bumps m_questionsAnswered,
// an answer to a later question also satisfies an earlier waiter.
std::optional<std::vector<WindowInfo>> OfficeInstance::windows(steady_clock::time_point until)
{
    std::unique_lock lock(m_mutex);
    reapLocked();
    if (m_gone)
        return std::vector<WindowInfo>();
    startAskingLocked();
    const quint64 question = ++m_questionsAsked;
    m_questionAsked.notify_one();
    if (!m_questionAnswered.wait_until(lock, until,
                                       [&] { return m_questionsAnswered >= question; }))
        return std::nullopt;
    return m_lastAnswer;
}

bool OfficeInstance::showsWindow()
{
    if (!isRunning())
        return false;
    const std::optional<std::vector<WindowInfo>> found =
        windows(steady_clock::now() + std::chrono::milliseconds(m_answerWaitMs));
    // An office that does not answer in time is treated as still showing a window, so a hung
    // office is never taken for a closed one.
    if (!found)
        return true;
    return std::any_of(found->begin(), found->end(),
                       [](const WindowInfo &window) { return window.visible; });
}

} // namespace excel::calc
