#pragma once

// Showing a file's fatal findings in the findings window, a program of its
// own (quillmark-findings, installed beside quillmark-validate), so that the
// validator links no window.

#include "finding.h"
#include "validation.h"

#include <QByteArray>
#include <QString>

namespace validator
{

// The most findings handed to the window; its headline counts them all.
inline constexpr qsizetype MaxShownFindings = 10'000;

// The name of the window program.
inline const QString FindingsProgramName = QStringLiteral("quillmark-findings");

// What the window shows of the file, as validator/window/findingsview.h
// reads it: for a validation, its report's name (reportFileName), its count
// of fatal findings and the first MaxShownFindings of them with the cell to
// fix; for a file that was not validated (validation nullptr), what failure
// says.
QByteArray findingsView(const QString &file, const Validation *validation,
                        const NotValidated *failure);

// Starts the program without arguments and without a shell, writes the view
// to its standard input and waits until it ends, that is until the window is
// closed. false, with the reason in error, when it cannot be started, does
// not end normally or ends with a code other than 0.
bool showFindings(const QString &program, const QByteArray &view, QString *error);

} // namespace validator
