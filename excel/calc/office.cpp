#include "office.h"

#include <com/sun/star/awt/AsyncCallback.hpp>
#include <com/sun/star/awt/XCallback.hpp>
#include <com/sun/star/connection/NoConnectException.hpp>
#include <cppuhelper/implbase1.hxx>
#include <rtl/ref.hxx>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUuid>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace std::chrono_literals;
using std::chrono::steady_clock;

namespace excel::calc
{

namespace
{

// How often an office may ask to be started again while it starts.
constexpr int MaxRestarts = 3;

// Work the office calls back from its main thread. Calls the work makes to
// the office run on that thread, as they belong to the same call chain.
class MainThreadWork : public cppu::WeakImplHelper1<css::awt::XCallback>
{
public:
    explicit MainThreadWork(const std::function<void()> &work) : m_work(work) {}

    void SAL_CALL notify(const css::uno::Any &) override
    {
        {
            std::lock_guard lock(m_mutex);
            if (m_abandoned)
                return;
            m_started = true;
        }
        std::exception_ptr error;
        try {
            m_work();
        } catch (...) {
            error = std::current_exception();
        }
        std::lock_guard lock(m_mutex);
        m_error = error;
        m_done = true;
        m_finished.notify_all();
    }

    // True when the work is done; false when the time passed first.
    bool waitFor(std::chrono::milliseconds limit)
    {
        std::unique_lock lock(m_mutex);
        return m_finished.wait_for(lock, limit, [this] { return m_done; });
    }

    // Makes sure the work never starts; false when it has already started.
    bool abandon()
    {
        std::lock_guard lock(m_mutex);
        m_abandoned = !m_started;
        return m_abandoned;
    }

    std::exception_ptr error()
    {
        std::lock_guard lock(m_mutex);
        return m_error;
    }

private:
    const std::function<void()> &m_work;
    std::mutex m_mutex;
    std::condition_variable m_finished;
    bool m_started = false;
    bool m_abandoned = false;
    bool m_done = false;
    std::exception_ptr m_error;
};

} // namespace

void OfficeInstance::onMainThread(const std::function<void()> &fn)
{
    rtl::Reference<MainThreadWork> work(new MainThreadWork(fn));
    css::awt::AsyncCallback::create(context())->addCallback(
        css::uno::Reference<css::awt::XCallback>(work.get()), css::uno::Any());
    while (!work->waitFor(CallWatchdog::Interval)) {
        if (isRunning() && !m_connection.disposed())
            continue;
        // The office has gone or its connection was dropped. Work that has
        // started fails soon, its calls finding the connection closed; it
        // must end before fn goes away.
        if (!work->abandon())
            work->waitFor(QuitGrace);
        throw css::lang::DisposedException(OUString("LibreOffice has gone."));
    }
    if (std::exception_ptr error = work->error())
        std::rethrow_exception(error);
}

OfficeReferences::OfficeReferences(std::shared_ptr<OfficeInstance> office)
    : m_holdersOffice(std::move(office))
{
    std::lock_guard lock(m_holdersOffice->m_holdersMutex);
    m_holdersOffice->m_holders.insert(this);
}

OfficeReferences::~OfficeReferences()
{
    std::lock_guard lock(m_holdersOffice->m_holdersMutex);
    m_holdersOffice->m_holders.remove(this);
}

namespace
{

// The pipe an office of this process listens on, named for this process and
// the office.
QString newPipeName()
{
    return QStringLiteral("quillmark_%1_%2")
        .arg(QCoreApplication::applicationPid())
        .arg(QUuid::createUuid().toString(QUuid::Id128));
}

} // namespace

OfficeInstance::OfficeInstance(const CalcOptions &options)
    : m_headless(options.headless), m_startTimeoutMs(qMax(1, options.startTimeoutMs)),
      m_callTimeoutMs(qMax(1, options.callTimeoutMs)),
      m_answerWaitMs(qMax(1, options.answerWaitMs)),
      m_process(options.officeProgram, options.headless, m_profile, newPipeName(),
                [this](const ProcessExit &exit) { m_state.processEnded(exit); }),
      m_connection(m_process.pipeName(), [this] { m_state.bridgeDisposed(); }),
      m_watchdog(std::chrono::milliseconds(m_callTimeoutMs),
                 QStringLiteral("LibreOffice did not answer within %1 seconds and was stopped.")
                     .arg(wholeSeconds(m_callTimeoutMs)),
                 options.statistics),
      m_windows([this] { return answerWindows(); })
{
}

std::shared_ptr<OfficeInstance> OfficeInstance::start(const CalcOptions &options)
{
    const QFileInfo program(options.officeProgram);
    if (!program.exists() || !program.isFile()) {
        throw Error(QStringLiteral("LibreOffice was not found at %1. Please install LibreOffice "
                                   "Calc or correct the path of the office program.")
                        .arg(QDir::toNativeSeparators(options.officeProgram)));
    }
    if (!program.isExecutable()) {
        throw Error(QStringLiteral("The office program %1 cannot be run.")
                        .arg(QDir::toNativeSeparators(options.officeProgram)));
    }
    localContext();

    std::shared_ptr<OfficeInstance> office(new OfficeInstance(options));
    QString root = options.profileRoot;
    if (root.isEmpty()) {
        root = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) +
               QStringLiteral("/libreoffice-profiles");
    }
    office->m_profile.claim(root);

