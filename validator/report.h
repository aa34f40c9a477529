#pragma once

// The validator's findings written for people and programs: plain text and
// JSON for the command line, an HTML page for the report beside the file.

#include "finding.h"

#include <QByteArray>
#include <QLocale>
#include <QString>

namespace validator
{

// "fatal", "warning" or "information", as the rule sets flag their rules.
QString severityName(Severity severity);

// The text as it may stand in a line of plain output: the backslash and
// every control character (C0 and C1 controls, DEL, the Unicode line and
// paragraph separators) become visible escapes ("\\", "\n", "\t", "\r",
// "\x1B", "\u2028"), so that text of outside origin (a file name, an
// element's content) can neither begin a line of its own nor steer a
// terminal.
QString printable(const QString &text);

// The findings of one file, one a line ("fatal BR-02 <path>: <message>",
// with "(Invoice!J21)" behind when a cell is known), then its verdict line
// ("<file>: valid, 0 fatal, 1 warning" or "<file>: invalid, ...", findings
// flagged information listed but not counted); every field printable.
QString textReport(const QString &file, const Validation &validation);

// The findings of one file as a JSON object: file, valid, xrechnung and the
// findings (rule, severity, path, message, and sheet and cell when known).
QByteArray jsonReport(const QString &file, const Validation &validation);

// A self-contained HTML page: the file, the verdict, the rule sets applied
// and a table of the findings with the cell to fix; German when the locale's
// language is German, English otherwise. The rules' own messages stay as
// their standards word them.
QString htmlReport(const QString &file, const Validation &validation, const QLocale &locale);

// The report's name: the file's name with ".report.html" behind it.
QString reportFileName(const QString &file);

} // namespace validator
