/*
 * Counts a cell as blank when its value is empty, null, or text that is nothing but code units up
 * to U+0020.
 */
#include "opening.h"

#include "cellvalue.h"

namespace excel
{

bool isBlankCell(Worksheet &sheet, const QString &address, const QLocale &locale)
{
    if (sheet.range(address)->value().isEmpty())
        return true;
    if (sheet.range(address)->value().isNull())
        return true;
    return trimmed(valueToText(sheet.range(address)->value(), locale)).isEmpty();
}

} // namespace excel
