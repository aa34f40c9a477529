// The text of a PDF's pages as the hybrid check reads it, on small PDFs
// written here object by object: each case draws text as some producer does
// (whole lines, glyph by glyph, kerned, through a character map, in a form)
// and names the text that must come out.

#include <facturx/contenttext.h>
#include <facturx/inputfiles.h>

#include <qpdf/QPDF.hh>

#include <QByteArray>
#include <QList>

#include <gtest/gtest.h>

namespace
{

// A PDF of the objects, numbered from 1 in their order, with a sound
// cross-reference table. Object 1 is the catalog.
QByteArray pdfOf(const QList<QByteArray> &objects)
{
    // Each object's offset is recorded before the object is appended, so its cross-reference entry
    // points at its "N 0 obj" line; object numbers are the list index plus one.
    QByteArray pdf = "%PDF-1.7\n";
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        offsets.append(pdf.size());
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    // startxref must name the offset of the xref keyword itself.
    const qsizetype xref = pdf.size();
    // The table and /Size count the free entry 0 as well: three objects give "xref\n0 4" and /Size
    // 4, with entry 0 as the head of the free list at generation 65535.
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    // Each entry is exactly 20 bytes, a ten-digit offset padded with zeros (9 becomes 0000000009),
    // a five-digit generation, "n" and a space before the newline.
    for (qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) +
           " /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

// /Length counts the data alone; the newline before endstream is the end-of-line marker that
// follows the data and lies outside it.
QByteArray stream(const QByteArray &entries, const QByteArray &data)
{
    return "<< " + entries + " /Length " + QByteArray::number(data.size()) + " >>\nstream\n" +
           data + "\nendstream";
}

// Widths of 500 for the codes 0 to 255: each glyph half the font size wide.
QByteArray evenWidths()
{
    // 256 entries from /FirstChar 0 cover every one-byte code, and 500 thousandths at 10 Tf make
    // each glyph 5 units wide: the step that "5 0 Td" takes in the glyph-by-glyph case.
    return "/FirstChar 0 /Widths [" + QByteArray("500 ").repeated(256) + "]";
}

// One page drawing content, its resources the fonts and forms given as
// resource entries ("/F1 5 0 R"), and further objects from number 5 on.
QByteArray onePage(const QByteArray &content, const QByteArray &fonts,
                   const QList<QByteArray> &more, const QByteArray &forms = QByteArray())
{
    // Objects 1 to 4 are always the catalog, the page tree, the page and its content, so the extra
    // objects become 5, 6 and on, and the fonts and forms must refer to them by those numbers; the
    // XObject dictionary is written even when empty.
    return pdfOf(
        QList<QByteArray>{
            "<< /Type /Catalog /Pages 2 0 R >>",
            "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << " + fonts +
                " >> /XObject << " + forms + " >> >> /Contents 4 0 R >>",
            stream(QByteArray(), content),
        } +
        more);
}

// Given as the first extra object in most cases, which makes it object 5 and explains "/F1 5 0 R".
const QByteArray SimpleFont =
    "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding " +
    evenWidths() + " >>";

// A character map that gives the text of codes.
QByteArray toUnicode(const QByteArray &codeSpace, const QByteArray &mappings)
{
    // codeSpace sets how many bytes a code takes (<00> <FF> one, <0000> <FFFF> two); mappings
    // holds the bfchar and bfrange sections, where a range maps successive codes to successive
    // code points.
    return stream(QByteArray(), "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                                "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement "
                                "0 >> def\n/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                                "1 begincodespacerange\n" +
                                    codeSpace + "\nendcodespacerange\n" + mappings +
                                    "\nendcmap\nCMapName currentdict /CMap defineresource pop\n"
                                    "end\nend");
}

QString textOf(const QByteArray &pdfBytes)
{
    // Opens through the same entry point the check uses, and joins the pages with newlines so that
    // expected texts of several pages compare as one string.
    const std::unique_ptr<QPDF> pdf = facturx::openPdf(pdfBytes, QStringLiteral("test.pdf"));
    return facturx::pageTexts(*pdf).join(u'\n');
}

struct TextCase {
    const char *name;
    QByteArray pdf;
    const char *text; // all the pages' text, exactly
};

// gtest finds this overload by argument-dependent lookup and prints only the case name when a case
// fails, not the PDF bytes.
void PrintTo(const TextCase &row, std::ostream *os)
{
    *os << row.name;
}

// With 10 Tf and widths of 500, "4" drawn at 50 ends at 55 where "2" starts, so no blank comes
// between them; "2" ends at 60 and "EUR" starts at 63, and that gap of 3 gives "42 EUR". In TJ a
// number moves by thousandths of the font size: -20 and 30 shift by 0.2 and -0.3 units and keep
// "2025-1" whole, while -600 shifts 6 units and parts "EUR".
const TextCase TextCases[] = {
    {"a whole line in one string",
     onePage("BT /F1 10 Tf 50 700 Td (Invoice 2025-0042) Tj ET", "/F1 5 0 R", {SimpleFont}),
     "Invoice 2025-0042"},
    {"glyph by glyph, each placed where the one before ends",
     onePage("BT /F1 10 Tf 50 700 Td (2) Tj 5 0 Td (0) Tj 5 0 Td (2) Tj 5 0 Td (5) Tj ET",
             "/F1 5 0 R", {SimpleFont}),
     "2025"},
    {"glyph by glyph through the text matrix, then a word's gap",
     onePage("BT /F1 10 Tf 1 0 0 1 50 700 Tm (4) Tj 1 0 0 1 55 700 Tm (2) Tj "
             "1 0 0 1 63 700 Tm (EUR) Tj ET",
             "/F1 5 0 R", {SimpleFont}),
     "42 EUR"},
    {"kerning keeps a word, a wide gap parts two",
     onePage("BT /F1 10 Tf 50 700 Td [(20) -20 (25) 30 (-1) -600 (EUR)] TJ ET", "/F1 5 0 R",
             {SimpleFont}),
     "2025-1 EUR"},
    {"spacing belongs to the glyph before: no gap, no blank",
     onePage("BT /F1 10 Tf 3 Tc 50 700 Td (ab) Tj 0 Tc 20 Tw ( c) Tj (d) Tj ET", "/F1 5 0 R",
             {SimpleFont}),
     "ab cd"},
    {"another baseline starts another line",
     onePage("BT /F1 10 Tf 14 TL 50 700 Td (2025-) Tj T* (0042) Tj (next) ' ET", "/F1 5 0 R",
             {SimpleFont}),
     "2025-\n0042\nnext"},
    {"a word drawn twice for a bold look stays a word",
     onePage("BT /F1 10 Tf 1 0 0 1 50 700 Tm (R-7) Tj 1 0 0 1 50.3 700 Tm (R-7) Tj ET", "/F1 5 0 R",
             {SimpleFont}),
     "R-7 R-7"},
    {"scaled and turned a quarter, the words stay apart",
     onePage("q 2 0 0 2 0 0 cm BT /F1 10 Tf 0 1 -1 0 100 100 Tm (12) Tj 14 0 Td (AB) Tj ET Q",
             "/F1 5 0 R", {SimpleFont}),
     "12 AB"},
    {"a standard encoding's quotes and a differences array's glyph names",
     onePage("BT /F1 10 Tf 50 700 Td (`x') Tj ( ABCDEFGH) Tj ET", "/F1 5 0 R",
             {"<< /Type /Font /Subtype /Type1 /BaseFont /Custom /Encoding << /Differences [65 "
              "/two /zero /hyphen /adieresis /uni00DF /one.oldstyle /f_f /g123] >> " +
              evenWidths() + " >>"}),
     "\u2018x\u2019 20-\u00E4\u00DF1ff\uFFFD"},
    {"a ToUnicode map of one-byte codes, as an office writes subset fonts",
     onePage("BT /F1 10 Tf 50 700 Td <010203040506> Tj ET", "/F1 5 0 R",
             {"<< /Type /Font /Subtype /TrueType /BaseFont /ABCDEF+Liberation /Encoding "
              "/WinAnsiEncoding /ToUnicode 6 0 R " +
                  evenWidths() + " >>",
              toUnicode("<00> <FF>", "2 beginbfchar\n<01> <0052>\n<02> <002D>\nendbfchar\n"
                                     "1 beginbfrange\n<03> <06> <0037>\nendbfrange")}),
     "R-789:"},
    {"a composite font with two-byte codes (Identity-H) and its widths",
     onePage("BT /F1 10 Tf 50 700 Td <00110012> Tj [<0013> -800 <0014>] TJ ET", "/F1 5 0 R",
             {"<< /Type /Font /Subtype /Type0 /BaseFont /ABCDEF+Sans /Encoding /Identity-H "
              "/DescendantFonts [6 0 R] /ToUnicode 7 0 R >>",
              "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /ABCDEF+Sans /CIDSystemInfo << "
              "/Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /DW 1000 "
              "/W [17 [500 500] 19 20 500] >>",
              toUnicode("<0000> <FFFF>", "1 beginbfrange\n<0011> <0012> [<0041> <0042>]\n"
                                         "<0013> <0014> <0063>\nendbfrange")}),
     "ABc d"},
    {"a composite font whose embedded encoding takes one byte a code",
     onePage("BT /F1 10 Tf 50 700 Td <0102> Tj ET", "/F1 5 0 R",
             {"<< /Type /Font /Subtype /Type0 /BaseFont /ABCDEF+Sans /Encoding 8 0 R "
              "/DescendantFonts [6 0 R] /ToUnicode 7 0 R >>",
              "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /ABCDEF+Sans /DW 500 >>",
              toUnicode("<00> <FF>", "1 beginbfchar\n<01> <0031>\n<02> <0032>\nendbfchar"),
              stream("/Type /CMap /CMapName /OneByteIdentityH",
                     "begincmap\n1 begincodespacerange\n<00> <FF>\nendcodespacerange\n"
                     "1 begincidrange\n<00> <FF> 0\nendcidrange\nendcmap")}),
     "12"},
    {"an Adobe-Identity font without a map, as Ghostscript writes a subset font: the CIDs as "
     "code points, controls unknown",
     onePage("BT /F1 10 Tf 50 700 Td <323032352D34373131208041> Tj ET", "/F1 5 0 R",
             {"<< /Type /Font /Subtype /Type0 /BaseFont /ABCDEF+Sans /Encoding 7 0 R "
              "/DescendantFonts [6 0 R] >>",
              "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /ABCDEF+Sans /CIDSystemInfo << "
              "/Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /DW 500 >>",
              stream("/Type /CMap /CMapName /OneByteIdentityH",
                     "begincmap\n1 begincodespacerange\n<00> <FF>\nendcodespacerange\n"
                     "1 begincidrange\n<00> <FF> 0\nendcidrange\nendcmap")}),
     "2025-4711 \uFFFDA"},
    {"codes no map gives read as unknown characters",
     onePage("BT /F1 10 Tf 50 700 Td <00410042> Tj ET", "/F1 5 0 R",
             {"<< /Type /Font /Subtype /Type0 /BaseFont /Sans /Encoding /Identity-H "
              "/DescendantFonts [6 0 R] >>",
              "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Sans /DW 500 >>"}),
     "\uFFFD\uFFFD"},
    {"a form drawn by the page, with its own resources and matrix",
     onePage("BT /F1 10 Tf 50 700 Td (Invoice) Tj ET /Fm1 Do", "/F1 5 0 R",
             {SimpleFont, stream("/Type /XObject /Subtype /Form /BBox [0 0 595 842] "
                                 "/Matrix [1 0 0 1 0 -100] /Resources << /Font << /F2 5 0 R >> >>",
                                 "BT /F2 10 Tf 50 700 Td (2025-0042) Tj ET")},
             "/Fm1 6 0 R"),
     "Invoice\n2025-0042"},
    {"a form that draws itself is read once",
     onePage("/Fm1 Do", QByteArray(),
             {SimpleFont,
              stream("/Type /XObject /Subtype /Form /BBox [0 0 595 842] /Resources << /Font << "
                     "/F1 5 0 R >> /XObject << /Fm1 6 0 R >> >>",
                     "BT /F1 10 Tf 50 700 Td (once) Tj ET /Fm1 Do")},
             "/Fm1 6 0 R"),
     "once"},
    {"damaged content gives what was read before the fault",
     onePage("BT /F1 10 Tf 50 700 Td (read) Tj ET ) ] >> (unclosed", "/F1 5 0 R", {SimpleFont}),
     "read"},
};

// Empty: it only gives TEST_P its parameter type, and the cases carry everything else.
class PageText : public testing::TestWithParam<TextCase>
{
};

TEST_P(PageText, isTheTextAsDrawn)
{
    EXPECT_EQ(textOf(GetParam().pdf), QString::fromUtf8(GetParam().text));
}

// Each case is named by its index, because the case names hold blanks and punctuation that gtest
// does not allow in test names.
INSTANTIATE_TEST_SUITE_P(Cases, PageText, testing::ValuesIn(TextCases),
                         [](const testing::TestParamInfo<TextCase> &info) {
                             return std::to_string(info.index);
                         });

TEST(PageText, aFormDrawnTenTimesOverTwelveLevelsEndsWithinItsBudget)
{
    // Each form draws the next ten times: 10^12 drawings if nothing bounded
    // them.
    QList<QByteArray> objects = {SimpleFont};
    // The forms are objects 6 to 17: Fm0 at 6 is named by the page, and the form at level L names
    // the next as Fm(L+1) at object L+7, so level 0 points to 7.
    const int levels = 12;
    for (int level = 0; level < levels; ++level) {
        // The last level names no further form and draws a single x instead.
        const QByteArray next = level + 1 < levels ? "/Fm" + QByteArray::number(level + 1) : "";
        const QByteArray draw =
            level + 1 < levels ? QByteArray(next + " Do ").repeated(10) : "BT /F1 10 Tf (x) Tj ET";
        objects.append(
            stream("/Type /XObject /Subtype /Form /BBox [0 0 9 9] /Resources << /Font "
                   "<< /F1 5 0 R >> /XObject << " +
                       (level + 1 < levels ? next + " " + QByteArray::number(level + 7) + " 0 R"
                                           : QByteArray()) +
                       " >> >>",
                   draw));
    }
    // The page has no fonts of its own; each form carries /F1 in its own resources.
    const QString text = textOf(onePage("/Fm0 Do", QByteArray(), objects, "/Fm0 6 0 R"));
    // Some text must come out before the bound stops the drawing.
    EXPECT_TRUE(text.startsWith(u'x'));
    // A text under twice facturx::MaxContentSteps shows that the drawing stopped near that bound
    // instead of after 10^12 x's.
    EXPECT_LT(text.size(), 2 * facturx::MaxContentSteps);
}

TEST(PageText, eachPageHasItsOwnText)
{
    // The font is given only on the Pages node, so the text of both pages also depends on each
    // page inheriting /Resources from its parent.
    const QByteArray pdf = pdfOf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /Resources << /Font << /F1 7 0 R >> >> >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 5 0 R >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 6 0 R >>",
        stream(QByteArray(), "BT /F1 10 Tf 50 700 Td (first) Tj ET"),
        stream(QByteArray(), "BT /F1 10 Tf 50 700 Td (second) Tj ET"),
        SimpleFont,
    });
    const std::unique_ptr<QPDF> document = facturx::openPdf(pdf, QStringLiteral("two.pdf"));
    // One string per page, in page order, rather than one text joined with newlines.
    EXPECT_EQ(facturx::pageTexts(*document),
              QStringList({QStringLiteral("first"), QStringLiteral("second")}));
}

