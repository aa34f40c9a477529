#include "office.h"

#include <com/sun/star/awt/AsyncCallback.hpp>
#include <com/sun/star/awt/XCallback.hpp>
#include <com/sun/star/awt/XWindow2.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/bridge/BridgeFactory.hpp>
#include <com/sun/star/connection/Connector.hpp>
#include <com/sun/star/connection/NoConnectException.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/frame/XFrames.hpp>
#include <com/sun/star/lang/DisposedException.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/lang/XEventListener.hpp>
#include <cppuhelper/bootstrap.hxx>
#include <cppuhelper/implbase1.hxx>
#include <rtl/ref.hxx>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>
#include <QUrl>
#include <QUuid>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

using namespace std::chrono_literals;
using std::chrono::steady_clock;

namespace excel::calc
{

QString exceptionMessage(const css::uno::Exception &e)
{
    QString message = toQString(e.Message).trimmed();
    if (message.isEmpty())
        message = QStringLiteral("LibreOffice gave no reason");
    return message;
}

namespace
{

// The office exits with this code on its first start with a new profile and
// expects to be started again.
constexpr int RestartExitCode = 81;
constexpr int MaxRestarts = 3;
// How long quit() waits for the office to end by itself before killing it.
constexpr auto QuitGrace = 10s;
constexpr auto WatchInterval = 25ms;
// How long a broken connection may wait for the office's exit to be seen.
constexpr auto BridgeGrace = 1s;

QString seconds(int ms)
{
    return QString::number((ms + 999) / 1000);
}

// The UNO runtime of this process, bootstrapped once from the office's
// program folder and kept for the life of the process.
css::uno::Reference<css::uno::XComponentContext> localContext()
{
    static std::mutex mutex;
    static css::uno::Reference<css::uno::XComponentContext> context;
    std::lock_guard lock(mutex);
    if (!context.is()) {
        if (!qEnvironmentVariableIsSet("URE_BOOTSTRAP")) {
            qputenv("URE_BOOTSTRAP", QByteArray("vnd.sun.star.pathname:") +
                                         LIBREOFFICE_PROGRAM_DIR + "/fundamentalrc");
        }
        try {
            context = cppu::defaultBootstrap_InitialComponentContext();
        } catch (const css::uno::Exception &e) {
            throw Error(QStringLiteral("The LibreOffice runtime could not be loaded: %1")
                            .arg(exceptionMessage(e)));
        } catch (const cppu::BootstrapException &e) {
            throw Error(QStringLiteral("The LibreOffice runtime could not be loaded: %1")
                            .arg(toQString(e.getMessage())));
        }
    }
    return context;
}

QString describeExit(int status)
{
    if (WIFSIGNALED(status)) {
        const int sig = WTERMSIG(status);
        return QStringLiteral("killed by signal %1 (%2)")
            .arg(sig)
            .arg(QString::fromLocal8Bit(strsignal(sig)));
    }
    if (WIFEXITED(status))
        return QStringLiteral("exit status %1").arg(WEXITSTATUS(status));
    return QStringLiteral("status %1").arg(status);
}

// True when pid is a running process whose command line mentions needle.
bool processMentions(pid_t pid, const QByteArray &needle)
{
    if (pid <= 0 || (::kill(pid, 0) != 0 && errno != EPERM))
        return false;
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!cmdline.open(QIODevice::ReadOnly))
        return false;
    return cmdline.readAll().contains(needle);
}

QByteArray profileUrl(const QString &folder)
{
    return QUrl::fromLocalFile(folder).toEncoded();
}

// The office's lock file of a document.
QString lockFileOf(const QString &document)
{
    const QFileInfo info(document);
    return info.dir().filePath(QStringLiteral(".~lock.%1#").arg(info.fileName()));
}

// The profile URL of the office that holds a lock file (its last field), or
// empty when there is none.
QByteArray lockOwner(const QString &lockFile)
{
    QFile file(lockFile);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    QByteArray entry = file.read(4096).trimmed();
    if (entry.endsWith(';'))
        entry.chop(1);
    return entry.mid(entry.lastIndexOf(',') + 1);
}

// True when an office left behind by an earlier run of this tool still uses
// the profile folder.
bool orphanOfficeUses(const QString &folder)
{
    QFile pidFile(folder + QStringLiteral(".pid"));
    if (!pidFile.open(QIODevice::ReadOnly))
        return false;
    return processMentions(pidFile.readAll().trimmed().toInt(), profileUrl(folder));
}

} // namespace

