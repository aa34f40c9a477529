// The code lists as the rules look codes up in them: whole lines only,
// comments and blanks never, and the package codes of the unit list.

#include <codelists.h>

#include <gtest/gtest.h>

namespace
{

using validator::CodeList;

TEST(CodeLists, aCodeIsAWholeLineOfItsList)
{
    const struct {
        CodeList list;
        const char *code;
        bool listed;
    } cases[] = {
        {CodeList::Currency, "EUR", true},
        {CodeList::Currency, "USD", true},
        {CodeList::Currency, "EU", false},
        {CodeList::Currency, "EURO", false},
        {CodeList::Currency, " EUR", false},
        {CodeList::Currency, "eur", false},
        {CodeList::Currency, "", false},
        // A comment line is no code, nor is a part of it.
        {CodeList::Currency, "# ISO 4217 alphabetic currency codes.", false},
        {CodeList::Currency, "ISO", false},
        {CodeList::Country, "DE", true},
        {CodeList::Country, "1A", true},
        {CodeList::Country, "DE\nFR", false},
        // The first and the last code of a list.
        {CodeList::MimeCode, "application/pdf", true},
        {CodeList::MimeCode, "application/vnd.oasis.opendocument.spreadsheet", true},
        {CodeList::MimeCode, "application", false},
        // Units: Recommendation 20, and 21's packages behind an X.
        {CodeList::Unit, "C62", true},
        {CodeList::Unit, "H87", true},
        {CodeList::Unit, "XBX", true},
        {CodeList::Unit, "X1A", true},
        {CodeList::Unit, "X1", true}, // Gunter's chain, a unit of its own
        {CodeList::Unit, "XQ", false},
        {CodeList::Unit, "Xbx", false},
        {CodeList::Unit, "XBXX", false},
        {CodeList::Currency, "XBX", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(validator::inCodeList(c.list, QString::fromUtf8(c.code)), c.listed);
    }
}

} // namespace