TEST(ContainsNumber, findsTheNumberAsAWordOfItsOwn)
{
    // In these cases the number must not touch a letter or digit at either end: dots border
    // "Nr.2025-0042." and it is found, while "2025-00421" and "X2025-0042" are not; runs of blanks
    // and line breaks match a single blank, and an empty number is not found.
    const struct {
        const char *text;
        const char *number;
        bool found;
    } cases[] = {
        {"Rechnung 2025-0042 vom", "2025-0042", true},
        {"Rechnung\n  2025-0042\n", "2025-0042", true},
        {"Nr.2025-0042.", "2025-0042", true},
        {"Rechnung 2025-00421", "2025-0042", false},
        {"Rechnung X2025-0042", "2025-0042", false},
        {"R-42 / 7", "R-42 / 7", true},
        {"R-42  /\n7", "R-42 / 7", true},
        // A number that ends in no letter or digit may run on.
        {"Ref 42/abc", "42/", true},
        {"2025-0042", "", false},
    };
    for (const auto &c : cases) {
        // The loop runs inside one test, so the trace names the text that failed.
        SCOPED_TRACE(c.text);
        EXPECT_EQ(facturx::containsNumber(QString::fromUtf8(c.text), QString::fromUtf8(c.number)),
                  c.found);
    }
}

} // namespace
