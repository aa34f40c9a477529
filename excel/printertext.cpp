/*
 * Joins a printer name and port with " on " or " auf " and splits such a text back at whichever of
 * the two words comes last.
 */
#include "printertext.h"

namespace excel
{

namespace
{

const QString English = QStringLiteral(" on ");
const QString German = QStringLiteral(" auf ");

} // namespace

QString printerText(const QString &name, const QString &port, const QLocale &locale)
{
    // Only the language is compared, so Austrian German also gets " auf ".
    return name + (locale.language() == QLocale::German ? German : English) + port;
}

PrinterText parsePrinterText(const QString &text)
{
    const qsizetype english = text.lastIndexOf(English);
    const qsizetype german = text.lastIndexOf(German);
    if (english < 0 && german < 0)
        return {QString(), text};
    // In "Printer on top auf PRVX" the English word starts at 7 and the German one at 14, so the
    // German word splits it.
    if (english > german)
        return {text.left(english), text.mid(english + English.size())};
    return {text.left(german), text.mid(german + German.size())};
}

} // namespace excel
