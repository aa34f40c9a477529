// The code lists as the rules look codes up in them: whole lines only,
// comments and blanks never, and the package codes of the unit list.

#include <validator/codelists.h>

#include <tests/support/testfiles.h>

#include <QStringList>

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

// Every code of every file is found in its list, "" as the empty code: the
// tables are searched as sorted, so a code out of order would be missed.
TEST(CodeLists, holdEveryCodeOfTheirFiles)
{
    const struct {
        CodeList list;
        const char *file;
    } files[] = {
        {CodeList::DocumentType, "untdid1001.txt"},
        {CodeList::Currency, "iso4217.txt"},
        {CodeList::ReferenceType, "untdid1153.txt"},
        {CodeList::IdentifierScheme, "iso6523.txt"},
        {CodeList::Unit, "unece20.txt"},
        {CodeList::MimeCode, "mimecode.txt"},
        {CodeList::VatPrefix, "vatprefix.txt"},
        {CodeList::ExtensionScheme, "xrechnung-iso6523.txt"},
        {CodeList::ExtensionMimeCode, "xrechnung-mimecode.txt"},
    };
    for (const auto &f : files) {
        SCOPED_TRACE(f.file);
        const QString text = QString::fromUtf8(
            testsupport::readBytes(QStringLiteral(CODELISTS_DIR "/") + QLatin1String(f.file)));
        qsizetype codes = 0;
        for (const QString &line : text.split(u'\n')) {
            const QString code = line.trimmed();
            if (code.isEmpty() || code.startsWith(u'#'))
                continue;
            ++codes;
            EXPECT_TRUE(validator::inCodeList(f.list, code == u"\"\"" ? QString() : code))
                << code.toStdString();
        }
        EXPECT_GT(codes, 0);
    }
}

} // namespace