    const auto deadline = steady_clock::now() + std::chrono::milliseconds(office->m_startTimeoutMs);
    office->m_watchdog.arm(deadline, office->startTimeoutReason());
    try {
        office->m_process.spawn();
        office->m_watchdog.start([raw = office.get()] { raw->watch(); });
        office->connect(deadline);
    } catch (...) {
        office->shutDown(false);
        throw;
    }
    office->m_watchdog.disarm();
    return office;
}

void OfficeInstance::connect(steady_clock::time_point deadline)
{
    int restarts = 0;
    for (;;) {
        m_process.reap();
        throwIfGone();
        if (const std::optional<ProcessExit> exit = m_process.exit()) {
            if (exit->exitCode == RestartExitCode && ++restarts <= MaxRestarts) {
                m_process.spawn();
                continue;
            }
            throw Error(
                QStringLiteral("LibreOffice stopped while starting (%1).").arg(exit->description));
        }
        try {
            m_connection.connect();
            m_state.connected();
            m_process.recordPipeFiles();
            return;
        } catch (const css::connection::NoConnectException &) {
            // Not listening yet.
        } catch (const css::uno::Exception &e) {
            // The office ended or restarted while we connected: the loop
            // above tells which; anything else is a failure.
            if (!m_process.waitForExit(2s)) {
                throw Error(QStringLiteral("LibreOffice could not be reached: %1")
                                .arg(exceptionMessage(e)));
            }
            continue;
        }
        if (steady_clock::now() >= deadline) {
            kill(startTimeoutReason());
            throwIfGone();
        }
        std::this_thread::sleep_for(50ms);
    }
}

OfficeInstance::~OfficeInstance()
{
    if (!m_detached)
        shutDown(true);
    m_watchdog.stop();
    // A question still waiting for the office returns once the bridge is
    // gone, and no connection is made anew.
    m_connection.close();
    m_windows.stop();
    m_connection.letGo();
    if (!m_detached)
        m_profile.release();
}

QString OfficeInstance::startTimeoutReason() const
{
    return QStringLiteral("LibreOffice did not start within %1 seconds.")
        .arg(wholeSeconds(m_startTimeoutMs));
}

QString OfficeInstance::noAnswerReason() const
{
    return QStringLiteral("LibreOffice does not answer; it has been busy for more than %1 seconds. "
                          "It keeps running with your work: please try again once it responds.")
        .arg(wholeSeconds(m_callTimeoutMs));
}

void OfficeInstance::throwIfGone() const
{
    const QString reason = m_state.goneReason();
    if (!reason.isEmpty())
        throw Error(reason);
}

