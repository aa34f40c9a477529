#pragma once

// The business rules of EN 16931-1 bound to the Cross Industry Invoice
// syntax (BR-, BR-CO-, BR-DEC-, the VAT category rules BR-S/Z/E/AE/IC/G/O/
// IG/IP/B- and the code list rules BR-CL-) and the national rules of the
// German CIUS XRechnung 3.0 (BR-DE-) with the rules it adopts. Amounts are
// compared exactly (GMP rationals); where a rule rounds, it rounds half
// away from zero to two decimals.

#include "ciixml.h"
#include "finding.h"

#include <QStringList>

namespace validator
{

// Appends a finding for every rule the document breaks: the EN 16931 rules,
// and with xrechnung the XRechnung rules too. Expects a document the
// structure check found sound.
void checkRules(const CiiXml &xml, bool xrechnung, QList<Finding> &findings);

// Whether the document's guideline identifier (BT-24) names XRechnung.
bool namesXRechnung(const CiiXml &xml);

// The identifiers of every rule checkRules knows, in table order.
QStringList knownRules();

} // namespace validator
