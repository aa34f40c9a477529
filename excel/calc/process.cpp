/*
 * Starts the office process and reads what /proc says about processes. startOfficeProcess spawns
 * the program directly, with its own process group, /dev/null streams and an environment that has
 * TMPDIR replaced. OfficeProcess keeps the pid, reap state and exit under m_mutex. spawn() sets
 * them and records the pid in the profile. reap() does a non-blocking waitpid and, once the
 * process has ended, stores the exit, removes leftover pipe files and document locks, and calls
 * m_ended, all while the lock is held. waitForExit() polls reap() every 10 ms, and kill() only
 * signals, so someone still has to reap. recordPipeFiles() is useful only once the office has
 * opened its sockets.
 */
#include "process.h"

#include "profile.h"
#include <excel/automation.h>

#include <QDir>
#include <QFile>
#include <QSet>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>
#include <vector>

extern char **environ;

using namespace std::chrono_literals;
using std::chrono::steady_clock;

namespace excel::calc
{

namespace
{

// This process's environment for the office: TMPDIR set to tempFolder.
QList<QByteArray> officeEnvironment(const QString &tempFolder)
{
    // TMPDIR goes first, and the loop drops this process's own TMPDIR, so exactly one TMPDIR entry
    // reaches the office.
    QList<QByteArray> environment{"TMPDIR=" + QFile::encodeName(tempFolder)};
    for (char **e = environ; *e; ++e) {
        // URE_BOOTSTRAP may have been set for this process's own UNO runtime.
        if (qstrncmp(*e, "TMPDIR=", 7) != 0 && qstrncmp(*e, "URE_BOOTSTRAP=", 14) != 0)
            environment << QByteArray(*e);
    }
    return environment;
}

} // namespace

pid_t startOfficeProcess(const QString &program, const QList<QByteArray> &arguments,
                         const QString &tempFolder)
{
    // argv[0] is also the path handed to posix_spawn (not posix_spawnp), so the program is not
    // searched for in PATH.
    QList<QByteArray> args{QFile::encodeName(program)};
    args << arguments;
    std::vector<char *> argv;
    // The pointers point into the QByteArrays of args and environment. Those locals must outlive
    // the posix_spawn call, and they do.
    for (QByteArray &arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    QList<QByteArray> environment = officeEnvironment(tempFolder);
    std::vector<char *> envp;
    for (QByteArray &e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard streams go to /dev/null, and every descriptor from 3 upward is closed in the child,
    // so none of this process's files or sockets leak into the office.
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
    // Ignored signals survive exec. Resetting these four keeps, for example, an ignored SIGPIPE in
    // this process from being ignored in the office too.
    posix_spawnattr_setsigdefault(&attr, &defaults);
    sigset_t none;
    sigemptyset(&none);
    // An empty mask, so the child blocks nothing even when the spawning thread has signals
    // blocked.
    posix_spawnattr_setsigmask(&attr, &none);
    // Its own process group: stopping the office also stops what it started.
    posix_spawnattr_setpgroup(&attr, 0);
    // Without these flags posix_spawn disregards the process-group and signal attributes set
    // above.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF |
                                        POSIX_SPAWN_SETSIGMASK);

    pid_t pid = -1;
    // posix_spawn reports failure through its return value rather than errno, which is why
    // strerror takes rc.
    const int rc = posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) {
        throw Error(
            QStringLiteral("LibreOffice (%1) could not be started: %2")
                .arg(QDir::toNativeSeparators(program), QString::fromLocal8Bit(strerror(rc))));
    }
    return pid;
}

// For example, a normal exit with 3 gives "exit status 3". A status that is neither an exit nor a
// signal (such as a stopped child) falls through to the raw number.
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
    // Signal 0 only probes for the process. EPERM still means it exists under another user. A pid
    // of zero or below is rejected because kill would then address process groups.
    if (pid <= 0 || (::kill(pid, 0) != 0 && errno != EPERM))
        return false;
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!cmdline.open(QIODevice::ReadOnly))
        return false;
    // cmdline holds the arguments separated by NUL bytes, and the search runs over those raw
    // bytes.
    return cmdline.readAll().contains(needle);
}

QStringList pipeFilesOf(pid_t pid)
{
    // The office's sockets, then the pipe files bound to them.
    QSet<QByteArray> sockets;
    const QString fds = QStringLiteral("/proc/%1/fd").arg(pid);
    // QDir::System is needed because socket descriptors are links to "socket:[...]", which resolve
    // to no file.
    for (const QString &fd : QDir(fds).entryList(QDir::Files | QDir::System)) {
        const QString target = QFile::symLinkTarget(fds + QLatin1Char('/') + fd);
        if (target.contains(QLatin1String("socket:[")))
            sockets.insert(target.section(QLatin1Char('['), 1).chopped(1).toLatin1());
    }
    QFile table(QStringLiteral("/proc/net/unix"));
    if (!table.open(QIODevice::ReadOnly))
        return QStringList();
    // The uid in the prefix limits the match to this user's pipe files.
    const QByteArray prefix = "/tmp/OSL_PIPE_" + QByteArray::number(::getuid()) + '_';
    QStringList files;
    // In /proc/net/unix, field 6 is the inode and field 7 is the bound path. The header row and
    // unbound sockets (seven fields) never match.
    for (const QByteArray &line : table.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 8 && fields.at(7).startsWith(prefix) && sockets.contains(fields.at(6)))
            files << QFile::decodeName(fields.at(7));
    }
    return files;
}

