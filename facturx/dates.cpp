/*
 * Converts QDateTime values to and from PDF date strings and XMP dates, keeping each time's own
 * offset from UTC. Both writers share one helper that formats the offset and differ only in its
 * separator and trailing mark. Both readers return nullopt for text that does not read rather than
 * an invalid QDateTime.
 */
#include "dates.h"

#include <QRegularExpression>
#include <QTimeZone>

namespace facturx
{

namespace
{

// Truncates the seconds to whole minutes before splitting them into hours and minutes. For
// example, -19800 s gives 330 minutes, written as "-05", the separator, "30" and then after. A
// zero offset takes the plus sign, so UTC is written with "+00", never "Z".
QString offsetText(int seconds, QChar separator, const QString &after)
{
    const QChar sign = seconds < 0 ? u'-' : u'+';
    const int minutes = qAbs(seconds) / 60;
    return sign + QStringLiteral("%1").arg(minutes / 60, 2, 10, QChar(u'0')) + separator +
           QStringLiteral("%1").arg(minutes % 60, 2, 10, QChar(u'0')) + after;
}

} // namespace

QString pdfDate(const QDateTime &time)
{
    return QStringLiteral("D:") + time.toString(QStringLiteral("yyyyMMddHHmmss")) +
           offsetText(time.offsetFromUtc(), u'\'', QStringLiteral("'"));
}

QString xmpDate(const QDateTime &time)
{
    return time.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) +
           offsetText(time.offsetFromUtc(), u':', QString());
}

std::optional<QDateTime> parsePdfDate(const QString &text)
{
    // Every group after the year is optional, so "2026" alone reads as 1 January 2026 at midnight.
    // The apostrophes after the offset's hours and minutes are optional, and a lone apostrophe
    // after the sign is accepted.
    static const QRegularExpression form(QStringLiteral(
        R"(^(?:D:)?(\d{4})(\d{2})?(\d{2})?(\d{2})?(\d{2})?(\d{2})?(?:([+\-Z])(?:(\d{2})'?(?:(\d{2})'?)?|')?)?$)"));
    const QRegularExpressionMatch m = form.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    auto part = [&](int i, int fallback) {
        return m.capturedLength(i) ? m.captured(i).toInt() : fallback;
    };
    const QDate date(part(1, 0), part(2, 1), part(3, 1));
    const QTime clock(part(4, 0), part(5, 0), part(6, 0));
    if (!date.isValid() || !clock.isValid())
        return std::nullopt;
    // Absent groups count as zero, so a sign with no digits after it gives offset 0. For example,
    // "+05'30'" gives (5*60+30)*60 = 19800 s.
    int offset = (part(8, 0) * 60 + part(9, 0)) * 60;
    if (m.captured(7) == QStringLiteral("-"))
        offset = -offset;
    // Offsets beyond ±14 hours are refused here rather than passed on to QTimeZone.
    if (offset < -14 * 3600 || offset > 14 * 3600)
        return std::nullopt;
    return QDateTime(date, clock, QTimeZone(offset));
}

std::optional<QDateTime> parseXmpDate(const QString &text)
{
    const QString trimmed = text.trimmed();
    // Qt::ISODate reads a date-time with "Z" or a numeric offset. When the text is a date alone,
    // the full parse fails and the date-only branch below applies.
    QDateTime time = QDateTime::fromString(trimmed, Qt::ISODate);
    if (!time.isValid()) {
        const QDate date = QDate::fromString(trimmed, Qt::ISODate);
        if (!date.isValid())
            return std::nullopt;
        time = QDateTime(date, QTime(0, 0), QTimeZone::utc());
    }
    return time;
}

} // namespace facturx
