#pragma once

// Documents for the validator's tests: this tool's own and small edits of a
// sound invoice.

#include <finding.h>
#include <testfiles.h>

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace validatortest
{

using testsupport::readBytes;

// The example invoice's document as this tool writes it ("xrechnung_de_DE.xml"
// and its siblings in einvoice/tests/data/calc).
QByteArray exampleDocument(const char *name);

// The rule identifiers of the fatal findings, sorted, each once.
QStringList fatalRules(const validator::Validation &validation);

// Every finding, one a line, for a failure message.
std::string describe(const validator::Validation &validation);

} // namespace validatortest