// Notices that a bridge to the office has been disposed: the connection
// broke, the office ended, or the connection was dropped.
class OfficeInstance::BridgeListener : public cppu::WeakImplHelper1<css::lang::XEventListener>
{
public:
    BridgeListener(OfficeInstance &office, int connection)
        : m_office(office), m_connection(connection)
    {
    }
    void SAL_CALL disposing(const css::lang::EventObject &) override
    {
        m_office.bridgeDisposed(m_connection);
    }

private:
    OfficeInstance &m_office;
    const int m_connection;
};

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

OfficeInstance::Scope::Scope(OfficeInstance &office) : m_office(office)
{
    m_office.ensureRunning();
    std::lock_guard lock(m_office.m_mutex);
    if (m_office.m_callDepth++ == 0) {
        m_office.m_callConnection = m_office.m_connection;
        m_office.m_callStart = steady_clock::now();
        m_office.m_deadline =
            steady_clock::now() + std::chrono::milliseconds(m_office.m_callTimeoutMs);
        m_office.m_deadlineReason =
            QStringLiteral("LibreOffice did not answer within %1 seconds and was stopped.")
                .arg(seconds(m_office.m_callTimeoutMs));
    }
}

OfficeInstance::Scope::~Scope()
{
    bool dropped = false;
    {
        std::lock_guard lock(m_office.m_mutex);
        if (--m_office.m_callDepth == 0) {
            m_office.m_deadline.reset();
            if (m_office.m_statistics) {
                ++m_office.m_statistics->calls;
                m_office.m_statistics->nanoseconds +=
                    std::chrono::duration_cast<std::chrono::nanoseconds>(steady_clock::now() -
                                                                         m_office.m_callStart)
                        .count();
            }
            dropped = m_office.m_callConnection == m_office.m_droppedConnection &&
                      m_office.m_releasedConnection != m_office.m_droppedConnection;
        }
    }
    // The call has unwound: nothing of it holds a reference any more.
    if (dropped)
        m_office.letGoOfReferences();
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

void OfficeInstance::letGoOfReferences()
{
    {
        std::lock_guard lock(m_holdersMutex);
        for (OfficeReferences *holder : std::as_const(m_holders))
            holder->letGo();
    }
    {
        std::lock_guard lock(m_bridgeMutex);
        m_context.clear();
        m_desktop.clear();
    }
    std::lock_guard lock(m_mutex);
    m_releasedConnection = m_droppedConnection;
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
    office->claimProfileFolder(root);
    office->m_pipeName = QStringLiteral("quillmark_%1_%2")
                             .arg(QCoreApplication::applicationPid())
                             .arg(QUuid::createUuid().toString(QUuid::Id128));

    const auto deadline = steady_clock::now() + std::chrono::milliseconds(office->m_startTimeoutMs);
    {
        std::lock_guard lock(office->m_mutex);
        office->m_deadline = deadline;
        office->m_deadlineReason = QStringLiteral("LibreOffice did not start within %1 seconds.")
                                       .arg(seconds(office->m_startTimeoutMs));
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
        releaseProfileFolder();
}

void OfficeInstance::claimProfileFolder(const QString &root)
{
    if (!QDir().mkpath(root)) {
        throw Error(QStringLiteral("The folder %1 for LibreOffice's settings cannot be created.")
                        .arg(QDir::toNativeSeparators(root)));
    }
    for (int n = 1; n <= 1000; ++n) {
        const QString folder = QDir(root).absoluteFilePath(QString::number(n));
        auto lock = std::make_unique<QLockFile>(folder + QStringLiteral(".lock"));
        lock->setStaleLockTime(0);
        if (!lock->tryLock(0))
            continue;
        // A tool that crashed may have left its office running on this folder.
        if (orphanOfficeUses(folder))
            continue;
        if (!QDir().mkpath(folder))
            continue;
        m_profileRoot = QDir(root).absolutePath();
        m_profileFolder = folder;
        m_profileLock = std::move(lock);
        return;
    }
    throw Error(QStringLiteral("No free folder for LibreOffice's settings was found in %1.")
                    .arg(QDir::toNativeSeparators(root)));
}

void OfficeInstance::releaseProfileFolder()
{
    if (!m_profileLock)
        return;
    QFile::remove(m_profileFolder + QStringLiteral(".pid"));
    m_profileLock->unlock();
    m_profileLock.reset();
}

void OfficeInstance::spawn()
{
    QList<QByteArray> args{
        QFile::encodeName(m_program),
        "-env:UserInstallation=" + profileUrl(m_profileFolder),
        "--accept=pipe,name=" + m_pipeName.toUtf8() + ";urp;",
        "--norestore",
        "--nologo",
        "--nodefault",
        "--nofirststartwizard",
        "--nolockcheck",
    };
    if (m_headless) {
        args << "--headless"
             << "--invisible";
    }
    std::vector<char *> argv;
    for (QByteArray &arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    // The office's temporary files live beside its profile, so that what a
    // killed office leaves behind is removed at its next start.
    const QString temp = m_profileFolder + QStringLiteral("-tmp");
    QDir(temp).removeRecursively();
    QDir().mkpath(temp);
    QList<QByteArray> environment{"TMPDIR=" + QFile::encodeName(temp)};
    for (char **e = environ; *e; ++e) {
        // URE_BOOTSTRAP may have been set for this process's own UNO runtime.
        if (qstrncmp(*e, "TMPDIR=", 7) != 0 && qstrncmp(*e, "URE_BOOTSTRAP=", 14) != 0)
            environment << QByteArray(*e);
    }
    std::vector<char *> envp;
    for (QByteArray &e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    sigaddset(&defaults, SIGCHLD);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    // Its own process group: stopping the office also stops what it started.
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF |
                                        POSIX_SPAWN_SETSIGMASK);

    pid_t pid = -1;
    const int rc = posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) {
        throw Error(
            QStringLiteral("LibreOffice (%1) could not be started: %2")
                .arg(QDir::toNativeSeparators(m_program), QString::fromLocal8Bit(strerror(rc))));
    }
    {
        std::lock_guard lock(m_mutex);
        m_pid = pid;
        m_reaped = false;
        m_exitDescription.clear();
    }
    QFile pidFile(m_profileFolder + QStringLiteral(".pid"));
    if (pidFile.open(QIODevice::WriteOnly | QIODevice::Truncate))
        pidFile.write(QByteArray::number(pid));
}

void OfficeInstance::connect(steady_clock::time_point deadline)
{
    css::uno::Reference<css::uno::XComponentContext> local = localContext();
    const OUString description = toOUString(QStringLiteral("pipe,name=") + m_pipeName);
    int restarts = 0;
    for (;;) {
        {
            std::unique_lock lock(m_mutex);
            reapLocked();
            if (m_gone)
                throw Error(m_goneReason);
            if (m_reaped) {
                const QString exit = m_exitDescription;
                const bool restart =
                    m_exitDescription == QStringLiteral("exit status %1").arg(RestartExitCode);
                lock.unlock();
                if (restart && ++restarts <= MaxRestarts) {
                    spawn();
                    continue;
                }
                throw Error(QStringLiteral("LibreOffice stopped while starting (%1).").arg(exit));
            }
        }
        try {
            bridge(css::connection::Connector::create(local)->connect(description), 0);
            m_connected = true;
            recordPipeFiles();
            return;
        } catch (const css::connection::NoConnectException &) {
            // Not listening yet.
        } catch (const css::uno::Exception &e) {
            // The office ended or restarted while we connected: the loop
            // above tells which; anything else is a failure.
            if (!waitForExit(2s)) {
                throw Error(QStringLiteral("LibreOffice could not be reached: %1")
                                .arg(exceptionMessage(e)));
            }
            continue;
        }
        if (steady_clock::now() >= deadline) {
            std::lock_guard lock(m_mutex);
            killLocked(QStringLiteral("LibreOffice did not start within %1 seconds.")
                           .arg(seconds(m_startTimeoutMs)));
            throw Error(m_goneReason);
        }
        std::this_thread::sleep_for(50ms);
    }
}

void OfficeInstance::bridge(const css::uno::Reference<css::connection::XConnection> &connection,
                            int number)
{
    css::uno::Reference<css::bridge::XBridge> bridge =
        css::bridge::BridgeFactory::create(localContext())
            ->createBridge(OUString(), OUString("urp"), connection, nullptr);
    bool published = false;
    {
        // Published before the office is asked anything, so that disposing
        // it ends a wait for an office that does not answer.
        std::lock_guard lock(m_mutex);
        std::lock_guard bridgeLock(m_bridgeMutex);
        if (!m_stopAsking) {
            m_bridge = bridge;
            published = true;
        }
    }
    try {
        if (!published)
            throw css::lang::DisposedException(OUString("The office is being let go."));
        css::uno::Reference<css::uno::XComponentContext> context(
            bridge->getInstance(OUString("StarOffice.ComponentContext")),
            css::uno::UNO_QUERY_THROW);
        css::uno::Reference<css::frame::XDesktop2> desktop = css::frame::Desktop::create(context);
        css::uno::Reference<css::lang::XComponent>(bridge, css::uno::UNO_QUERY_THROW)
            ->addEventListener(new BridgeListener(*this, number));
        std::lock_guard bridgeLock(m_bridgeMutex);
        m_context = context;
        m_desktop = desktop;
    } catch (const css::uno::Exception &) {
        css::uno::Reference<css::lang::XComponent> component(bridge, css::uno::UNO_QUERY);
        try {
            if (component.is())
                component->dispose();
        } catch (const css::uno::Exception &) {
        }
        throw;
    }
}

bool OfficeInstance::reconnect()
{
    const int number = m_connection + 1;
    try {
        bridge(css::connection::Connector::create(localContext())
                   ->connect(toOUString(QStringLiteral("pipe,name=") + m_pipeName)),
               number);
    } catch (const css::uno::Exception &) {
        return false;
    }
    std::lock_guard lock(m_mutex);
    m_connection = number;
    m_bridgeGone = false;
    m_dropped = false;
    return true;
}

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
        if (m_stopAsking)
            return;
        const quint64 asked = m_questionsAsked;
        m_askingSince = steady_clock::now();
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
    using css::uno::Reference;
    using css::uno::UNO_QUERY;
    using css::uno::UNO_QUERY_THROW;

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

QString OfficeInstance::noAnswerReason() const
{
    return QStringLiteral("LibreOffice does not answer; it has been busy for more than %1 seconds. "
                          "It keeps running with your work: please try again once it responds.")
        .arg(seconds(m_callTimeoutMs));
}

void OfficeInstance::watch()
{
    std::unique_lock lock(m_mutex);
    std::optional<steady_clock::time_point> orphanedCallSince;
    std::optional<steady_clock::time_point> bridgeGoneSince;
    while (!m_stopWatching) {
        m_wake.wait_for(lock, WatchInterval);
        reapLocked();
        if (!m_reaped && m_deadline && steady_clock::now() > *m_deadline) {
            if (mayEnd()) {
                killLocked(m_deadlineReason);
            } else {
                // The user's office is left alone: only the connection goes,
                // which ends the waiting call.
                m_dropped = true;
                m_droppedConnection = m_connection;
                m_deadline.reset();
                lock.unlock();
                disposeBridge();
                lock.lock();
            }
        }
        if (m_bridgeGone && !m_gone && !m_closing && !m_dropped) {
            // The connection broke. Usually the process has ended and is
            // reaped in a moment; if it lives on, it is of no use any more.
            if (!bridgeGoneSince)
                bridgeGoneSince = steady_clock::now();
            else if (steady_clock::now() - *bridgeGoneSince > BridgeGrace)
                killLocked(QStringLiteral("The connection to LibreOffice was lost."));
        } else {
            bridgeGoneSince.reset();
        }
        // A call or question still waits although the office has ended: the
        // connection was not closed with it (a child process may hold it),
        // so close it.
        if (m_reaped && (m_callDepth > 0 || m_askingSince) && m_connected && !m_bridgeGone) {
            if (!orphanedCallSince) {
                orphanedCallSince = steady_clock::now();
            } else if (steady_clock::now() - *orphanedCallSince > 1s) {
                lock.unlock();
                disposeBridge();
                lock.lock();
                orphanedCallSince.reset();
            }
        } else {
            orphanedCallSince.reset();
        }
    }
}

void OfficeInstance::reapLocked()
{
    if (m_reaped || m_pid <= 0)
        return;
    int status = 0;
    const pid_t r = ::waitpid(m_pid, &status, WNOHANG);
    if (r == 0)
        return;
    m_reaped = true;
    m_exitDescription = r == m_pid ? describeExit(status) : QStringLiteral("lost");
    cleanUpAfterExitLocked();
    if (r == m_pid && WIFEXITED(status) && WEXITSTATUS(status) == RestartExitCode && !m_connected)
        return; // a restart while starting, not an ending
    if (!m_connected)
        goneLocked(
            QStringLiteral("LibreOffice stopped while starting (%1).").arg(m_exitDescription));
    else if (m_closing || (r == m_pid && WIFEXITED(status) && WEXITSTATUS(status) == 0))
        goneLocked(QStringLiteral("LibreOffice has been closed."));
    else
        goneLocked(
            QStringLiteral("LibreOffice has stopped unexpectedly (%1).").arg(m_exitDescription));
}

void OfficeInstance::recordPipeFiles()
{
    // The office's sockets, then the pipe files bound to them.
    QSet<QByteArray> sockets;
    const QString fds = QStringLiteral("/proc/%1/fd").arg(pid());
    for (const QString &fd : QDir(fds).entryList(QDir::Files | QDir::System)) {
        const QString target = QFile::symLinkTarget(fds + QLatin1Char('/') + fd);
        if (target.contains(QLatin1String("socket:[")))
            sockets.insert(target.section(QLatin1Char('['), 1).chopped(1).toLatin1());
    }
    QFile table(QStringLiteral("/proc/net/unix"));
    if (!table.open(QIODevice::ReadOnly))
        return;
    const QByteArray prefix = "/tmp/OSL_PIPE_" + QByteArray::number(::getuid()) + '_';
    QStringList files;
    for (const QByteArray &line : table.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 8 && fields.at(7).startsWith(prefix) && sockets.contains(fields.at(6)))
            files << QFile::decodeName(fields.at(7));
    }
    std::lock_guard lock(m_mutex);
    m_pipeFiles = files;
}

void OfficeInstance::cleanUpAfterExitLocked()
{
    // What an office that was killed could not remove itself.
    QFile::remove(QStringLiteral("/tmp/OSL_PIPE_%1_%2").arg(::getuid()).arg(m_pipeName));
    for (const QString &file : std::as_const(m_pipeFiles))
        QFile::remove(file);
    m_pipeFiles.clear();
    const QByteArray mine = profileUrl(m_profileFolder);
    for (const QString &document : std::as_const(m_documents)) {
        const QString lock = lockFileOf(document);
        if (lockOwner(lock) == mine)
            QFile::remove(lock);
    }
    m_documents.clear();
}

QString OfficeInstance::lockHolder(const QString &document)
{
    QFile file(lockFileOf(document));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    const QStringList fields = QString::fromUtf8(file.read(4096)).split(QLatin1Char(','));
    if (fields.size() < 3)
        return QStringLiteral("another program");
    const QString user =
        fields.at(0).trimmed().isEmpty() ? fields.at(1).trimmed() : fields.at(0).trimmed();
    return QStringLiteral("%1 on %2").arg(user, fields.at(2).trimmed());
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
    const QString lock = lockFileOf(document);
    const QByteArray owner = lockOwner(lock);
    if (owner.isEmpty())
        return;
    const QString ownerFolder = QDir::cleanPath(QUrl::fromEncoded(owner).toLocalFile());
    if (ownerFolder == QDir::cleanPath(m_profileFolder)) {
        // This office has not opened the document: the lock is left over
        // from an earlier office on this profile.
        QFile::remove(lock);
        return;
    }
    if (QFileInfo(ownerFolder).dir() != QDir(m_profileRoot))
        return; // somebody else's office
    QLockFile owned(ownerFolder + QStringLiteral(".lock"));
    owned.setStaleLockTime(0);
    if (!owned.tryLock(0))
        return; // another live instance of this tool
    if (!orphanOfficeUses(ownerFolder))
        QFile::remove(lock);
    owned.unlock();
}

void OfficeInstance::killLocked(const QString &reason)
{
    goneLocked(reason);
    if (!m_reaped && m_pid > 0) {
        ::killpg(m_pid, SIGKILL);
        ::kill(m_pid, SIGKILL);
    }
}

void OfficeInstance::goneLocked(const QString &reason)
{
    if (m_gone)
        return;
    m_goneReason = reason;
    m_gone = true;
}

bool OfficeInstance::waitForExit(std::chrono::milliseconds limit)
{
    const auto until = steady_clock::now() + limit;
    for (;;) {
        {
            std::lock_guard lock(m_mutex);
            reapLocked();
            if (m_reaped)
                return true;
        }
        if (steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(10ms);
    }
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

int OfficeInstance::connection() const
{
    return m_connection;
}

css::uno::Reference<css::uno::XComponentContext> OfficeInstance::context() const
{
    std::lock_guard lock(m_bridgeMutex);
    return m_context;
}

css::uno::Reference<css::frame::XDesktop2> OfficeInstance::desktop() const
{
    std::lock_guard lock(m_bridgeMutex);
    return m_desktop;
}

pid_t OfficeInstance::pid()
{
    std::lock_guard lock(m_mutex);
    return m_pid;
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

void OfficeInstance::disposeBridge()
{
    css::uno::Reference<css::lang::XComponent> bridge;
    {
        std::lock_guard lock(m_bridgeMutex);
        bridge.set(m_bridge, css::uno::UNO_QUERY);
    }
    if (!bridge.is())
        return;
    try {
        bridge->dispose();
    } catch (const css::uno::Exception &) {
    }
}

void OfficeInstance::quit()
{
    ensureRunning();
    shutDown(true);
}

void OfficeInstance::bridgeDisposed(int connection)
{
    if (connection == m_connection)
        m_bridgeGone = true;
}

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
    if (!found)
        return true;
    return std::any_of(found->begin(), found->end(),
                       [](const WindowInfo &window) { return window.visible; });
}

void OfficeInstance::detach()
{
    m_detached = true;
}

void OfficeInstance::shutDown(bool allowTerminate)
{
    bool running;
    {
        std::lock_guard lock(m_mutex);
        reapLocked();
        running = !m_reaped && m_pid > 0;
        m_closing = true;
    }
    // Only an office that may show the user's work is ever dropped for not
    // answering; like one whose user kept it open (cancelled a question about
    // unsaved documents), it is theirs now, and nothing is killed.
    const auto leaveToUser = [this] {
        detach();
        disposeBridge();
    };
    if (running && m_dropped)
        return leaveToUser();
    const css::uno::Reference<css::frame::XDesktop2> office = desktop();
    if (running && allowTerminate && office.is() && !m_gone && !m_bridgeGone) {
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
        if (refused || m_dropped)
            return leaveToUser();
        running = !waitForExit(std::chrono::milliseconds(qMin<qint64>(m_callTimeoutMs, 10000)));
    }
    if (running) {
        std::lock_guard lock(m_mutex);
        killLocked(QStringLiteral("LibreOffice has been closed."));
    }
    waitForExit(QuitGrace);
    {
        std::lock_guard lock(m_mutex);
        goneLocked(QStringLiteral("LibreOffice has been closed."));
    }
    disposeBridge();
}

} // namespace excel::calc
