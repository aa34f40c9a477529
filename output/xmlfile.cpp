#include "xmlfile.h"

#include <base/descriptor.h>
#include <base/replacefile.h>

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QStringView>

#include <cerrno>

#include <fcntl.h>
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

} // namespace

void SaveXmlFile(const QString &text, const QString &fileName)
{
    // The content goes to disk without the byte-order mark: written with it
    // and then given to StripUtf8Bom, a U+FEFF at the start of the text
    // itself would stay, so it stays here too.
    base::replaceFile(fileName, documentBytes(text));
}

void StripUtf8Bom(const QString &fileName)
{
    if (!QFileInfo(fileName).isFile())
        return;
    base::Descriptor file(::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0)
        throw base::fileError("open", fileName, errno);

    QByteArray content;
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t got = ::read(file.get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw base::fileError("read", fileName, errno);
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
    base::replaceFile(fileName, content.sliced(Utf8Bom.size()));
}

} // namespace output
