#pragma once

// The questions about an office's windows, asked on a thread of their own
// so that nobody waits long for a busy office (windowquery.cpp). Private to
// the Calc backend.

#include "uno.h"
#include <excel/automation.h>

#include <com/sun/star/frame/XDesktop2.hpp>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace excel::calc
{

// The office's top-level windows (frames) with their titles and whether they
// show. Throws what UNO throws.
std::vector<WindowInfo> listWindows(const css::uno::Reference<css::frame::XDesktop2> &desktop);

// Asks the office about its windows on a thread of its own, started with
// the first question. The thread asks the office once for all questions
// waiting then; a question whose asker stopped waiting stays open and is
// answered by the next answer that comes. Thread-safe.
class WindowQuery
{
public:
    using Answer = std::optional<std::vector<WindowInfo>>;
    using Clock = std::chrono::steady_clock;

    // answer is run on the asking thread for each question: the office's
    // windows, nullopt when it does not answer or cannot be asked.
    explicit WindowQuery(std::function<Answer()> answer);
    // Stops the thread (see stop()).
    ~WindowQuery();
    WindowQuery(const WindowQuery &) = delete;
    WindowQuery &operator=(const WindowQuery &) = delete;

    // Asks now and waits for the answer until until: nullopt when it did not
    // come by then.
    Answer ask(Clock::time_point until);
    // True while a question is being asked.
    bool asking() const;
    // True while the question being asked has waited for longer than limit.
    bool waitingLongerThan(std::chrono::milliseconds limit) const;
    // Asks nothing more and ends the thread, waiting for the question being
    // asked to return (the caller makes sure it does: it disposes the
    // connection first).
    void stop();

private:
    // The asking thread's loop.
    void answerQuestions();

    const std::function<Answer()> m_answer;

    mutable std::mutex m_mutex;
    quint64 m_questionsAsked = 0;
    quint64 m_questionsAnswered = 0;
    // The last answer (nullopt: none came).
    Answer m_lastAnswer;
    // Since when the question being asked waits.
    std::optional<Clock::time_point> m_askingSince;
    bool m_stop = false;
    std::condition_variable m_questionAsked;
    std::condition_variable m_questionAnswered;
    std::thread m_asker;
};

} // namespace excel::calc
