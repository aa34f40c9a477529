#pragma once

// One office process started by this tool and the UNO connection to it.
// Private to the Calc backend: UNO types never leave excel/calc.

#include "automation.h"
#include "calcautomation.h"
#include "uno.h"

#include <com/sun/star/bridge/XBridge.hpp>
#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/lang/DisposedException.hpp>
#include <com/sun/star/uno/RuntimeException.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>

#include <QSet>
#include <QString>

#include <QStringList>
#include <vector>

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

class QLockFile;

namespace excel::calc
{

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

    // Runs fn as one operation on the office. Fails at once with the reason
    // when the office has gone; otherwise stops the office when fn has not
    // returned within the call timeout. A UNO exception escaping fn becomes
    // excel::Error: the reason the office went away when that is what
    // happened, else "<what>: <the office's message>".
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

    // Throws excel::Error with the reason when the office has gone.
    void ensureRunning();
    // False once the office process ended, was stopped or its connection
    // broke. Never blocks.
    bool isRunning();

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
    QString profileFolder() const { return m_profileFolder; }
    bool headless() const { return m_headless; }

    // Whether documents are shown: the visibility the application was given.
    bool visible() const { return m_visible; }
    // The office's top-level windows (frames) with their titles and whether
    // they show. Throws excel::Error when the office cannot be asked.
    std::vector<WindowInfo> windows();
    // Whether a window of the office shows now; false when it cannot be asked.
    bool showsWindow();
    void setVisible(bool visible) { m_visible = visible; }

    css::uno::Reference<css::uno::XComponentContext> context() const { return m_context; }
    css::uno::Reference<css::frame::XDesktop2> desktop() const { return m_desktop; }

private:
    class Scope
    {
    public:
        explicit Scope(OfficeInstance &office);
        ~Scope();

    private:
        OfficeInstance &m_office;
    };
    class BridgeListener;
    friend class BridgeListener;

    OfficeInstance(const CalcOptions &options);

    void spawn();
    void connect(std::chrono::steady_clock::time_point deadline);
    void claimProfileFolder(const QString &root);
    void releaseProfileFolder();

    enum class Failure { Disposed, Runtime, Other };
    [[noreturn]] void failed(const QString &what, const css::uno::Exception &e, Failure kind);
    // Checks, and for a moment waits, whether a failed call failed because
    // the office went away.
    bool wentAway(Failure kind);

    void watch();
    // With m_mutex held: reaps the process if it has ended.
    void reapLocked();
    // With m_mutex held: kills the process group and records the reason.
    void killLocked(const QString &reason);
    // With m_mutex held: marks the office unusable for the given reason.
    void goneLocked(const QString &reason);
    // Waits until the process has been reaped, up to the given time.
    bool waitForExit(std::chrono::milliseconds limit);
    void disposeBridge();
    // After the connection broke: waits a moment for the process to end,
    // then records why the office is gone (killing it if it lives on).
    void settleBrokenConnection();
    // Notes the pipe files the office listens on, for removing them if it is
    // killed.
    void recordPipeFiles();
    // With m_mutex held, after the process ended.
    void cleanUpAfterExitLocked();
    void shutDown(bool allowTerminate);

    const QString m_program;
    const bool m_headless;
    const int m_startTimeoutMs;
    const int m_callTimeoutMs;
    QString m_profileRoot;
    QString m_profileFolder;
    QSet<QString> m_documents;
    QStringList m_pipeFiles;
    QString m_pipeName;
    std::unique_ptr<QLockFile> m_profileLock;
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
    bool m_closing = false;
    int m_callDepth = 0;
    std::chrono::steady_clock::time_point m_callStart;
    const std::shared_ptr<CallStatistics> m_statistics;
    std::optional<std::chrono::steady_clock::time_point> m_deadline;
    QString m_deadlineReason;
    bool m_stopWatching = false;
    std::thread m_watchdog;

    css::uno::Reference<css::bridge::XBridge> m_bridge;
    css::uno::Reference<css::uno::XComponentContext> m_context;
    css::uno::Reference<css::frame::XDesktop2> m_desktop;
};

} // namespace excel::calc
