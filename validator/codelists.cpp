#include "codelists.h"

#include <QFile>
#include <QSet>
#include <QStringList>

namespace validator
{

namespace
{

const char *const Files[] = {
    ":/codelists/iso4217.txt",    ":/codelists/iso3166.txt",  ":/codelists/untdid1001.txt",
    ":/codelists/untdid4461.txt", ":/codelists/uncl5305.txt", ":/codelists/uncl5189.txt",
    ":/codelists/untdid2475.txt", ":/codelists/vatex.txt",    ":/codelists/mimecode.txt",
};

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
    return lists.at(qsizetype(list)).contains(code);
}

} // namespace validator
