#pragma once

// The hybrid check in a process of its own: quillmark-validate hands a PDF to
// quillmark-hybridcheck (installed beside it), which runs facturx's check and
// hands back the faults and the XML the PDF carries. So the validator loads
// qpdf only to check a PDF, not to start, and whatever a hostile PDF does to
// qpdf ends that process, not the validator.

#include "validation.h"

#include <cii/inputbounds.h>

#include <QByteArray>
#include <QString>

#include <optional>

namespace validator
{

// The name of the helper program.
inline const QString HybridCheckProgramName = QStringLiteral("quillmark-hybridcheck");

// How much the helper hands back at the most: the XML within its bound, in
// base64, and the faults.
inline constexpr qint64 MaxHandOverBytes = (cii::MaxXmlBytes + 2) / 3 * 4 + 16 * 1024 * 1024;

// The result as the helper writes it on its standard output: a JSON object
// {"faults": [text, ...], "xml": the XML in base64}.
QByteArray handOver(const HybridResult &result);

// The result the bytes hand over; nullopt when they are more than
// MaxHandOverBytes or not of that form.
std::optional<HybridResult> takeOver(const QByteArray &bytes);

// A check that runs the helper program with the file name as its one
// argument (no shell), writes the PDF to its standard input and takes over
// what it writes on its standard output. It throws CheckError, with the
// helper's reason where it gives one, when the helper cannot be started,
// does not end normally or with 0, or hands back more than MaxHandOverBytes
// or something else than a result.
HybridCheck hybridCheckProgram(const QString &program);

} // namespace validator
