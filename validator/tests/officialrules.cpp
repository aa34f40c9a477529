/*
 * Reads the TSV of official rules into OfficialRule values in file order. Empty lines and lines
 * starting with '#' are skipped, and the first remaining line must be the exact header. Every
 * later line is split at tabs into id, flag and sets. A line failing the checks, or repeating an
 * id already seen, fails the calling test and is dropped.
 */
#include "officialrules.h"

#include <tests/support/testfiles.h>

#include <QSet>
#include <QStringList>

#include <gtest/gtest.h>

namespace validatortest
{

QList<OfficialRule> officialRules()
{
    static const QSet<QString> sets = {QStringLiteral("en16931"), QStringLiteral("xrechnung")};
    static const QSet<QString> flags = {QStringLiteral("fatal"), QStringLiteral("warning"),
                                        QStringLiteral("information")};
    QList<OfficialRule> rules;
    QSet<QString> seen;
    bool header = false;
    const QString text =
        QString::fromUtf8(testsupport::readBytes(QStringLiteral(OFFICIAL_RULES_TSV)));
    for (const QString &line : text.split(u'\n', Qt::SkipEmptyParts)) {
        if (line.startsWith(u'#'))
            continue;
        if (!header) {
            header = true;
            EXPECT_EQ(line, QStringLiteral("id\tflag\tsets"));
            continue;
        }
        const QStringList fields = line.split(u'\t');
        const QStringList holders = fields.value(2).split(u',');
        QStringList flagged = fields.value(1).split(u',');
        // One flag applies to every set on the line: "fatal" with sets "en16931,xrechnung" becomes
        // fatal in both.
        if (flagged.size() == 1)
            flagged = QStringList(holders.size(), flagged.first());
        OfficialRule rule{fields.value(0), {}};
        for (qsizetype i = 0; i < holders.size() && i < flagged.size(); ++i)
            rule.flags.insert(holders.at(i), flagged.at(i));
        // Comparing the map's size with the set count catches a set named twice, because the map
        // keeps it only once. The containment checks reject unknown set and flag names.
        const bool sound = fields.size() == 3 && !rule.id.isEmpty() &&
                           flagged.size() == holders.size() &&
                           rule.flags.size() == holders.size() &&
                           sets.contains(QSet<QString>(holders.begin(), holders.end())) &&
                           flags.contains(QSet<QString>(flagged.begin(), flagged.end()));
        if (!sound || seen.contains(rule.id)) {
            ADD_FAILURE() << "official-rules.tsv: " << line.toStdString();
            continue;
        }
        seen.insert(rule.id);
        rules.append(rule);
    }
    EXPECT_TRUE(header) << "official-rules.tsv has no header line";
    return rules;
}

} // namespace validatortest