void OfficeInstance::removeStaleLock(const QString &document)
{
    removeStaleDocumentLock(document, m_profile);
}

QString OfficeInstance::lockHolder(const QString &document)
{
    return documentLockHolder(document);
}

void OfficeInstance::ensureRunning()
{
    if (m_state.phase() == OfficeState::Phase::ConnectionLost)
        settleBrokenConnection();
    m_process.reap();
    throwIfGone();
    if (!m_state.notAnswering()) {
        if (!mayEnd() && m_windows.waitingLongerThan(std::chrono::milliseconds(m_callTimeoutMs)))
            throw Error(noAnswerReason());
        return;
    }
    // Asking for the windows makes the connection anew once the office answers.
    windows(steady_clock::now() + std::chrono::milliseconds(m_answerWaitMs));
    throwIfGone();
    if (m_state.notAnswering())
        throw Error(noAnswerReason());
}

void OfficeInstance::settleBrokenConnection()
{
    m_process.waitForExit(std::chrono::duration_cast<std::chrono::milliseconds>(BridgeGrace));
    if (m_state.lostForGood())
        m_process.kill();
}

bool OfficeInstance::isRunning()
{
    m_process.reap();
    const OfficeState::Phase phase = m_state.phase();
    return phase != OfficeState::Phase::ConnectionLost && phase != OfficeState::Phase::Gone;
}

bool OfficeInstance::mayEnd() const
{
    return m_headless || !m_shown;
}

void OfficeInstance::markShown()
{
    m_shown = true;
}

