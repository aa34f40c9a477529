#pragma once

// The official rule sets' ids and flags as validator/rulesets/official-rules.tsv
// keeps them (written by validator/tools/officialrules.py).

#include <QList>
#include <QMap>
#include <QString>

namespace validatortest
{

struct OfficialRule {
    // As the rule set spells it: "BR-CO-04", "BR-DE-2".
    QString id;
    // The flag ("fatal", "warning", "information") in each set that holds
    // the rule ("en16931", "xrechnung").
    QMap<QString, QString> flags;
};

// The rules of the file in its order. A line that is not "id, flag, sets"
// as the generator writes them, or an id listed twice, fails the calling
// test and is left out.
QList<OfficialRule> officialRules();

} // namespace validatortest
