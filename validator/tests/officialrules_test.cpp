// The validator's rules held against the official rule sets' ids and flags
// (validator/rulesets/official-rules.tsv).

#include "officialrules.h"

#include <gtest/gtest.h>

namespace
{

using namespace validatortest;

TEST(OfficialRules, listEachIdOnceAsTheSetsSpellAndFlagIt)
{
    const QList<OfficialRule> rules = officialRules();
    QMap<QString, QMap<QString, QString>> byId;
    for (const OfficialRule &rule : rules)
        byId.insert(rule.id, rule.flags);
    using Flags = QMap<QString, QString>;
    const QString en = QStringLiteral("en16931");
    const QString xr = QStringLiteral("xrechnung");
    const struct {
        const char *id;
        Flags flags;
    } cases[] = {
        {"BR-01", {{en, QStringLiteral("fatal")}}},
        {"BR-CO-04", {{en, QStringLiteral("fatal")}}},
        {"CII-SR-04", {{en, QStringLiteral("warning")}}},
        {"CII-SR-001", {{en, QStringLiteral("warning")}}},
        {"BR-DE-2", {{xr, QStringLiteral("fatal")}}},
        {"BR-DE-21", {{xr, QStringLiteral("warning")}}},
        {"BR-DE-23-a", {{xr, QStringLiteral("fatal")}}},
        {"BR-DE-TMP-32", {{xr, QStringLiteral("information")}}},
        {"PEPPOL-EN16931-R001", {{xr, QStringLiteral("fatal")}}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(byId.value(QLatin1String(c.id)), c.flags) << c.id;
    EXPECT_FALSE(byId.contains(QStringLiteral("BR-CO-4")));
    EXPECT_FALSE(byId.contains(QStringLiteral("BR-DE-02")));
}

} // namespace
