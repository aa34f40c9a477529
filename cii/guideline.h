#pragma once

// The guideline identifiers (BT-24) a Cross Industry Invoice names, and what
// each means: the Factur-X profile a hybrid PDF names in its XMP metadata and
// asks of its embedded file, and whether the XRechnung rules apply.

#include <QStringView>

namespace cii
{

struct GuidelineProfile {
    // The identifier as a document gives it; for XRechnung the one of its
    // current version (any identifier that names XRechnung is taken as it).
    const char *guideline;
    // fx:ConformanceLevel in the XMP metadata: "MINIMUM", "EN 16931", ...
    const char *conformanceLevel;
    // The embedded file's /AFRelationship: "Alternative" for a document that
    // is the invoice, "Data" for one that holds only part of it.
    const char *relationship;
    // Whether the identifier names XRechnung (namesXRechnung).
    bool xrechnung;
};

// The Factur-X 1.0 profiles and XRechnung.
inline constexpr GuidelineProfile GuidelineProfiles[] = {
    {"urn:factur-x.eu:1p0:minimum", "MINIMUM", "Data", false},
    {"urn:factur-x.eu:1p0:basicwl", "BASIC WL", "Data", false},
    {"urn:cen.eu:en16931:2017#compliant#urn:factur-x.eu:1p0:basic", "BASIC", "Alternative", false},
    {"urn:cen.eu:en16931:2017", "EN 16931", "Alternative", false},
    {"urn:cen.eu:en16931:2017#conformant#urn:factur-x.eu:1p0:extended", "EXTENDED", "Alternative",
     false},
    {"urn:cen.eu:en16931:2017#compliant#urn:xeinkauf.de:kosit:xrechnung_3.0", "XRECHNUNG",
     "Alternative", true},
};

// Whether the identifier names XRechnung: it holds "xrechnung" in any case,
// whatever version or issuer it gives.
bool namesXRechnung(QStringView guideline);

// The row of the identifier: the one that gives it exactly, else the
// XRechnung row for an identifier that names XRechnung; nullptr for any
// other identifier (it names no profile a hybrid can carry).
const GuidelineProfile *profileOf(QStringView guideline);

} // namespace cii
