/*
 * Lists an office's frames and asks the window question on a helper thread so that callers can
 * give up on a slow office. ask raises a question counter under the mutex, wakes answerQuestions
 * and waits on a second condition until the answered counter reaches its number or the deadline
 * passes. The thread records when it starts asking, drops the lock while m_answer runs, then
 * stores the answer and marks every question asked up to that start as answered. stop sets the
 * flag, wakes the thread and joins it, and the destructor calls stop before the members go.
 */
#include "windowquery.h"

#include <com/sun/star/awt/XWindow2.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/frame/XFrames.hpp>

namespace excel::calc
{

std::vector<WindowInfo> listWindows(const Reference<css::frame::XDesktop2> &desktop)
{
    std::vector<WindowInfo> windows;
    // UNO_QUERY_THROW: a desktop whose frame collection lacks index access throws rather than
    // giving an empty list.
    Reference<css::container::XIndexAccess> frames(desktop->getFrames(), UNO_QUERY_THROW);
    for (sal_Int32 i = 0; i < frames->getCount(); ++i) {
        // An element that is not a frame is skipped, not treated as an error.
        Reference<css::frame::XFrame> frame(frames->getByIndex(i), UNO_QUERY);
        if (!frame.is())
            continue;
        WindowInfo info;
        OUString title;
        // The title is read as a property: a frame without a property set throws, and a Title that
        // is not a string leaves title empty.
        Reference<css::beans::XPropertySet>(frame, UNO_QUERY_THROW)
            ->getPropertyValue(OUString("Title")) >>= title;
        info.title = toQString(title);
        Reference<css::awt::XWindow2> window(frame->getContainerWindow(), UNO_QUERY);
        // A container window that lacks XWindow2 counts as not visible.
        info.visible = window.is() && window->isVisible();
        windows.push_back(info);
    }
    return windows;
}

WindowQuery::WindowQuery(std::function<Answer()> answer) : m_answer(std::move(answer)) {}

WindowQuery::~WindowQuery()
{
    stop();
}

WindowQuery::Answer WindowQuery::ask(Clock::time_point until)
{
    std::unique_lock lock(m_mutex);
    // The thread starts with the first question and is not restarted after stop, so asking after
    // stop just waits until the deadline and gets nullopt.
    if (!m_asker.joinable() && !m_stop)
        m_asker = std::thread([this] { answerQuestions(); });
    // Numbers start at 1; question n is answered by any run of m_answer that began after n was
    // counted.
    const quint64 question = ++m_questionsAsked;
    m_questionAsked.notify_one();
    // A question that timed out stays counted, and the next answer the thread produces covers it
    // along with any later ones.
    if (!m_questionAnswered.wait_until(lock, until,
                                       [&] { return m_questionsAnswered >= question; }))
        return std::nullopt;
    // The answer may come from a run that also answered later questions, and it is nullopt when
    // m_answer gave none.
    return m_lastAnswer;
}

bool WindowQuery::asking() const
{
    std::lock_guard lock(m_mutex);
    return m_askingSince.has_value();
}

bool WindowQuery::waitingLongerThan(std::chrono::milliseconds limit) const
{
    std::lock_guard lock(m_mutex);
    return m_askingSince && Clock::now() - *m_askingSince > limit;
}

void WindowQuery::stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    // Notified outside the lock; the thread sees m_stop through its wait predicate, and join waits
    // for any m_answer call in progress.
    m_questionAsked.notify_all();
    if (m_asker.joinable())
        m_asker.join();
}

void WindowQuery::answerQuestions()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_questionAsked.wait(lock,
                             [this] { return m_stop || m_questionsAsked > m_questionsAnswered; });
        if (m_stop)
            return;
        // Snapshot taken before unlocking: questions asked while m_answer runs get numbers above
        // it and cause another round.
        const quint64 asked = m_questionsAsked;
        m_askingSince = Clock::now();
        // The lock is released during the call so that ask can time out and asking() and
        // waitingLongerThan() can report the wait.
        lock.unlock();
        Answer answer = m_answer();
        lock.lock();
        m_askingSince.reset();
        m_lastAnswer = std::move(answer);
        // Every question up to the snapshot is answered at once, and notify_all wakes each of
        // their askers.
        m_questionsAnswered = asked;
        m_questionAnswered.notify_all();
    }
}

} // namespace excel::calc
