#include "replacefile.h"

#include "descriptor.h"

#include <QFile>
#include <QRandomGenerator>
#include <QScopeGuard>

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace base
{

namespace
{

// Opens a new file of a free name beside target (target and a random
// suffix) for writing, mode 0666 less the umask. Returns the descriptor and
// sets path; -1 with errno set when none could be made.
int createBeside(const QByteArray &target, QByteArray &path)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        path = target + '.' + QByteArray::number(QRandomGenerator::global()->generate(), 36);
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

} // namespace

FileError fileError(const char *verb, const QString &fileName, int error)
{
    const QString reason = qt_error_string(error);
    return FileError(
        QStringLiteral("Cannot %1 file \"%2\". %3").arg(QLatin1String(verb), fileName, reason),
        reason);
}

void replaceFile(const QString &fileName, const QByteArray &bytes)
{
    const QByteArray nativeTarget = QFile::encodeName(fileName);

    // lstat: a link of that name is replaced, never followed, so a link
    // planted where we write cannot send the bytes elsewhere.
    struct stat old;
    const bool exists = ::lstat(nativeTarget.constData(), &old) == 0;
    if (exists && S_ISDIR(old.st_mode))
        throw fileError("create", fileName, EISDIR);
    const bool replacing = exists && S_ISREG(old.st_mode);

    QByteArray temporaryPath;
    Descriptor file(createBeside(nativeTarget, temporaryPath));
    if (file.get() < 0)
        throw fileError("create", fileName, errno);
    auto removeTemporary = qScopeGuard([&] { ::unlink(temporaryPath.constData()); });

    if (replacing && ::fchmod(file.get(), old.st_mode & 07777) != 0)
        throw fileError("create", fileName, errno);
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(file.get(), data, size_t(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            throw fileError("write", fileName, errno);
        }
        data += written;
        left -= written;
    }
    if (::fsync(file.get()) != 0 || !file.close())
        throw fileError("write", fileName, errno);
    if (::rename(temporaryPath.constData(), nativeTarget.constData()) != 0)
        throw fileError("write", fileName, errno);
    removeTemporary.dismiss();
}

} // namespace base
