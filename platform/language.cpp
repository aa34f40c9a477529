/*
 * Maps a locale to one of two language codes, and a language code to its documentation page, with
 * German only for "de".
 */
#include "language.h"

#include "settings.h"

namespace platform
{

QString languageCodeFor(const QLocale &locale)
{
    return locale.language() == QLocale::German ? QStringLiteral("de") : QStringLiteral("en");
}

QString documentationPageFor(const QString &languageCode)
{
    return languageCode == QLatin1String("de") ? settings::DocumentationPageGerman
                                               : settings::DocumentationPageEnglish;
}

} // namespace platform
