/*
 * Reads a regular file whole, refusing anything else and anything past a byte bound, and names
 * such bounds for messages. Every refusal is a FileError, built by refusal, tooLarge or fileError.
 */
#include "boundedfile.h"

#include "descriptor.h"
#include "replacefile.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace base
{

namespace
{

FileError refusal(const QString &fileName, const QString &reason)
{
    return FileError(QStringLiteral("Cannot read file \"%1\". %2").arg(fileName, reason), reason);
}

FileError tooLarge(const QString &fileName, qint64 maxBytes)
{
    return refusal(fileName, QStringLiteral("It is larger than %1.").arg(sizeText(maxBytes)));
}

} // namespace

QString sizeText(qint64 bytes)
{
    constexpr qint64 KiB = 1024;
    constexpr qint64 MiB = 1024 * KiB;
    constexpr qint64 GiB = 1024 * MiB;
    // A unit is used only when it divides the value: 2048 gives "2 KiB", and 1536 gives "1536
    // bytes".
    if (bytes >= GiB && bytes % GiB == 0)
        return QStringLiteral("%1 GiB").arg(bytes / GiB);
    if (bytes >= MiB && bytes % MiB == 0)
        return QStringLiteral("%1 MiB").arg(bytes / MiB);
    if (bytes >= KiB && bytes % KiB == 0)
        return QStringLiteral("%1 KiB").arg(bytes / KiB);
    return QStringLiteral("%1 bytes").arg(bytes);
}

QByteArray readRegularFile(const QString &fileName, qint64 maxBytes)
{
    const QByteArray native = QFile::encodeName(fileName);
    // O_NONBLOCK: opening a FIFO must not wait for a writer; it is refused
    // below before anything is read.
    Descriptor file(::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (file.get() < 0)
        throw fileError("read", fileName, errno);
    // fstat on the open descriptor checks the very file that is then read, whatever the name comes
    // to point to meanwhile.
    struct stat status;
    if (::fstat(file.get(), &status) != 0)
        throw fileError("read", fileName, errno);
    // A folder opens read-only, so it is refused here with the system's "Is a directory".
    if (S_ISDIR(status.st_mode))
        throw fileError("read", fileName, EISDIR);
    if (!S_ISREG(status.st_mode))
        throw refusal(fileName, QStringLiteral("It is not a regular file."));
    if (status.st_size > maxBytes)
        throw tooLarge(fileName, maxBytes);

    QByteArray bytes;
    // Example with maxBytes 1024 and st_size 1024: the first read fills 1024 bytes and the buffer
    // grows to 1025. If the next read returns 0, the 1024 bytes are kept. Had it filled the 1025th
    // byte, the next round refuses the file. A size of 0 starts from the same growth.
    bytes.resize(qsizetype(status.st_size));
    qint64 filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            // Read one byte more than the size said: a file that grew past
            // the bound is refused, one that grew within it is read whole.
            if (bytes.size() >= maxBytes + 1)
                throw tooLarge(fileName, maxBytes);
            bytes.resize(qsizetype(qMin(maxBytes + 1, qMax<qint64>(bytes.size() * 2, 4096))));
        }
        const ssize_t got =
            ::read(file.get(), bytes.data() + filled, size_t(bytes.size() - filled));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw fileError("read", fileName, errno);
        }
        if (got == 0)
            break;
        filled += got;
    }
    if (filled > maxBytes)
        throw tooLarge(fileName, maxBytes);
    bytes.truncate(qsizetype(filled));
    return bytes;
}

} // namespace base
