// The validator's rules held against the official rule sets' ids and flags
// (validator/rulesets/official-rules.tsv).

#include "documents.h"
#include "officialrules.h"
#include "testinvoice.h"

#include <validator/report.h>
#include <validator/rules.h>
#include <validator/validation.h>

#include <gtest/gtest.h>

namespace
{

using namespace validatortest;

// Own rules have no official set. They give an empty name, which is no key in any official rule's
// flags.
QString setName(validator::RuleSet set)
{
    switch (set) {
    case validator::RuleSet::En16931:
        return QStringLiteral("en16931");
    case validator::RuleSet::XRechnung:
        return QStringLiteral("xrechnung");
    case validator::RuleSet::Own:
        break;
    }
    return QString();
}

// The flags of the official rules by id.
QMap<QString, QMap<QString, QString>> officialFlags()
{
    // The file order is lost here. Each id appears once, because officialRules already drops
    // repeated ids.
    QMap<QString, QMap<QString, QString>> flags;
    for (const OfficialRule &rule : officialRules())
        flags.insert(rule.id, rule.flags);
    return flags;
}

TEST(OfficialRules, listEachIdOnceAsTheSetsSpellAndFlagIt)
{
    const QMap<QString, QMap<QString, QString>> byId = officialFlags();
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
    // value on a missing id gives an empty map, so a rule absent from the file fails against its
    // expected flags.
    for (const auto &c : cases)
        EXPECT_EQ(byId.value(QLatin1String(c.id)), c.flags) << c.id;
    // These pin the sets' spelling of ids: BR-CO-04 has a leading zero and BR-DE-2 has none, so
    // the other spellings must be absent.
    EXPECT_FALSE(byId.contains(QStringLiteral("BR-CO-4")));
    EXPECT_FALSE(byId.contains(QStringLiteral("BR-DE-02")));
}

TEST(RuleRegistry, holdsEachOfficialRuleInItsSetWithItsFlag)
{
    const QMap<QString, QMap<QString, QString>> official = officialFlags();
    // Own rules must be absent from the file. Every other rule's severity name must equal its
    // set's flag. A rule missing from the file or from its set compares against "not in the set",
    // so it fails instead of matching two empty texts.
    for (const validator::KnownRule &rule : validator::knownRules()) {
        SCOPED_TRACE(rule.id.toStdString());
        if (rule.set == validator::RuleSet::Own) {
            EXPECT_FALSE(official.contains(rule.id)) << "an official rule marked as our own";
            continue;
        }
        EXPECT_EQ(
            validator::severityName(rule.severity),
            official.value(rule.id).value(setName(rule.set), QStringLiteral("not in the set")));
    }
}

TEST(RuleRegistry, reportsEachFindingWithTheFlagItsSetGivesTheRule)
{
    const QMap<QString, QMap<QString, QString>> official = officialFlags();
    // Maps each registered id to its set, so each finding's rule can be looked up below.
    QMap<QString, validator::RuleSet> sets;
    for (const validator::KnownRule &rule : validator::knownRules())
        sets.insert(rule.id, rule.set);
    // An invoice that breaks warnings and fatal rules of both sets.
    TestInvoice invoice;
    // The EN 16931 guideline and type code 71 move the invoice away from the sound one. Together
    // with the replacements below, they are meant to raise exactly the rules in expected.
    invoice.guideline = QStringLiteral("urn:cen.eu:en16931:2017");
    invoice.typeCode = QStringLiteral("71");
    // Each replacement breaks one detail. It empties the document ID, cuts the phone number to 07,
    // cuts the e-mail address after its @, and turns the IBAN check digits 02 into 00. It also
    // turns 14 February into 30 February, a date that does not exist.
    const QString document =
        buildInvoice(invoice)
            .replace(QStringLiteral("<ram:ID>R-2025-100</ram:ID>"), QStringLiteral("<ram:ID/>"))
            .replace(QStringLiteral("0711 123456"), QStringLiteral("07"))
            .replace(QStringLiteral("anna@lindenberg.example"), QStringLiteral("anna@"))
            .replace(QStringLiteral("DE02120300000000202051"),
                     QStringLiteral("DE00120300000000202051"))
            .replace(QStringLiteral(">20250214<"), QStringLiteral(">20250230<"));
    const validator::Validation result =
        validator::validateDocument(document.toUtf8(), {.xrechnung = true});
    QMap<QString, QString> reported;
    for (const validator::Finding &finding : result.findings) {
        SCOPED_TRACE(finding.rule.toStdString());
        // ASSERT stops the test at a rule outside the registry, since the set of such a rule could
        // not be looked up.
        ASSERT_TRUE(sets.contains(finding.rule)) << "not in the registry";
        reported.insert(finding.rule, validator::severityName(finding.severity));
        // Own rules have no official flag to compare with, so only their presence in reported is
        // checked.
        if (sets.value(finding.rule) != validator::RuleSet::Own) {
            EXPECT_EQ(validator::severityName(finding.severity),
                      official.value(finding.rule).value(setName(sets.value(finding.rule))));
        }
    }
    const QMap<QString, QString> expected = {
        {QStringLiteral("BR-02"), QStringLiteral("fatal")},
        {QStringLiteral("BR-DE-17"), QStringLiteral("warning")},
        {QStringLiteral("BR-DE-19"), QStringLiteral("warning")},
        {QStringLiteral("BR-DE-21"), QStringLiteral("warning")},
        {QStringLiteral("BR-DE-27"), QStringLiteral("warning")},
        {QStringLiteral("BR-DE-28"), QStringLiteral("warning")},
        {QStringLiteral("PEPPOL-EN16931-R008"), QStringLiteral("fatal")},
        {QStringLiteral("PEPPOL-EN16931-F001"), QStringLiteral("information")}};
    // The whole map is compared, so a rule found but not expected, or expected but not found,
    // fails the test. reported keeps one severity per rule, so repeated findings of a rule count
    // once.
    EXPECT_EQ(reported, expected) << describe(result);
}

} // namespace
