#include "office.h"

#include "connection.h"
#include "profile.h"

#include <com/sun/star/awt/AsyncCallback.hpp>
#include <com/sun/star/awt/XCallback.hpp>
#include <cppuhelper/implbase1.hxx>
#include <rtl/ref.hxx>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUuid>

using namespace std::chrono_literals;
using std::chrono::steady_clock;

namespace excel::calc
{

namespace
{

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
    while (!work->waitFor(WatchInterval)) {
        if (isRunning() && !m_bridgeGone)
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

OfficeInstance::OfficeInstance(const CalcOptions &options)
    : m_program(options.officeProgram), m_headless(options.headless),
      m_startTimeoutMs(qMax(1, options.startTimeoutMs)),
      m_callTimeoutMs(qMax(1, options.callTimeoutMs)), m_statistics(options.statistics),
      m_answerWaitMs(qMax(1, options.answerWaitMs))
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
    office->m_pipeName = QStringLiteral("quillmark_%1_%2")
                             .arg(QCoreApplication::applicationPid())
                             .arg(QUuid::createUuid().toString(QUuid::Id128));

    const auto deadline = steady_clock::now() + std::chrono::milliseconds(office->m_startTimeoutMs);
    {
        std::lock_guard lock(office->m_mutex);
        office->m_deadline = deadline;
        office->m_deadlineReason = QStringLiteral("LibreOffice did not start within %1 seconds.")
                                       .arg(wholeSeconds(office->m_startTimeoutMs));
    }
    try {
        office->spawn();
        office->m_watchdog = std::thread([raw = office.get()] { raw->watch(); });
        office->connect(deadline);
    } catch (...) {
        office->shutDown(false);
        throw;
    }
    std::lock_guard lock(office->m_mutex);
    office->m_deadline.reset();
    return office;
}

OfficeInstance::~OfficeInstance()
{
    if (!m_detached)
        shutDown(true);
    {
        std::lock_guard lock(m_mutex);
        m_stopWatching = true;
        m_stopAsking = true;
    }
    m_wake.notify_all();
    m_questionAsked.notify_all();
    if (m_watchdog.joinable())
        m_watchdog.join();
    // A question still waiting for the office returns once the bridge is gone.
    disposeBridge();
    if (m_asker.joinable())
        m_asker.join();
    {
        std::lock_guard lock(m_bridgeMutex);
        m_desktop.clear();
        m_context.clear();
        m_bridge.clear();
    }
    if (!m_detached)
        m_profile.release();
}

QString OfficeInstance::noAnswerReason() const
{
    return QStringLiteral("LibreOffice does not answer; it has been busy for more than %1 seconds. "
                          "It keeps running with your work: please try again once it responds.")
        .arg(wholeSeconds(m_callTimeoutMs));
}

void OfficeInstance::documentOpened(const QString &path)
{
    std::lock_guard lock(m_mutex);
    m_documents.insert(path);
}

void OfficeInstance::documentClosed(const QString &path)
{
    std::lock_guard lock(m_mutex);
    m_documents.remove(path);
}

void OfficeInstance::removeStaleLock(const QString &document)
{
    removeStaleDocumentLock(document, m_profile);
}

QString OfficeInstance::lockHolder(const QString &document)
{
    return documentLockHolder(document);
}

void OfficeInstance::goneLocked(const QString &reason)
{
    if (m_gone)
        return;
    m_goneReason = reason;
    m_gone = true;
}

void OfficeInstance::ensureRunning()
{
    if (m_bridgeGone && !m_gone && !m_dropped)
        settleBrokenConnection();
    {
        std::lock_guard lock(m_mutex);
        reapLocked();
        if (m_gone)
            throw Error(m_goneReason);
        if (!m_dropped) {
            if (!mayEnd() && m_askingSince &&
                steady_clock::now() - *m_askingSince > std::chrono::milliseconds(m_callTimeoutMs))
                throw Error(noAnswerReason());
            return;
        }
    }
    // Asking for the windows makes the connection anew once the office answers.
    windows(steady_clock::now() + std::chrono::milliseconds(m_answerWaitMs));
    std::lock_guard lock(m_mutex);
    if (m_gone)
        throw Error(m_goneReason);
    if (m_dropped)
        throw Error(noAnswerReason());
}

void OfficeInstance::settleBrokenConnection()
{
    waitForExit(std::chrono::duration_cast<std::chrono::milliseconds>(BridgeGrace));
    std::lock_guard lock(m_mutex);
    if (!m_gone)
        killLocked(m_closing ? QStringLiteral("LibreOffice has been closed.")
                             : QStringLiteral("The connection to LibreOffice was lost."));
}

bool OfficeInstance::isRunning()
{
    std::lock_guard lock(m_mutex);
    reapLocked();
    return !m_gone && (!m_bridgeGone || m_dropped);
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
    if (m_gone || m_bridgeGone)
        return true;
    // A call that fails because the office died reports a disposed bridge;
    // the process may need a moment to become reapable.
    if (kind == Failure::Other)
        return false;
    const auto until = steady_clock::now() + 500ms;
    while (steady_clock::now() < until) {
        {
            std::lock_guard lock(m_mutex);
            reapLocked();
            if (m_gone || m_bridgeGone)
                return true;
        }
        if (kind != Failure::Disposed)
            return false;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

void OfficeInstance::failed(const QString &what, const css::uno::Exception &e, Failure kind)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_callConnection == m_droppedConnection)
            throw Error(noAnswerReason());
    }
    if (wentAway(kind)) {
        settleBrokenConnection();
        std::lock_guard lock(m_mutex);
        throw Error(m_goneReason);
    }
    throw Error(QStringLiteral("%1: %2").arg(what, exceptionMessage(e)));
}

void OfficeInstance::detach()
{
    m_detached = true;
}

} // namespace excel::calc
