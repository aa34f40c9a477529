#pragma once

// The business rules of EN 16931-1 bound to the Cross Industry Invoice
// syntax (BR-, BR-CO-, BR-DEC-, the VAT category rules BR-S/Z/E/AE/IC/G/O/
// AF/AG- and the code list rules BR-CL-) and the national rules of the
// German CIUS XRechnung 3.0 (BR-DE-) with the rules it adopts, kept in one
// registry of every rule the official rule sets hold, each checked as its
// official test reads. Amounts are compared exactly (GMP rationals); where a
// rule rounds, it rounds as XPath's round() does, halves up.

#include "ciixml.h"
#include "finding.h"

#include <QList>
#include <QString>

namespace validator
{

// The rule set a rule belongs to: the EN 16931 CII rules, the XRechnung
// rules with the Peppol rules merged in (both as validator/rulesets/
// official-rules.tsv lists them), or neither: a rule of our own.
enum class RuleSet { En16931, XRechnung, Own };

// One row of the registry.
struct KnownRule {
    // As its rule set spells it: "BR-CO-04", "BR-DE-2", "CII-SR-04".
    QString id;
    // The rule set's flag, the severity of the rule's findings.
    Severity severity = Severity::Fatal;
    RuleSet set = RuleSet::Own;
};

// Appends a finding for every rule the document breaks: the checked rules
// of the registry, those of the XRechnung set only with xrechnung. Expects
// a document the structure check found sound.
void checkRules(const CiiXml &xml, bool xrechnung, QList<Finding> &findings);

// The registry: every rule of the official sets once, then our own ones
// (StructureRule, HybridRule and the rules no official set holds), in the
// same order on every call. checkRules applies them all, except
// StructureRule and HybridRule, which structure.h and validation.h check.
const QList<KnownRule> &knownRules();

} // namespace validator