OfficeProcess::OfficeProcess(QString program, bool headless, ProfileFolder &profile,
                             QString pipeName, std::function<void(const ProcessExit &)> ended)
    : m_program(std::move(program)), m_headless(headless), m_profile(profile),
      m_pipeName(std::move(pipeName)), m_ended(std::move(ended))
{
}

void OfficeProcess::spawn()
{
    QList<QByteArray> args{
        "-env:UserInstallation=" + m_profile.url(),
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

    // The office's temporary files live beside its profile, so that what a
    // killed office leaves behind is removed at its next start.
    const QString temp = m_profile.folder() + QStringLiteral("-tmp");
    // Emptied before each start, so files left by a killed earlier office on this profile go away.
    QDir(temp).removeRecursively();
    QDir().mkpath(temp);
    const pid_t pid = startOfficeProcess(m_program, args, temp);
    {
        // m_reaped becomes false here, so running() turns true only after a pid exists. A previous
        // exit is cleared for a restart.
        std::lock_guard lock(m_mutex);
        m_pid = pid;
        m_reaped = false;
        m_exit.reset();
    }
    // The pid file lets a later run detect an office that outlived a crashed tool.
    m_profile.recordPid(pid);
}

void OfficeProcess::reap()
{
    std::lock_guard lock(m_mutex);
    if (m_reaped || m_pid <= 0)
        return;
    int status = 0;
    // WNOHANG keeps reap non-blocking, and r == 0 means still running. On -1 the end is recorded
    // as "lost" with exitCode -1.
    const pid_t r = ::waitpid(m_pid, &status, WNOHANG);
    if (r == 0)
        return;
    m_reaped = true;
    ProcessExit exit{QStringLiteral("lost")};
    if (r == m_pid) {
        exit.description = describeExit(status);
        // Only a normal exit carries a code, which is how RestartExitCode (81) can be told apart
        // from a kill.
        if (WIFEXITED(status))
            exit.exitCode = WEXITSTATUS(status);
    }
    m_exit = exit;
    // Cleanup and the callback run before the lock is released. Anyone who sees running() false
    // also sees m_exit and the cleanup already done.
    cleanUpAfterExitLocked();
    m_ended(exit);
}

bool OfficeProcess::running()
{
    std::lock_guard lock(m_mutex);
    return !m_reaped;
}

std::optional<ProcessExit> OfficeProcess::exit()
{
    std::lock_guard lock(m_mutex);
    return m_exit;
}

void OfficeProcess::recordPipeFiles()
{
    // /proc is read before taking the lock, so the mutex is not held during file I/O.
    const QStringList files = pipeFilesOf(pid());
    std::lock_guard lock(m_mutex);
    m_pipeFiles = files;
}

void OfficeProcess::documentOpened(const QString &path)
{
    std::lock_guard lock(m_mutex);
    m_documents.insert(path);
}

void OfficeProcess::documentClosed(const QString &path)
{
    std::lock_guard lock(m_mutex);
    m_documents.remove(path);
}

void OfficeProcess::cleanUpAfterExitLocked()
{
    // What an office that was killed could not remove itself.
    QFile::remove(QStringLiteral("/tmp/OSL_PIPE_%1_%2").arg(::getuid()).arg(m_pipeName));
    for (const QString &file : std::as_const(m_pipeFiles))
        QFile::remove(file);
    m_pipeFiles.clear();
    // Only locks whose recorded owner is this profile are removed.
    removeDocumentLocks(m_documents, m_profile);
    m_documents.clear();
}

void OfficeProcess::kill()
{
    std::lock_guard lock(m_mutex);
    if (!m_reaped && m_pid > 0) {
        ::killpg(m_pid, SIGKILL);
        ::kill(m_pid, SIGKILL);
    }
}

// Returns true at once when the process was never started, since m_reaped starts true. With a zero
// limit it reaps once and reports.
bool OfficeProcess::waitForExit(std::chrono::milliseconds limit)
{
    const auto until = steady_clock::now() + limit;
    for (;;) {
        reap();
        if (!running())
            return true;
        if (steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(10ms);
    }
}

pid_t OfficeProcess::pid()
{
    std::lock_guard lock(m_mutex);
    return m_pid;
}

} // namespace excel::calc
