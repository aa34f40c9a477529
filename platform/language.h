#pragma once

#include <QLocale>
#include <QString>

namespace platform
{

// "de" for every German locale (Germany, Austria, Switzerland, ...), "en"
// for every other one, the C locale included.
QString languageCodeFor(const QLocale &locale);

// The documentation page for a language code: German for "de", English
// for "en" and anything else.
QString documentationPageFor(const QString &languageCode);

} // namespace platform
