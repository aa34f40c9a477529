#pragma once

// One office process started by this tool and the UNO connection to it.
// Private to the Calc backend: UNO types never leave excel/calc.
//
// The instance's parts are defined by concern: its calls and their failures
// (office.cpp), the call timeout (watchdog.cpp), the office process
// (process.cpp), the UNO connection (connection.cpp) and the questions about
// its windows (officewindows.cpp); its profile folder and the lock files
// are in profile.h.

#include "calcautomation.h"
#include "profile.h"
#include "uno.h"
#include <excel/automation.h>

#include <com/sun/star/bridge/XBridge.hpp>
#include <com/sun/star/connection/XConnection.hpp>
#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/lang/DisposedException.hpp>
#include <com/sun/star/uno/RuntimeException.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>

#include <QSet>
#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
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
    int connection() const;

    // Asks the office to terminate, kills it when it has not ended within a
    // bounded wait, and reaps it. Later operations fail with "closed".
    void quit();
    // Leaves a running office to the user: the destructor will not end it.
    void detach();

    // The documents the office has open, for removing their lock files if
    // the office is killed.
    void documentOpened(const QString &path);
    void documentClosed(const QString &path);
    // Removes the document's lock file when an office of this tool that no
    // longer runs left it behind (one that was killed, or whose tool
    // crashed); other offices' locks stay.
    void removeStaleLock(const QString &document);
    // Who holds the document's lock file ("user on host"); empty when
    // nobody does.
    static QString lockHolder(const QString &document);

    pid_t pid();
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

    css::uno::Reference<css::uno::XComponentContext> context() const;
    css::uno::Reference<css::frame::XDesktop2> desktop() const;

private:
    // Waits the parts of the instance share.
    // How long quit() waits for the office to end by itself before killing it.
    static constexpr std::chrono::seconds QuitGrace{10};
    static constexpr std::chrono::milliseconds WatchInterval{25};
    // How long a broken connection may wait for the office's exit to be seen.
    static constexpr std::chrono::seconds BridgeGrace{1};
    // A timeout in whole seconds, rounded up, for messages.
    static QString wholeSeconds(int ms) { return QString::number((ms + 999) / 1000); }

    OfficeInstance(const CalcOptions &options);

    // --- Calls and their failures (office.cpp) ---
    // Why a call fails while the office does not answer.
    QString noAnswerReason() const;
    enum class Failure { Disposed, Runtime, Other };
    [[noreturn]] void failed(const QString &what, const css::uno::Exception &e, Failure kind);
    // Checks, and for a moment waits, whether a failed call failed because
    // the office went away.
    bool wentAway(Failure kind);
    // After the connection broke: waits a moment for the process to end,
    // then records why the office is gone (killing it if it lives on).
    void settleBrokenConnection();
    // With m_mutex held: marks the office unusable for the given reason.
    void goneLocked(const QString &reason);

    // --- The call timeout (watchdog.cpp) ---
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
    // The watchdog thread's loop.
    void watch();

    // --- The office process (process.cpp) ---
    void spawn();
    // With m_mutex held: reaps the process if it has ended.
    void reapLocked();
    // With m_mutex held: kills the process group and records the reason.
    void killLocked(const QString &reason);
    // Waits until the process has been reaped, up to the given time.
    bool waitForExit(std::chrono::milliseconds limit);
    // Notes the pipe files the office listens on, for removing them if it is
    // killed.
    void recordPipeFiles();
    // With m_mutex held, after the process ended.
    void cleanUpAfterExitLocked();
    void shutDown(bool allowTerminate);

    // --- The UNO connection (connection.cpp) ---
    class BridgeListener;
    friend class BridgeListener;
    friend class OfficeReferences;
    void connect(std::chrono::steady_clock::time_point deadline);
    // Bridges the connection and finds the office's context and desktop; the
    // bridge reports its end as connection number. Throws what UNO throws;
    // the bridge is disposed then.
    void bridge(const css::uno::Reference<css::connection::XConnection> &connection, int number);
    // On the asking thread: connects anew to an office whose connection was
    // dropped. False when it cannot (yet).
    bool reconnect();
    // On the user-interface thread, when the call that dropped the connection
    // has ended: every holder lets go of its references, and so does the
    // office, which may then be connected anew.
    void letGoOfReferences();
    // Disposes the current bridge: a call waiting on it returns at once.
    void disposeBridge();
    // Called by a bridge's listener when that bridge has been disposed.
    void bridgeDisposed(int connection);

    // --- Questions about the office's windows (officewindows.cpp) ---
    // With m_mutex held: starts the asking thread unless it runs.
    void startAskingLocked();
    // The asking thread's loop.
    void answerQuestions();
    // On the asking thread: the office's windows; nullopt when it does not
    // answer or cannot be asked.
    std::optional<std::vector<WindowInfo>> listWindows();

    const QString m_program;
    const bool m_headless;
    const int m_startTimeoutMs;
    const int m_callTimeoutMs;
    ProfileFolder m_profile;
    QSet<QString> m_documents;
    QStringList m_pipeFiles;
    QString m_pipeName;
    bool m_visible = false;
    bool m_detached = false;

    std::mutex m_mutex;
    std::condition_variable m_wake;
    pid_t m_pid = -1;
    bool m_reaped = true;
    QString m_exitDescription;
    QString m_goneReason;
    std::atomic<bool> m_gone{false};
    std::atomic<bool> m_bridgeGone{false};
    std::atomic<bool> m_connected{false};
    std::atomic<bool> m_shown{false};
    // The connection was dropped because the office did not answer; the
    // process was left running.
    std::atomic<bool> m_dropped{false};
    std::atomic<int> m_connection{0};
    int m_droppedConnection = -1;
    // The dropped connection whose references have all been let go of.
    int m_releasedConnection = -1;
    bool m_closing = false;
    int m_callDepth = 0;
    // The connection the outermost running call uses.
    int m_callConnection = 0;
    std::chrono::steady_clock::time_point m_callStart;
    const std::shared_ptr<CallStatistics> m_statistics;
    std::optional<std::chrono::steady_clock::time_point> m_deadline;
    QString m_deadlineReason;
    bool m_stopWatching = false;
    std::thread m_watchdog;

    // The questions about the office's windows (guarded by m_mutex): those
    // asked, those answered, the answer (nullopt: none came), and since when
    // the one being asked waits.
    const int m_answerWaitMs;
    quint64 m_questionsAsked = 0;
    quint64 m_questionsAnswered = 0;
    std::optional<std::vector<WindowInfo>> m_lastAnswer;
    std::optional<std::chrono::steady_clock::time_point> m_askingSince;
    bool m_stopAsking = false;
    std::condition_variable m_questionAsked;
    std::condition_variable m_questionAnswered;
    std::thread m_asker;

    std::mutex m_holdersMutex;
    QSet<OfficeReferences *> m_holders;

    // The connection's objects, replaced when it is made anew.
    mutable std::mutex m_bridgeMutex;
    css::uno::Reference<css::bridge::XBridge> m_bridge;
    css::uno::Reference<css::uno::XComponentContext> m_context;
    css::uno::Reference<css::frame::XDesktop2> m_desktop;
};

} // namespace excel::calc
