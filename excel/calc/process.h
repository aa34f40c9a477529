#pragma once

// The office process as the operating system sees it: starting it, and what
// /proc tells about a process. Private to the Calc backend; the office
// instance reaps and stops its process through these (process.cpp).

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <sys/types.h>

namespace excel::calc
{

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

// How a process ended, from its wait status ("exit status 0", "killed by
// signal 9 (Killed)").
QString describeExit(int status);

// True when pid is a running process whose command line mentions needle.
bool processMentions(pid_t pid, const QByteArray &needle);

// The office's pipe files (/tmp/OSL_PIPE_<uid>_...) bound to sockets the
// process holds open. Empty when /proc cannot tell.
QStringList pipeFilesOf(pid_t pid);

} // namespace excel::calc
