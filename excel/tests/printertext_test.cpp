/*
 * Tests that printerText picks its word by the locale's language and that parsePrinterText splits
 * at the later of the two words, keeping a text without either whole as the port.
 */
#include <excel/printertext.h>

#include <gtest/gtest.h>

namespace
{

TEST(PrinterText, joinsNameAndPortWithTheLocalesWord)
{
    const QString name = QStringLiteral("Pravex Printer");
    const QString port = QStringLiteral("PRVX");
    EXPECT_EQ(excel::printerText(name, port, QLocale(QLocale::German, QLocale::Germany)),
              QStringLiteral("Pravex Printer auf PRVX"));
    // Austria shares the German language, so the word follows the language, not the country.
    EXPECT_EQ(excel::printerText(name, port, QLocale(QLocale::German, QLocale::Austria)),
              QStringLiteral("Pravex Printer auf PRVX"));
    // French and the C locale both fall back to " on ".
    for (const QLocale &other : {QLocale(QLocale::English, QLocale::UnitedStates),
                                 QLocale(QLocale::French, QLocale::France), QLocale::c()})
        EXPECT_EQ(excel::printerText(name, port, other), QStringLiteral("Pravex Printer on PRVX"));
}

TEST(PrinterText, splitsAtTheLastConnectingWordOfEitherLanguage)
{
    // The cases include both words in one text, a trailing word with an empty port, "upon", which
    // lacks the spaces around "on" and so does not split, and an empty text.
    const struct {
        const char *text;
        const char *name;
        const char *port;
    } cases[] = {
        {"Pravex Printer on PRVX", "Pravex Printer", "PRVX"},
        {"Pravex Printer auf PRVX", "Pravex Printer", "PRVX"},
        {"PRVX", "", "PRVX"},
        {"Printer on top auf PRVX", "Printer on top", "PRVX"},
        {"Drucker auf Etage on LPT1", "Drucker auf Etage", "LPT1"},
        {"Pravex Printer on ", "Pravex Printer", ""},
        {"Pravex Printer upon PRVX", "", "Pravex Printer upon PRVX"},
        {"", "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const excel::PrinterText parsed = excel::parsePrinterText(QString::fromUtf8(c.text));
        EXPECT_EQ(parsed.name, QString::fromUtf8(c.name));
        EXPECT_EQ(parsed.port, QString::fromUtf8(c.port));
    }
}

} // namespace
