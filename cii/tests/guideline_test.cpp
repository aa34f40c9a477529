/*
 * Checks that profileOf finds every profile row by its exact identifier and takes any identifier
 * naming XRechnung, of any version, to the XRechnung row. It also checks that profileOf finds
 * nothing for near misses: a trailing blank, upper case, a Factur-X suffix without the EN 16931
 * prefix, or #compliant where the table has #conformant.
 */
#include <cii/guideline.h>

#include <QString>

#include <gtest/gtest.h>

namespace
{

TEST(Guideline, eachProfileIsNamedByItsIdentifierExactly)
{
    const struct {
        const char *guideline;
        const char *conformanceLevel; // nullptr: no profile
        const char *relationship;
    } cases[] = {
        {"urn:factur-x.eu:1p0:minimum", "MINIMUM", "Data"},
        {"urn:factur-x.eu:1p0:basicwl", "BASIC WL", "Data"},
        {"urn:cen.eu:en16931:2017#compliant#urn:factur-x.eu:1p0:basic", "BASIC", "Alternative"},
        {"urn:cen.eu:en16931:2017", "EN 16931", "Alternative"},
        {"urn:cen.eu:en16931:2017#conformant#urn:factur-x.eu:1p0:extended", "EXTENDED",
         "Alternative"},
        {"urn:cen.eu:en16931:2017#compliant#urn:xeinkauf.de:kosit:xrechnung_3.0", "XRECHNUNG",
         "Alternative"},
        // Any identifier that names XRechnung, whatever its version.
        {"urn:cen.eu:en16931:2017#compliant#urn:xeinkauf.de:kosit:xrechnung_2.3", "XRECHNUNG",
         "Alternative"},
        {"urn:cen.eu:en16931:2017#compliant#urn:xoev-de:kosit:standard:XRechnung_1.2", "XRECHNUNG",
         "Alternative"},
        // Near misses name nothing.
        {"urn:cen.eu:en16931:2017 ", nullptr, nullptr},
        {"URN:CEN.EU:EN16931:2017", nullptr, nullptr},
        {"urn:factur-x.eu:1p0:basic", nullptr, nullptr},
        {"urn:cen.eu:en16931:2017#compliant#urn:factur-x.eu:1p0:extended", nullptr, nullptr},
        {"", nullptr, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.guideline);
        const cii::GuidelineProfile *profile = cii::profileOf(QString::fromUtf8(c.guideline));
        if (!c.conformanceLevel) {
            EXPECT_EQ(profile, nullptr);
            continue;
        }
        ASSERT_NE(profile, nullptr);
        EXPECT_STREQ(profile->conformanceLevel, c.conformanceLevel);
        EXPECT_STREQ(profile->relationship, c.relationship);
        // The flag on the row found must agree with namesXRechnung on the queried identifier,
        // which need not be the row's own identifier.
        EXPECT_EQ(profile->xrechnung, cii::namesXRechnung(QString::fromUtf8(c.guideline)));
    }
}

TEST(Guideline, aRowSaysWhetherItsIdentifierNamesXRechnung)
{
    for (const cii::GuidelineProfile &row : cii::GuidelineProfiles) {
        SCOPED_TRACE(row.guideline);
        EXPECT_EQ(row.xrechnung, cii::namesXRechnung(QString::fromLatin1(row.guideline)));
        // Comparing against &row, rather than any equal row, proves that each identifier reaches
        // its own row and not an earlier one.
        EXPECT_EQ(cii::profileOf(QString::fromLatin1(row.guideline)), &row);
    }
    EXPECT_TRUE(cii::namesXRechnung(u"urn:example:XRECHNUNG"));
    // An identifier that shares the XRechnung identifiers' prefix but lacks the word xrechnung
    // itself does not count.
    EXPECT_FALSE(cii::namesXRechnung(u"urn:cen.eu:en16931:2017#compliant#urn:xeinkauf.de"));
}

} // namespace
