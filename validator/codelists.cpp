#include "codelists.h"

#include <QFile>
#include <QSet>

#include <array>
#include <iterator>
#include <mutex>

namespace validator
{

namespace
{

const char *const Files[] = {
    ":/codelists/untdid1001.txt",
    ":/codelists/iso4217.txt",
    ":/codelists/untdid2475.txt",
    ":/codelists/untdid1153.txt",
    ":/codelists/untdid4451.txt",
    ":/codelists/iso6523.txt",
    ":/codelists/untdid7143.txt",
    ":/codelists/iso3166.txt",
    ":/codelists/untdid4461.txt",
    ":/codelists/uncl5305.txt",
    ":/codelists/uncl5189.txt",
    ":/codelists/uncl7161.txt",
    ":/codelists/vatex.txt",
    ":/codelists/unece20.txt",
    ":/codelists/mimecode.txt",
    ":/codelists/eas.txt",
    ":/codelists/vatprefix.txt",
    ":/codelists/xrechnung-iso6523.txt",
    ":/codelists/xrechnung-eas.txt",
    ":/codelists/xrechnung-untdid7143.txt",
    ":/codelists/cvdvehicle.txt",
    ":/codelists/cva.txt",
    ":/codelists/xrechnung-mimecode.txt",
};
constexpr std::size_t ListCount = std::size_t(CodeList::ExtensionMimeCode) + 1;
static_assert(std::size(Files) == ListCount, "Files must name one file per CodeList, in its order");

QSet<QString> load(const char *resource)
{
    QSet<QString> codes;
    QFile file(QString::fromLatin1(resource));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("code list %s is missing from the program", resource);
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QByteArray code = line.trimmed();
        if (code == "\"\"")
            codes.insert(QString());
        else if (!code.isEmpty() && !code.startsWith('#'))
            codes.insert(QString::fromUtf8(code));
    }
    return codes;
}

} // namespace

bool inCodeList(CodeList list, const QString &code)
{
    static std::array<QSet<QString>, ListCount> lists;
    static std::array<std::once_flag, ListCount> loaded;
    const auto index = std::size_t(list);
    std::call_once(loaded[index], [index] { lists[index] = load(Files[index]); });
    return lists[index].contains(code);
}

} // namespace validator
