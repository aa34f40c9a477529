#pragma once

// Documents for the validator's tests: this tool's own and small edits of a
// sound invoice.

#include "testinvoice.h"

#include <tests/support/testfiles.h>
#include <validator/finding.h>
#include <validator/validation.h>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace validatortest
{

using testsupport::readBytes;

// The text of a UTF-8 literal.
QString qs(const char *utf8);

// A text to replace in a document: its occurrence-th place (from 1).
struct Replacement {
    QString from;
    QString to;
    int occurrence = 1;
};

// The document with each replacement made; fails the calling test when a
// text to replace is not there.
QString edited(QString document, const QList<Replacement> &replacements);

// The sound test invoice (testinvoice.h) with the edit of its description,
// when given, and the replacements made in its document.
QString editedInvoice(const std::function<void(TestInvoice &)> &edit,
                      const QList<Replacement> &replacements);

// The example invoice's document as this tool writes it ("xrechnung_de_DE.xml"
// and its siblings in einvoice/tests/data/calc).
QByteArray exampleDocument(const char *name);

// facturx's hybrid check run in this process, as quillmark-hybridcheck runs
// it for the program.
validator::HybridCheck inProcessHybridCheck();

// The rule identifiers of the fatal findings, sorted, each once.
QStringList fatalRules(const validator::Validation &validation);

// Every finding, one a line, for a failure message.
std::string describe(const validator::Validation &validation);

// Hostile documents, made in the test rather than stored.
// A sound invoice whose note expands an internal entity nested levels deep,
// each level naming the one below ten times: 10^levels copies of "lol".
QByteArray entityBlowUp(int levels);
// Elements nested depth deep: <a><a>...</a></a>.
QByteArray nestedElements(qsizetype depth);
// A sound invoice with count notes that hold text beside their elements:
// one structure finding per note, all notes siblings of one parent.
QByteArray invoiceWithFaultyNotes(qsizetype count);

} // namespace validatortest
