/*
 * Checks that each bundled example invoice, in the XRechnung and ZUGFeRD variants, validates with
 * no fatal finding.
 */
#include "documents.h"

#include <validator/validation.h>

#include <gtest/gtest.h>

namespace
{

using namespace validatortest;

TEST(ValidDocuments, theExampleInvoiceInBothProfilesHasNoFatalFinding)
{
    const struct {
        const char *name;
        bool xrechnung;
    } cases[] = {{"xrechnung_de_DE.xml", true},
                 {"xrechnung_en_US.xml", true},
                 {"zugferd_de_DE.xml", false},
                 {"zugferd_en_US.xml", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray document = exampleDocument(c.name);
        ASSERT_FALSE(document.isEmpty());
        // XRechnung examples run without and with the XRechnung rules forced. ZUGFeRD examples run
        // twice without them.
        for (const bool xrechnung : {false, c.xrechnung}) {
            const validator::Validation result = validator::validateDocument(document, {xrechnung});
            EXPECT_EQ(fatalRules(result), QStringList()) << describe(result);
        }
    }
}

} // namespace
