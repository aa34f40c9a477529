#include "xmlfile.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QStringView>

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace output
{

namespace
{

const QByteArray Utf8Bom("\xEF\xBB\xBF", 3);

// The text's lines, each followed by CR LF, as UTF-8.
QByteArray documentBytes(const QString &text)
{
    QStringView rest(text);
    const qsizetype nul = rest.indexOf(QChar(u'\0'));
    if (nul >= 0)
        rest = rest.left(nul);

    QByteArray bytes;
    bytes.reserve(rest.size() + rest.size() / 8);
    qsizetype pos = 0;
    while (pos < rest.size()) {
        const qsizetype start = pos;
        while (pos < rest.size() && rest[pos] != u'\r' && rest[pos] != u'\n')
            ++pos;
        bytes += rest.sliced(start, pos - start).toUtf8();
        bytes += "\r\n";
        if (pos < rest.size() && rest[pos] == u'\r')
            ++pos;
        if (pos < rest.size() && rest[pos] == u'\n')
            ++pos;
    }
    return bytes;
}

QString failure(const char *what, const QString &fileName, int error)
{
    return QStringLiteral("Cannot %1 file \"%2\". %3")
        .arg(QLatin1String(what), fileName, qt_error_string(error));
}

// An open file descriptor, closed when it goes out of scope.
class Descriptor
{
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int get() const { return m_fd; }
    // Closes now; false, with errno set, when closing reported an error.
    bool close() { return ::close(std::exchange(m_fd, -1)) == 0; }

private:
    int m_fd;
};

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

void replaceFile(const QString &fileName, const QByteArray &bytes)
{
    QString target = fileName;
    const QFileInfo info(fileName);
    if (info.isSymLink() && info.exists())
        target = info.canonicalFilePath();
    const QByteArray nativeTarget = QFile::encodeName(target);

    struct stat old;
    const bool replacing = ::stat(nativeTarget.constData(), &old) == 0;
    if (replacing && S_ISDIR(old.st_mode))
        throw FileError(failure("create", fileName, EISDIR));

    QByteArray temporaryPath;
    Descriptor file(createBeside(nativeTarget, temporaryPath));
    if (file.get() < 0)
        throw FileError(failure("create", fileName, errno));
    auto removeTemporary = qScopeGuard([&] { ::unlink(temporaryPath.constData()); });

    if (replacing && ::fchmod(file.get(), old.st_mode & 07777) != 0)
        throw FileError(failure("create", fileName, errno));
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(file.get(), data, size_t(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            throw FileError(failure("write", fileName, errno));
        }
        data += written;
        left -= written;
    }
    if (::fsync(file.get()) != 0 || !file.close())
        throw FileError(failure("write", fileName, errno));
    if (::rename(temporaryPath.constData(), nativeTarget.constData()) != 0)
        throw FileError(failure("write", fileName, errno));
    removeTemporary.dismiss();
}

void SaveXmlFile(const QString &text, const QString &fileName)
{
    // The content goes to disk without the byte-order mark: written with it
    // and then given to StripUtf8Bom, a U+FEFF at the start of the text
    // itself would stay, so it stays here too.
    replaceFile(fileName, documentBytes(text));
}

void StripUtf8Bom(const QString &fileName)
{
    if (!QFileInfo(fileName).isFile())
        return;
    Descriptor file(::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0)
        throw FileError(failure("open", fileName, errno));

    QByteArray content;
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t got = ::read(file.get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw FileError(failure("read", fileName, errno));
        }
        if (got == 0)
            break;
        content.append(buffer, got);
        if (content.size() >= Utf8Bom.size() && !content.startsWith(Utf8Bom))
            return;
    }
    file.close();
    if (!content.startsWith(Utf8Bom))
        return;
    replaceFile(fileName, content.sliced(Utf8Bom.size()));
}

} // namespace output
