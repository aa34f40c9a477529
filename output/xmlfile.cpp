#include "xmlfile.h"

#include <base/replacefile.h>

#include <QByteArray>
#include <QStringView>

namespace output
{

namespace
{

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
    // The content goes to disk without a byte-order mark of its own; a
    // U+FEFF at the start of the text itself stays.
    base::replaceFile(fileName, documentBytes(text));
}

} // namespace output