bool OfficeInstance::wentAway(Failure kind)
{
    const auto away = [this] {
        const OfficeState::Phase phase = m_state.phase();
        return phase == OfficeState::Phase::ConnectionLost || phase == OfficeState::Phase::Gone;
    };
    if (away())
        return true;
    // A call that fails because the office died reports a disposed bridge;
    // the process may need a moment to become reapable.
    if (kind == Failure::Other)
        return false;
    const auto until = steady_clock::now() + 500ms;
    while (steady_clock::now() < until) {
        m_process.reap();
        if (away())
            return true;
        if (kind != Failure::Disposed)
            return false;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

void OfficeInstance::failed(const QString &what, const css::uno::Exception &e, Failure kind)
{
    if (m_state.wasDropped(m_watchdog.callConnection()))
        throw Error(noAnswerReason());
    if (wentAway(kind)) {
        settleBrokenConnection();
        // Dropped meanwhile, if not gone.
        throwIfGone();
        throw Error(noAnswerReason());
    }
    throw Error(QStringLiteral("%1: %2").arg(what, exceptionMessage(e)));
}

void OfficeInstance::detach()
{
    m_detached = true;
}

OfficeInstance::Scope::Scope(OfficeInstance &office) : m_office(office)
{
    m_office.ensureRunning();
    m_office.m_watchdog.callBegins(m_office.m_connection.number());
}

OfficeInstance::Scope::~Scope()
{
    // The call has unwound: nothing of it holds a reference any more.
    const std::optional<int> ended = m_office.m_watchdog.callEnds();
    if (ended && m_office.m_state.holdsDroppedReferences(*ended))
        m_office.letGoOfReferences();
}

void OfficeInstance::watch()
{
    m_process.reap();
    bool dropped = false;
    m_watchdog.expire([&](const QString &reason) {
        if (!m_process.running())
            return false;
        if (mayEnd()) {
            kill(reason);
        } else {
            // The user's office is left alone: only the connection goes,
            // which ends the waiting call.
            dropped = m_state.dropped(m_connection.number());
        }
        return true;
    });
    if (dropped)
        m_connection.dispose();
    // The connection broke. Usually the process has ended and is reaped in a
    // moment; if it lives on, it is of no use any more.
    if (m_brokenConnection.heldLongerThan(m_state.phase() == OfficeState::Phase::ConnectionLost &&
                                              !m_state.closing(),
                                          BridgeGrace) &&
        m_state.lostForGood())
        m_process.kill();
    // A call or question still waits although the office has ended: the
    // connection was not closed with it (a child process may hold it), so
    // close it.
    if (m_orphanedCall.heldLongerThan(!m_process.running() &&
                                          (m_watchdog.callRunning() || m_windows.asking()) &&
                                          !m_connection.disposed(),
                                      1s)) {
        m_connection.dispose();
        m_orphanedCall.restart();
    }
}

void OfficeInstance::kill(const QString &reason)
{
    // Gone first, so that the end the kill causes does not tell another
    // reason.
    m_state.end(reason);
    m_process.kill();
}

void OfficeInstance::letGoOfReferences()
{
    {
        std::lock_guard lock(m_holdersMutex);
        for (OfficeReferences *holder : std::as_const(m_holders))
            holder->letGo();
    }
    m_connection.letGo();
    m_state.referencesLetGo();
}

bool OfficeInstance::reconnect()
{
    if (!m_connection.reconnect())
        return false;
    m_state.reconnected();
    return true;
}

std::optional<std::vector<WindowInfo>> OfficeInstance::answerWindows()
{
    const OfficeState::Phase phase = m_state.phase();
    if (phase == OfficeState::Phase::NotAnswering ||
        (phase == OfficeState::Phase::Reconnecting && !reconnect()))
        return isRunning() ? std::nullopt : std::optional(std::vector<WindowInfo>());
    const Reference<css::frame::XDesktop2> office = desktop();
    if (!office.is())
        return std::nullopt;
    try {
        return listWindows(office);
    } catch (const css::uno::Exception &) {
        // Gone, dropped meanwhile, or a window closed while it was listed.
        if (!isRunning())
            return std::vector<WindowInfo>();
        return std::nullopt;
    }
}

std::optional<std::vector<WindowInfo>> OfficeInstance::windows(steady_clock::time_point until)
{
    m_process.reap();
    if (m_state.phase() == OfficeState::Phase::Gone)
        return std::vector<WindowInfo>();
    return m_windows.ask(until);
}

bool OfficeInstance::showsWindow()
{
    if (!isRunning())
        return false;
    const std::optional<std::vector<WindowInfo>> found =
        windows(steady_clock::now() + std::chrono::milliseconds(m_answerWaitMs));
    if (!found)
        return true;
    return std::any_of(found->begin(), found->end(),
                       [](const WindowInfo &window) { return window.visible; });
}

void OfficeInstance::quit()
{
    ensureRunning();
    shutDown(true);
}

void OfficeInstance::shutDown(bool allowTerminate)
{
    m_process.reap();
    bool running = m_process.running();
    m_state.close();
    // Only an office that may show the user's work is ever dropped for not
    // answering; like one whose user kept it open (cancelled a question about
    // unsaved documents), it is theirs now, and nothing is killed.
    const auto leaveToUser = [this] {
        detach();
        m_connection.dispose();
    };
    if (running && m_state.notAnswering())
        return leaveToUser();
    const css::uno::Reference<css::frame::XDesktop2> office = desktop();
    if (running && allowTerminate && office.is() &&
        m_state.phase() == OfficeState::Phase::Running) {
        bool refused = false;
        try {
            Scope scope(*this);
            refused = !office->terminate();
        } catch (const css::uno::Exception &) {
            // The office usually ends before it answers.
        } catch (const Error &) {
            // It does not answer, or has gone.
            if (!mayEnd() && isRunning())
                return leaveToUser();
        }
        if (refused || m_state.notAnswering())
            return leaveToUser();
        running =
            !m_process.waitForExit(std::chrono::milliseconds(qMin<qint64>(m_callTimeoutMs, 10000)));
    }
    if (running)
        kill(QStringLiteral("LibreOffice has been closed."));
    m_process.waitForExit(QuitGrace);
    m_state.end(QStringLiteral("LibreOffice has been closed."));
    m_connection.dispose();
}

} // namespace excel::calc
