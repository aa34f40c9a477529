#pragma once

// Points in time as PDF date strings ("D:20260205093000+01'00'") and as XMP
// dates ("2026-02-05T09:30:00+01:00"), to the second.

#include <QDateTime>
#include <QString>

#include <optional>

namespace facturx
{

// The time in its own offset from UTC.
QString pdfDate(const QDateTime &time);
QString xmpDate(const QDateTime &time);

// Reads "D:YYYY[MM[DD[HH[mm[SS[O[HH['mm']]]]]]]]" (the "D:" may be missing;
// O is "+", "-" or "Z", and "Z'" as LibreOffice writes it; no O reads as
// UTC). nullopt when it does not read.
std::optional<QDateTime> parsePdfDate(const QString &text);

// Reads an XMP date (ISO 8601 to the second, with "Z" or an offset; a date
// alone counts as midnight UTC). nullopt when it does not read.
std::optional<QDateTime> parseXmpDate(const QString &text);

} // namespace facturx
