/*
 * Checks the XML text helpers: IsXmlEscaped, the two escapers XmlEscape and escapeMarkup, and
 * ExtractDate. One shared table gives each input with the expected result from both escapers. That
 * table drives an exact comparison, a check that escaping a second time changes nothing, and a
 * round trip through QXmlStreamReader showing the output is well formed and reads back as
 * intended. The date test tables its inputs against the expected digits or the no-date message.
 */
#include "invoicefixture.h"

#include <einvoice/xmltext.h>

#include <QXmlStreamReader>

#include <gtest/gtest.h>

namespace
{

using einvoicetest::qs;

// The text of the one element <a> that the content makes up, or nullopt
// when the content does not make a well-formed element.
std::optional<QString> parsedContent(const QString &content)
{
    // The reader resolves references, so the collected text is what a consumer of the document
    // sees; several character events are joined into one string.
    QXmlStreamReader reader(QStringLiteral("<a>") + content + QStringLiteral("</a>"));
    QString text;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isCharacters())
            text += reader.text();
    }
    // Checked after the loop, since atEnd also turns true once the reader hits an error.
    if (reader.hasError())
        return std::nullopt;
    return text;
}

TEST(IsXmlEscaped, countsOnlyTheFiveReferencesInLowerCase)
{
    // True as soon as one of &amp;, &lt;, &gt;, &quot; or &apos; appears, even beside bare special
    // characters. Case variants, numeric references and unterminated ones do not count, and an
    // empty text counts as not escaped.
    const struct {
        const char *text;
        bool escaped;
    } cases[] = {
        {"", false},
        {"Müller & Söhne", false},
        {"Müller &amp; Söhne", true},
        {"&lt;", true},
        {"&gt;", true},
        {"&quot;", true},
        {"&apos;", true},
        {"a &amp; beside a bare <", true},
        {"&AMP;", false},
        {"&Amp;", false},
        {"&#38;", false},
        {"&#x26;", false},
        {"&amp", false},
        {"&nbsp;", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(einvoice::IsXmlEscaped(qs(c.text)), c.escaped);
    }
}

struct EscapeCase {
    const char *name;
    QString text;
    QString escaped; // XmlEscape
    QString markup;  // escapeMarkup
};

// A surrogate pair, that is a single character beyond the Basic Multilingual Plane.
const QChar Smiley[] = {QChar(0xD83D), QChar(0xDE00)};

std::vector<EscapeCase> escapeCases()
{
    const QString smiley(Smiley, 2);
    // The two escapers differ only in quotes: XmlEscape turns " and ' into references, while
    // escapeMarkup leaves them. Both keep the five lower-case references, escape any & that does
    // not start one, and escape > so that ]]> cannot end a CDATA section. Both keep tab, LF, CR,
    // DEL and C1 characters, and drop other C0 controls, noncharacters and unpaired surrogates.
    return {
        {"empty", qs(""), qs(""), qs("")},
        {"plain", qs("Müller GmbH"), qs("Müller GmbH"), qs("Müller GmbH")},
        {"ampersand", qs("Müller & Söhne"), qs("Müller &amp; Söhne"), qs("Müller &amp; Söhne")},
        {"angle brackets", qs("a<b>c"), qs("a&lt;b&gt;c"), qs("a&lt;b&gt;c")},
        {"quotes", qs("\"x\" 'y'"), qs("&quot;x&quot; &apos;y&apos;"), qs("\"x\" 'y'")},
        {"all five", qs("&<>\"'"), qs("&amp;&lt;&gt;&quot;&apos;"), qs("&amp;&lt;&gt;\"'")},
        {"references stay", qs("&amp;&lt;&gt;&quot;&apos;"), qs("&amp;&lt;&gt;&quot;&apos;"),
         qs("&amp;&lt;&gt;&quot;&apos;")},
        {"a reference beside a bare less-than sign", qs("A &amp; B < C"), qs("A &amp; B &lt; C"),
         qs("A &amp; B &lt; C")},
        {"a reference beside a bare ampersand", qs("&lt;b&gt; & co"), qs("&lt;b&gt; &amp; co"),
         qs("&lt;b&gt; &amp; co")},
        {"upper-case reference", qs("&AMP;"), qs("&amp;AMP;"), qs("&amp;AMP;")},
        {"numeric reference", qs("&#13;"), qs("&amp;#13;"), qs("&amp;#13;")},
        {"reference without semicolon", qs("&amp &lt"), qs("&amp;amp &amp;lt"),
         qs("&amp;amp &amp;lt")},
        {"end of a CDATA section", qs("]]>"), qs("]]&gt;"), qs("]]&gt;")},
        {"tab, line feed and carriage return stay", qs("a\tb\nc\r\nd"), qs("a\tb\nc\r\nd"),
         qs("a\tb\nc\r\nd")},
        {"control characters are left out",
         qs("a") + QChar(0x00) + QChar(0x01) + QChar(0x08) + QChar(0x0B) + QChar(0x0C) +
             QChar(0x1B) + QChar(0x1F) + qs("b"),
         qs("ab"), qs("ab")},
        {"DEL and C1 characters stay", qs("a") + QChar(0x7F) + QChar(0x85) + qs("b"),
         qs("a") + QChar(0x7F) + QChar(0x85) + qs("b"),
         qs("a") + QChar(0x7F) + QChar(0x85) + qs("b")},
        {"noncharacters are left out", qs("a") + QChar(0xFFFE) + QChar(0xFFFF) + qs("b"), qs("ab"),
         qs("ab")},
        {"a character beyond the BMP stays", qs("ok ") + smiley, qs("ok ") + smiley,
         qs("ok ") + smiley},
        {"unpaired surrogates are left out",
         qs("a") + QChar(0xD83D) + qs("b") + QChar(0xDE00) + qs("c") + QChar(0xD83D), qs("abc"),
         qs("abc")},
    };
}

TEST(XmlEscape, escapesEveryBareSpecialCharacterAndKeepsReferences)
{
    for (const EscapeCase &c : escapeCases()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(einvoice::XmlEscape(c.text), c.escaped);
        EXPECT_EQ(einvoice::escapeMarkup(c.text), c.markup);
    }
}

TEST(XmlEscape, changesNothingTheSecondTime)
{
    for (const EscapeCase &c : escapeCases()) {
        SCOPED_TRACE(c.name);
        // In each expected output an & only starts a kept reference, so a second pass finds
        // nothing left to escape.
        EXPECT_EQ(einvoice::XmlEscape(c.escaped), c.escaped);
        EXPECT_EQ(einvoice::escapeMarkup(c.markup), c.markup);
    }
}

TEST(XmlEscape, alwaysGivesWellFormedContentThatReadsBackAsTheText)
{
    // What a reader gets back: the text without the forbidden characters,
    // with each kept reference read as its character.
    const struct {
        QString text;
        QString readBack;
    } cases[] = {
        {einvoicetest::awkwardText(), einvoicetest::awkwardTextReadBack()},
        {qs("&amp;lt;"), qs("&lt;")},
        {qs("x&&&y"), qs("x&&&y")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const std::optional<QString> escaped = parsedContent(einvoice::XmlEscape(c.text));
        ASSERT_TRUE(escaped.has_value());
        EXPECT_EQ(*escaped, c.readBack);
        const std::optional<QString> markup = parsedContent(einvoice::escapeMarkup(c.text));
        ASSERT_TRUE(markup.has_value());
        EXPECT_EQ(*markup, c.readBack);
    }
}

TEST(ExtractDate, findsTheFirstDayMonthYearDateBetweenWordBoundaries)
{
    // The result is the year, month and day digits joined without separators, and the day and
    // month are not checked against the calendar. A match must be exactly two digits, two digits
    // and four digits separated by points. The characters on either side must not be letters,
    // digits or an underscore, though punctuation and spaces may touch the date. The first
    // qualifying match wins; without one the result is the text "No date found".
    const struct {
        const char *text;
        const char *date;
    } cases[] = {
        {"15.01.2025", "20250115"},
        {"Lieferung am 15.01.2025.", "20250115"},
        {"Zahlbar bis 14.02.2025 netto", "20250214"},
        {"(15.01.2025)", "20250115"},
        {"Datum:15.01.2025", "20250115"},
        {"vom 01.12.2024 bis 31.12.2024", "20241201"},
        {"31.02.2025", "20250231"},
        {"00.00.0000", "00000000"},
        {"", "No date found"},
        {"kein Datum", "No date found"},
        {"5.1.2025", "No date found"},
        {"15.1.2025", "No date found"},
        {"15.01.25", "No date found"},
        {"2025-01-15", "No date found"},
        {"1/15/2025", "No date found"},
        {"15.01.20251", "No date found"},
        {"115.01.2025", "No date found"},
        {"15.01.2025a", "No date found"},
        {"x15.01.2025", "No date found"},
        {"15.01.2025_", "No date found"},
        {"15/01/2025", "No date found"},
        // A date further on still counts when the first one is spoilt.
        {"15.01.20251 und 16.01.2025", "20250116"},
        // Only ASCII digits are digits.
        {"١٥.٠١.٢٠٢٥", "No date found"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(einvoice::ExtractDate(qs(c.text)), qs(c.date));
    }
}

} // namespace
