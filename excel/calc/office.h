#pragma once

// One office process started by this tool and the UNO connection to it.
// Private to the Calc backend: UNO types never leave excel/calc.
//
// OfficeInstance composes parts that each keep their own state under their
// own lock: the process (process.h), the UNO connection (connection.h), the
// call watchdog (watchdog.h) and the questions about its windows
// (windowquery.h). The parts report what happens to them (the process
// ended, the bridge was disposed, a call timed out, the connection was made
// anew) to the instance's OfficeState (officestate.h), which alone says what
// the office is: starting, running, its connection lost, not answering,
// reconnecting, or gone. office.cpp holds the calls and their failures and
// the instance's reactions to its parts; its profile folder and the lock
// files are in profile.h.

#include "calcautomation.h"
#include "connection.h"
#include "officestate.h"
#include "process.h"
#include "profile.h"
#include "uno.h"
#include "watchdog.h"
#include "windowquery.h"
#include <excel/automation.h>

#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/lang/DisposedException.hpp>
#include <com/sun/star/uno/RuntimeException.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>

#include <QSet>
#include <QString>

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace excel::calc
{

class OfficeInstance;

// Something that keeps references to objects of an office between calls.
// When the connection to the office has been dropped, every such holder lets
// go of its references before the office is connected anew: a reference that
// outlived its connection would otherwise be handed out again, dead, by the
// new connection for an object of the same identity. Made, used and ended on
// the user-interface thread.
class OfficeReferences
{
public:
    explicit OfficeReferences(std::shared_ptr<OfficeInstance> office);
    virtual ~OfficeReferences();
    OfficeReferences(const OfficeReferences &) = delete;
    OfficeReferences &operator=(const OfficeReferences &) = delete;

    // Lets go of every reference into the office.
    virtual void letGo() = 0;

private:
    std::shared_ptr<OfficeInstance> m_holdersOffice;
};

class OfficeInstance
{
public:
    // Starts the office program with a free profile folder under the profile
    // root and connects to it. Throws excel::Error when the program is
    // missing, the process ends while starting or the start takes longer
    // than the start timeout; no process is left behind then.
    static std::shared_ptr<OfficeInstance> start(const CalcOptions &options);

    // Ends a still running office unless it was detached.
    ~OfficeInstance();

    OfficeInstance(const OfficeInstance &) = delete;
    OfficeInstance &operator=(const OfficeInstance &) = delete;

    // Runs fn as one operation on the office, from the user-interface thread.
    // Fails at once with the reason when the office has gone, and with
    // "LibreOffice does not answer ..." while it is known not to answer.
    // When fn has not returned within the call timeout, an office that may
    // be ended (see mayEnd) is stopped; any other is left running with its
    // documents: the connection to it is dropped, which fails fn with "does
    // not answer", and made anew once the office answers again (objects found
    // through the old connection must then be found again; see connection).
    // A UNO exception escaping fn becomes excel::Error: the reason the office
    // went away or does not answer when that is what happened, else
    // "<what>: <the office's message>".
    template <typename F> auto call(const QString &what, F &&fn) -> decltype(fn())
    {
        Scope scope(*this);
        try {
            return fn();
        } catch (const css::lang::DisposedException &e) {
            failed(what, e, Failure::Disposed);
        } catch (const css::uno::RuntimeException &e) {
            failed(what, e, Failure::Runtime);
        } catch (const css::uno::Exception &e) {
            failed(what, e, Failure::Other);
        }
    }

    // Runs fn on the office's main thread, the one its windows belong to,
    // and returns when it is done; for work that creates or shows windows or
    // uses the clipboard, which the office's toolkit does reliably only
    // there. Meant for use inside call(): what fn throws is thrown here, and
    // an office that goes away meanwhile fails it like any other call.
    void onMainThread(const std::function<void()> &fn);

    // Throws excel::Error with the reason when the office has gone, or when
    // it does not answer: its connection was dropped and could not be made
    // anew within the answer wait, or (for an office that may not be ended)
    // a question about its windows has waited longer than the call timeout.
    void ensureRunning();
    // False once the office process ended, was stopped or its connection
    // broke by itself; an office whose connection was dropped because it did
    // not answer still runs. Never blocks.
    bool isRunning();

    // True while the office may be ended when a call to it does not return in
    // time: it runs headless, or it has never been asked to show a window.
    bool mayEnd() const;
    // From now on the office may show the user windows, and with them work
    // the user has not saved: it is never ended for not answering.
    void markShown();
    // The number of the connection to the office: it grows each time the
    // connection is made anew after it was dropped.
    int connection() const { return m_connection.number(); }

    // Asks the office to terminate, kills it when it has not ended within a
    // bounded wait, and reaps it. Later operations fail with "closed".
    void quit();
    // Leaves a running office to the user: the destructor will not end it.
    void detach();

    // The documents the office has open, for removing their lock files if
    // the office is killed.
    void documentOpened(const QString &path) { m_process.documentOpened(path); }
    void documentClosed(const QString &path) { m_process.documentClosed(path); }
    // Removes the document's lock file when an office of this tool that no
    // longer runs left it behind (one that was killed, or whose tool
    // crashed); other offices' locks stay.
    void removeStaleLock(const QString &document);
    // Who holds the document's lock file ("user on host"); empty when
    // nobody does.
    static QString lockHolder(const QString &document);

    pid_t pid() { return m_process.pid(); }
    QString profileFolder() const { return m_profile.folder(); }
    bool headless() const { return m_headless; }

    // Whether documents are shown: the visibility the application was given.
    bool visible() const { return m_visible; }
    // Asks the office, on a thread of its own, for its top-level windows
    // (frames) with their titles and whether they show; a connection that was
    // dropped is made anew first. Returns the answer to a question asked
    // now: nullopt when the office did not give it by until (it is busy or
    // stopped; the question stays open, and a later one is answered when the
    // office answers again), and no windows when the office has gone. Never
    // throws; the calling thread waits at most until until.
    std::optional<std::vector<WindowInfo>> windows(std::chrono::steady_clock::time_point until);
    // Whether a window of the office shows now, asked as windows() does with
    // the answer wait; an office that does not answer in time counts as
    // showing the windows it has.
    bool showsWindow();
    void setVisible(bool visible) { m_visible = visible; }

    css::uno::Reference<css::uno::XComponentContext> context() const
    {
        return m_connection.context();
    }
    css::uno::Reference<css::frame::XDesktop2> desktop() const { return m_connection.desktop(); }

private:
    // How long quit() waits for the office to end by itself before killing it.
    static constexpr std::chrono::seconds QuitGrace{10};
    // How long a broken connection may wait for the office's exit to be seen.
    static constexpr std::chrono::seconds BridgeGrace{1};
    // A timeout in whole seconds, rounded up, for messages.
    static QString wholeSeconds(int ms) { return QString::number((ms + 999) / 1000); }

    OfficeInstance(const CalcOptions &options);

    // --- Calls and their failures ---
    // Why a call fails while the office does not answer.
    QString noAnswerReason() const;
    // Throws excel::Error with the reason when the office has gone.
    void throwIfGone() const;
    enum class Failure { Disposed, Runtime, Other };
    [[noreturn]] void failed(const QString &what, const css::uno::Exception &e, Failure kind);
    // Checks, and for a moment waits, whether a failed call failed because
    // the office went away.
    bool wentAway(Failure kind);
    // After the connection broke: waits a moment for the process to end,
    // then gives the office up (killing it if it lives on).
    void settleBrokenConnection();

    // One call from its start to its end: arms the call timeout for the
    // outermost call, counts it, and after a dropped connection lets go of
    // the references once the call that used it has unwound.
    class Scope
    {
    public:
        explicit Scope(OfficeInstance &office);
        ~Scope();

    private:
        OfficeInstance &m_office;
    };

    // --- The instance's reactions to its parts ---
    // Why the office is stopped when it has not started in time.
    QString startTimeoutReason() const;
    // Connects to the office while it starts, starting it again when it asks
    // for that; on failure throws excel::Error with the reason.
    void connect(std::chrono::steady_clock::time_point deadline);
    // The watchdog's tick: reaps the process, and acts when the call timeout
    // ran out, a broken connection's process lives on, or a call or question
    // still waits on the connection of an office that has ended.
    void watch();
    // Gives the office up for reason and kills its process.
    void kill(const QString &reason);
    // On the asking thread: connects anew to an office whose connection was
    // dropped. False when it cannot (yet).
    bool reconnect();
    // On the user-interface thread, when the call that dropped the connection
    // has ended: every holder lets go of its references, and so does the
    // connection, which may then be made anew.
    void letGoOfReferences();
    // On the asking thread: the office's windows, connecting anew first if
    // the connection was dropped; nullopt when it does not answer or cannot
    // be asked.
    std::optional<std::vector<WindowInfo>> answerWindows();
    void shutDown(bool allowTerminate);

    friend class OfficeReferences;

    const bool m_headless;
    const int m_startTimeoutMs;
    const int m_callTimeoutMs;
    const int m_answerWaitMs;
    ProfileFolder m_profile;
    bool m_visible = false;
    bool m_detached = false;
    std::atomic<bool> m_shown{false};

    // The parts; those below m_state report to it. Their locks are taken in
    // this order only: the watchdog's, the process's, the state's (the state
    // calls nothing); the connection's and the window query's are never held
    // while another is taken.
    OfficeState m_state;
    OfficeProcess m_process;
    OfficeConnection m_connection;
    CallWatchdog m_watchdog;
    WindowQuery m_windows;
    // How long the watchdog's conditions have held (its thread's own).
    HeldCondition m_brokenConnection;
    HeldCondition m_orphanedCall;

    std::mutex m_holdersMutex;
    QSet<OfficeReferences *> m_holders;
};

} // namespace excel::calc
