#pragma once

// The office process: OfficeProcess starts, reaps and stops it; below it,
// starting a process and what /proc tells about one (process.cpp). Private
// to the Calc backend.

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>

namespace excel::calc
{

class ProfileFolder;

// The office exits with this code on its first start with a new profile and
// expects to be started again.
constexpr int RestartExitCode = 81;

// Starts the office program directly (never through a shell) with the given
// arguments, in a process group of its own, with its standard streams on
// /dev/null, no inherited descriptors beyond them, SIGPIPE, SIGINT, SIGTERM
// and SIGCHLD at their defaults and no signal blocked, and TMPDIR set to tempFolder (URE_BOOTSTRAP,
// which may have been set for this process's own UNO runtime, is not passed on). Returns its
// process id. Throws excel::Error when it cannot be started.
pid_t startOfficeProcess(const QString &program, const QList<QByteArray> &arguments,
                         const QString &tempFolder);

// How a process ended.
struct ProcessExit {
    // "exit status 0", "killed by signal 9 (Killed)"; "lost" when it could
    // not be waited for.
    QString description;
    // The code of a process that exited by itself; -1 for any other end.
    int exitCode = -1;
};

// How a process ended, from its wait status ("exit status 0", "killed by
// signal 9 (Killed)").
QString describeExit(int status);

// True when pid is a running process whose command line mentions needle.
bool processMentions(pid_t pid, const QByteArray &needle);

// The office's pipe files (/tmp/OSL_PIPE_<uid>_...) bound to sockets the
// process holds open. Empty when /proc cannot tell.
QStringList pipeFilesOf(pid_t pid);

// The process of one office, started directly in a process group of its own
// on its profile folder, listening on its pipe. Whoever looks first reaps it;
// its end is reported once, while this object's lock is held, so that nobody
// sees it reaped before its end is known. After its end it removes what the
// office could not: its pipe files and the lock files of the documents it
// had open. Thread-safe.
class OfficeProcess
{
public:
    // ended is told of each end; it is called with this object's lock held
    // and may not call back into it.
    OfficeProcess(QString program, bool headless, ProfileFolder &profile, QString pipeName,
                  std::function<void(const ProcessExit &)> ended);
    OfficeProcess(const OfficeProcess &) = delete;
    OfficeProcess &operator=(const OfficeProcess &) = delete;

    // Starts the office (anew, after it ended asking for a restart), its
    // temporary files beside its profile. Throws excel::Error when it cannot
    // be started.
    void spawn();
    // Reaps the process if it has ended. Never blocks.
    void reap();
    // True from spawn() until the process has been reaped.
    bool running();
    // How the process ended; nullopt while it runs or before it was started.
    std::optional<ProcessExit> exit();
    // Waits until the process has been reaped, up to limit. True when it has
    // (or was never started).
    bool waitForExit(std::chrono::milliseconds limit);
    // Kills the process group unless the process has been reaped.
    void kill();
    pid_t pid();
    // The name of the pipe the office listens on.
    QString pipeName() const { return m_pipeName; }

    // Notes the pipe files the office listens on, for removing them if it is
    // killed.
    void recordPipeFiles();
    // The documents the office has open, for removing their lock files if it
    // is killed.
    void documentOpened(const QString &path);
    void documentClosed(const QString &path);

private:
    // With m_mutex held, after the process ended.
    void cleanUpAfterExitLocked();

    const QString m_program;
    const bool m_headless;
    ProfileFolder &m_profile;
    const QString m_pipeName;
    const std::function<void(const ProcessExit &)> m_ended;

    std::mutex m_mutex;
    pid_t m_pid = -1;
    bool m_reaped = true;
    std::optional<ProcessExit> m_exit;
    QStringList m_pipeFiles;
    QSet<QString> m_documents;
};

} // namespace excel::calc
