/*
 * Describes and checks the process serving the watch mode through Linux's /proc. A WatchOwner goes
 * to the pid file as "key value" lines (pidFileContent) and comes back from them (readPidFile).
 * servesAs compares two owners. endWatchProcess signals a pid only after isWatchProcess has
 * checked it in /proc.
 */
#include "watchowner.h"

#include <base/boundedfile.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <limits>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace attach
{

namespace
{

const qint64 MaxPidFileBytes = 64 * 1024;
const qint64 MaxCommandLineBytes = 256 * 1024;
const QString ProgramName = QStringLiteral("quillmark-attach");

QString procFile(qint64 pid, const char *name)
{
    return QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(name));
}

} // namespace

bool WatchOwner::servesAs(const WatchOwner &other) const
{
    // An empty program or identity never matches. So an owner whose program file could not be
    // stat'ed, or whose line was left out of the pid file, serves as none.
    return !program.isEmpty() && program == other.program && !programIdentity.isEmpty() &&
           programIdentity == other.programIdentity && einvoices == other.einvoices;
}

WatchOwner thisWatchOwner(const QString &einvoices)
{
    const QString program = QCoreApplication::applicationFilePath();
    return {QCoreApplication::applicationPid(), program, programIdentity(program), einvoices};
}

QString programIdentity(const QString &program)
{
    struct stat status;
    if (::stat(QFile::encodeName(program).constData(), &status) != 0)
        return {};
    // Example: an st_mtim of 12 s and 5 ns gives 12000000005 as the last part.
    return QStringLiteral("%1:%2:%3")
        .arg(quint64(status.st_dev))
        .arg(quint64(status.st_ino))
        .arg(qint64(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec);
}

QByteArray pidFileContent(const WatchOwner &owner)
{
    QByteArray content = "pid " + QByteArray::number(owner.pid) + '\n';
    const std::pair<const char *, const QString &> lines[] = {
        {"program", owner.program},
        {"identity", owner.programIdentity},
        {"einvoices", owner.einvoices},
    };
    for (const auto &[key, value] : lines) {
        const QByteArray bytes = QFile::encodeName(value);
        // A value with a line break is left out, so readPidFile leaves that field empty.
        if (!bytes.contains('\n') && !bytes.contains('\r'))
            content += key + QByteArray(" ") + bytes + '\n';
    }
    return content;
}

std::optional<WatchOwner> readPidFile(const QString &fileName)
{
    QByteArray content;
    try {
        content = base::readRegularFile(fileName, MaxPidFileBytes);
    } catch (const base::FileError &) {
        return std::nullopt;
    }
    WatchOwner owner;
    for (const QByteArray &line : content.split('\n')) {
        // Only the first space splits, so a path with spaces stays whole. The empty piece after
        // the last newline has no space and is skipped.
        const qsizetype blank = line.indexOf(' ');
        if (blank < 0)
            continue;
        const QByteArray key = line.left(blank);
        const QByteArray value = line.mid(blank + 1);
        if (key == "pid")
            owner.pid = value.toLongLong();
        else if (key == "program")
            owner.program = QFile::decodeName(value);
        else if (key == "identity")
            owner.programIdentity = QString::fromLatin1(value);
        else if (key == "einvoices")
            owner.einvoices = QFile::decodeName(value);
    }
    if (owner.pid <= 0)
        return std::nullopt;
    return owner;
}

bool isWatchProcess(qint64 pid)
{
    // The upper bound keeps the pid_t casts below from truncating.
    if (pid <= 0 || pid > std::numeric_limits<pid_t>::max() ||
        pid == QCoreApplication::applicationPid())
        return false;
    struct stat status;
    // stat fails once /proc/<pid>/ is gone, and the folder's owner must be this user.
    if (::stat(QFile::encodeName(procFile(pid, "")).constData(), &status) != 0 ||
        status.st_uid != ::getuid())
        return false;
    QString program = QFile::symLinkTarget(procFile(pid, "exe"));
    // Linux appends " (deleted)", ten characters, to the exe link once the program file is
    // removed.
    if (program.endsWith(QStringLiteral(" (deleted)")))
        program.chop(10);
    if (QFileInfo(program).fileName() != ProgramName)
        return false;
    QByteArray commandLine;
    try {
        // Files under /proc report size 0, so the arguments come through the read loop's growth.
        // They are separated by NUL bytes, and only a whole "--watch" argument counts.
        commandLine = base::readRegularFile(procFile(pid, "cmdline"), MaxCommandLineBytes);
    } catch (const base::FileError &) {
        return false;
    }
    // A process that has ended, reaped or not, has no arguments left.
    return commandLine.split('\0').contains("--watch");
}

bool endWatchProcess(qint64 pid)
{
    return isWatchProcess(pid) && ::kill(pid_t(pid), SIGTERM) == 0;
}

} // namespace attach
