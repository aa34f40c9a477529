#include "codelists.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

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

QSet<QString> load(const char *resource)
{
    QSet<QString> codes;
    QFile file(QString::fromLatin1(resource));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("code list %s is missing from the program", resource);
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QByteArray code = line.trimmed();
        if (!code.isEmpty() && !code.startsWith('#'))
            codes.insert(QString::fromUtf8(code));
    }
    return codes;
}

} // namespace

bool inCodeList(CodeList list, const QString &code)
{
    static const auto lists = [] {
        QList<QSet<QString>> loaded;
        for (const char *file : Files)
            loaded.append(load(file));
        return loaded;
    }();
    // Recommendation 21 packages: X and the two characters of the package code.
    static const QRegularExpression package(QStringLiteral("^X[0-9A-Z]{2}$"));
    return lists.at(qsizetype(list)).contains(code) ||
           (list == CodeList::Unit && package.match(code).hasMatch());
}

} // namespace validator
