/*
 * Maps a guideline identifier to its profile row: a row with exactly that identifier, or else the
 * XRechnung row when the identifier mentions xrechnung in any letter case.
 */
#include "guideline.h"

#include <QString>

namespace cii
{

bool namesXRechnung(QStringView guideline)
{
    return guideline.contains(u"xrechnung", Qt::CaseInsensitive);
}

const GuidelineProfile *profileOf(QStringView guideline)
{
    const bool xrechnung = namesXRechnung(guideline);
    for (const GuidelineProfile &row : GuidelineProfiles) {
        if (guideline == QLatin1String(row.guideline) || (xrechnung && row.xrechnung))
            return &row;
    }
    return nullptr;
}

} // namespace cii
