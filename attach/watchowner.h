#pragma once

// Which process serves the watch mode of a user: the one the watch lock
// holds, named with its program and its install in a pid file beside the
// log, so that a start from another install or a newer program can end it
// and serve in its place.

#include <QString>

#include <optional>

namespace attach
{

// One watch mode: its process, its program file (as /proc/self/exe names
// it), that file's identity when the watch mode started (device, inode and
// modification time, which a reinstall changes) and the einvoices folder of
// the install it serves.
struct WatchOwner {
    qint64 pid = 0;
    QString program;
    QString programIdentity;
    QString einvoices;

    // The same program, as it was, serving the same install: a second start
    // of it has nothing to take over.
    bool servesAs(const WatchOwner &other) const;
};

// This process as the watch mode of the einvoices folder.
WatchOwner thisWatchOwner(const QString &einvoices);

// The identity of a program file ("<device>:<inode>:<modification time in
// ns>"); empty when it cannot be read.
QString programIdentity(const QString &program);

// The pid file's content, line by line "pid <n>", "program <file>",
// "identity <text>", "einvoices <folder>". A path with a line break would
// forge a line and is left out, so such an owner never serves as another.
QByteArray pidFileContent(const WatchOwner &owner);

// The owner a pid file names; nothing when it is missing, not a regular
// file, larger than 64 KiB or names no pid.
std::optional<WatchOwner> readPidFile(const QString &fileName);

// Whether the process is a watch mode of this user's attach tool: not this
// process, owned by this user, its program file (/proc/<pid>/exe, a deleted
// one too) named "quillmark-attach" and "--watch" among its arguments. An
// ended process that is not reaped yet is none.
bool isWatchProcess(qint64 pid);

// Asks a watch process to end (SIGTERM); false when pid is no watch process
// (isWatchProcess), which is then left alone, or the signal failed.
bool endWatchProcess(qint64 pid);

} // namespace attach
