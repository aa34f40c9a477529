#include "codelists.h"

#include <QByteArrayView>
#include <QResource>

#include <array>
#include <iterator>

namespace validator
{

namespace
{

const char *const Files[] = {
    ":/codelists/iso4217.txt",    ":/codelists/iso3166.txt",  ":/codelists/untdid1001.txt",
    ":/codelists/untdid4461.txt", ":/codelists/uncl5305.txt", ":/codelists/uncl5189.txt",
    ":/codelists/untdid2475.txt", ":/codelists/vatex.txt",    ":/codelists/mimecode.txt",
    ":/codelists/unece20.txt",
};
static_assert(std::size(Files) == std::size_t(CodeList::Unit) + 1,
              "Files must name one file per CodeList, in its order");

// The list's text as the program holds it: the resources are compiled in
// uncompressed (CMakeLists.txt), so it is read where it lies, nothing
// copied or parsed ahead of a lookup.
QByteArrayView listText(CodeList list)
{
    static const auto texts = [] {
        std::array<QByteArrayView, std::size(Files)> all;
        for (std::size_t i = 0; i < std::size(Files); ++i) {
            const QResource resource(QString::fromLatin1(Files[i]));
            if (!resource.isValid() || resource.compressionAlgorithm() != QResource::NoCompression)
                qFatal("code list %s is missing from the program or compressed", Files[i]);
            all[i] =
                QByteArrayView(reinterpret_cast<const char *>(resource.data()), resource.size());
        }
        return all;
    }();
    return texts[std::size_t(list)];
}

// Whether a line of the text, trimmed, is the code; empty lines and lines
// that begin with "#" hold none.
bool listed(QByteArrayView text, QByteArrayView code)
{
    if (code.isEmpty() || code.startsWith('#'))
        return false;
    for (qsizetype at = text.indexOf(code); at >= 0; at = text.indexOf(code, at + 1)) {
        const qsizetype begin = text.lastIndexOf('\n', at) + 1;
        const qsizetype next = text.indexOf('\n', at);
        const qsizetype end = next < 0 ? text.size() : next;
        if (text.sliced(begin, end - begin).trimmed() == code)
            return true;
    }
    return false;
}

} // namespace

bool inCodeList(CodeList list, const QString &code)
{
    // Recommendation 21 packages: X and the two characters of the package code.
    const auto isPackage = [&] {
        const auto packageCharacter = [](QChar c) {
            return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z');
        };
        return code.size() == 3 && code.front() == u'X' && packageCharacter(code.at(1)) &&
               packageCharacter(code.at(2));
    };
    return listed(listText(list), code.toUtf8()) || (list == CodeList::Unit && isPackage());
}

} // namespace validator
