/*
 * Checks BuildLineItemsXml, which turns one block of the positions sheet into a
 * ram:IncludedSupplyChainTradeLineItem element of CR LF terminated lines, along with the helpers
 * that read a range of blocks in a single worksheet call. Each test fills cells through
 * InvoiceFixture, builds the item, and compares whole lines or the text between the tags. The fake
 * automation records every call, so tests can see which ranges were read, and it can fail a chosen
 * call. Cases run under both the German and the US English locale to show which results depend on
 * the locale.
 */
#include "invoicefixture.h"

#include <einvoice/lineitems.h>

#include <gtest/gtest.h>

namespace
{

using einvoicetest::German;
using einvoicetest::InvoiceFixture;
using einvoicetest::qs;
using einvoicetest::UsEnglish;
using excel::Variant;
namespace cells = einvoice::PositionCells;

// The line item of an entirely empty block.
const char *const EmptyLineItem =
    "        <ram:IncludedSupplyChainTradeLineItem>\r\n"
    "            <ram:AssociatedDocumentLineDocument>\r\n"
    "                <ram:LineID></ram:LineID>\r\n"
    "                <ram:IncludedNote>\r\n"
    "                    <ram:Content></ram:Content>\r\n"
    "                </ram:IncludedNote>\r\n"
    "            </ram:AssociatedDocumentLineDocument>\r\n"
    "            <ram:SpecifiedTradeProduct>\r\n"
    "                <ram:SellerAssignedID></ram:SellerAssignedID>\r\n"
    "                <ram:Name></ram:Name>\r\n"
    "            </ram:SpecifiedTradeProduct>\r\n"
    "            <ram:SpecifiedLineTradeAgreement>\r\n"
    "                <ram:GrossPriceProductTradePrice>\r\n"
    "                    <ram:ChargeAmount>0.0000</ram:ChargeAmount>\r\n"
    "                </ram:GrossPriceProductTradePrice>\r\n"
    "                <ram:NetPriceProductTradePrice>\r\n"
    "                    <ram:ChargeAmount>0.0000</ram:ChargeAmount>\r\n"
    "                </ram:NetPriceProductTradePrice>\r\n"
    "            </ram:SpecifiedLineTradeAgreement>\r\n"
    "            <ram:SpecifiedLineTradeDelivery>\r\n"
    "                <ram:BilledQuantity unitCode=\"H87\">0.0000</ram:BilledQuantity>\r\n"
    "            </ram:SpecifiedLineTradeDelivery>\r\n"
    "            <ram:SpecifiedLineTradeSettlement>\r\n"
    "                <ram:ApplicableTradeTax>\r\n"
    "                    <ram:TypeCode>VAT</ram:TypeCode>\r\n"
    "                    <ram:CategoryCode>S</ram:CategoryCode>\r\n"
    "                    <ram:RateApplicablePercent>0.00</ram:RateApplicablePercent>\r\n"
    "                </ram:ApplicableTradeTax>\r\n"
    "                <ram:SpecifiedTradeSettlementLineMonetarySummation>\r\n"
    "                    <ram:LineTotalAmount>0.00</ram:LineTotalAmount>\r\n"
    "                </ram:SpecifiedTradeSettlementLineMonetarySummation>\r\n"
    "            </ram:SpecifiedLineTradeSettlement>\r\n"
    "        </ram:IncludedSupplyChainTradeLineItem>\r\n";

// Line numbers (counted from 1) of the line item's variable lines.
enum ItemLine {
    // Each value is the 1-based line of EmptyLineItem holding that element's text; tests subtract
    // 1 to index the split lines, so any change to the element layout must update these numbers.
    LineIdLine = 3,
    DescriptionLine = 5,
    ItemNumberLine = 9,
    NameLine = 10,
    GrossPriceLine = 14,
    NetPriceLine = 17,
    QuantityLine = 21,
    RateLine = 27,
    LineTotalLine = 30,
};

// What stands between the line's start tag and its end tag.
QString content(const QString &line)
{
    // Takes the text after the first '>' up to the last '<', so "<ram:Name>x</ram:Name>" yields
    // "x"; an attribute in the start tag is skipped with it.
    const qsizetype start = line.indexOf(u'>') + 1;
    return line.mid(start, line.lastIndexOf(u'<') - start);
}

class LineItems : public testing::Test
{
protected:
    // Splits on CR LF only, so a bare CR written into an element stays inside its line.
    QStringList item(qint32 block, const QLocale &locale)
    {
        return einvoicetest::splitLines(
            einvoice::BuildLineItemsXml(fixture.positions.get(), block, locale));
    }
    QString line(qint32 block, ItemLine number, const QLocale &locale = German)
    {
        // value() gives an empty string when the item has fewer lines than asked, so a short item
        // fails the comparison instead of crashing.
        return item(block, locale).value(number - 1);
    }

    InvoiceFixture fixture;
};

TEST_F(LineItems, anEmptyBlockYieldsAllLinesWithZeros)
{
    // An empty block gives the same text under both locales: empty texts become empty elements and
    // every number becomes zero with its fixed decimals.
    EXPECT_EQ(einvoice::BuildLineItemsXml(fixture.positions.get(), 1, German), qs(EmptyLineItem));
    EXPECT_EQ(einvoice::BuildLineItemsXml(fixture.positions.get(), 1, UsEnglish),
              qs(EmptyLineItem));
}

TEST_F(LineItems, readsTheBlocksDataRowAndTheDescriptionBelowItInOneCall)
{
    const struct {
        qint32 block;
        // The single call the fake records while that block is built.
        const char *read;
    } cases[] = {
        {1, "Worksheet.values(MoreInvoicePositions!A5:L6)"},
        {3, "Worksheet.values(MoreInvoicePositions!A17:L18)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.block);
        // Cleared per case, so only this build's calls are compared.
        fixture.automation.clearCalls();
        einvoice::BuildLineItemsXml(fixture.positions.get(), c.block, German);
        // Block n occupies rows 6n-1 and 6n, so block 1 is rows 5 to 6 and block 3 is rows 17 to
        // 18, each over columns A to L.
        EXPECT_EQ(fixture.automation.calls(), QStringList(qs(c.read)));
    }
}

TEST_F(LineItems, blocksAreReadFromTheFirstsDataRowToTheLastsNoteRow)
{
    EXPECT_EQ(excel::formatA1(einvoice::blocksArea(1, 1)), qs("A5:L6"));
    // The range runs from the first block's data row to the last block's note row: block 2 starts
    // at row 11 and block 500 ends at row 3000.
    EXPECT_EQ(excel::formatA1(einvoice::blocksArea(2, 500)), qs("A11:L3000"));
    // Block 174762 ends in row 1048572, the next one below the sheet.
    fixture.automation.clearCalls();
    // 6 × 174762 = 1048572, still within the sheet's 1048576 rows; block 174763 would end at row
    // 1048578.
    einvoice::readBlocks(fixture.positions.get(), 174762, 174762);
    EXPECT_THROW(einvoice::readBlocks(fixture.positions.get(), 174762, 174763), excel::Error);
    // Only the first read reaches the sheet; the out-of-range request throws before making any
    // call.
    EXPECT_EQ(fixture.automation.calls(),
              QStringList(qs("Worksheet.values(MoreInvoicePositions!A1048571:L1048572)")));
}

TEST_F(LineItems, writesTheBlocksCellsIntoTheirElements)
{
    // Block 1 holds other data, so the test shows that block 2 is read rather than the first
    // block.
    fixture.addPosition({Variant::real(1), Variant::real(2), Variant::text(qs("X")),
                         Variant::text(qs("x")), Variant(), Variant(), Variant(), Variant()});
    fixture.addPosition({Variant::real(2), Variant::real(3), Variant::text(qs("BER-01")),
                         Variant::text(qs("Beratung")), Variant::text(qs("vor Ort")),
                         Variant::real(95.5), Variant::real(286.5), Variant::real(19)});
    const QStringList lines = item(2, German);
    // 33 is the line count of EmptyLineItem; filled cells add no lines.
    ASSERT_EQ(lines.size(), 33);
    EXPECT_EQ(lines[LineIdLine - 1], qs("                <ram:LineID>2</ram:LineID>"));
    EXPECT_EQ(lines[DescriptionLine - 1],
              qs("                    <ram:Content>vor Ort</ram:Content>"));
    EXPECT_EQ(lines[ItemNumberLine - 1],
              qs("                <ram:SellerAssignedID>BER-01</ram:SellerAssignedID>"));
    EXPECT_EQ(lines[NameLine - 1], qs("                <ram:Name>Beratung</ram:Name>"));
    // The single unit price cell feeds both the gross and the net price, each written with four
    // decimals.
    EXPECT_EQ(lines[GrossPriceLine - 1],
              qs("                    <ram:ChargeAmount>95.5000</ram:ChargeAmount>"));
    EXPECT_EQ(lines[NetPriceLine - 1],
              qs("                    <ram:ChargeAmount>95.5000</ram:ChargeAmount>"));
    // Quantity also gets four decimals, while the rate and the line total get two.
    EXPECT_EQ(
        lines[QuantityLine - 1],
        qs("                <ram:BilledQuantity unitCode=\"H87\">3.0000</ram:BilledQuantity>"));
    EXPECT_EQ(
        lines[RateLine - 1],
        qs("                    <ram:RateApplicablePercent>19.00</ram:RateApplicablePercent>"));
    EXPECT_EQ(lines[LineTotalLine - 1],
              qs("                    <ram:LineTotalAmount>286.50</ram:LineTotalAmount>"));
}

TEST_F(LineItems, readsNumbersUnderTheLocale)
{
    // Text cells are parsed under the locale. Under German a comma is the decimal sign and
    // "1234.5" is not a number; under US English it is the other way round. Text that does not
    // parse, such as an amount with a currency name, reads as zero. Real and currency values do
    // not depend on the locale, and a currency value is scaled down by 10000. The shown halves
    // round away from zero: 123.455 gives 123.46 and -2.675 gives -2.68.
    const struct {
        const char *name;
        einvoice::PositionCell cell;
        ItemLine line;
        Variant value;
        const char *german;
        const char *english;
    } cases[] = {
        {"quantity 2", cells::Quantity, QuantityLine, Variant::text(qs("2")), "2.0000", "2.0000"},
        {"price typed with a comma", cells::UnitPrice, NetPriceLine, Variant::text(qs("1234,5")),
         "1234.5000", "0.0000"},
        {"price typed with a point", cells::UnitPrice, GrossPriceLine, Variant::text(qs("1234.5")),
         "0.0000", "1234.5000"},
        {"price with thousands separator and currency", cells::UnitPrice, NetPriceLine,
         Variant::text(qs("1.234,50 EUR")), "0.0000", "0.0000"},
        {"price as a number", cells::UnitPrice, NetPriceLine, Variant::real(1234.56785),
         "1234.5679", "1234.5679"},
        {"price as currency", cells::UnitPrice, GrossPriceLine, Variant::currency(12345), "1.2345",
         "1.2345"},
        {"rate 19", cells::VatRate, RateLine, Variant::real(19), "19.00", "19.00"},
        {"line total half a cent", cells::LineTotal, LineTotalLine, Variant::real(123.455),
         "123.46", "123.46"},
        {"negative line total", cells::LineTotal, LineTotalLine, Variant::real(-2.675), "-2.68",
         "-2.68"},
        {"line total as text", cells::LineTotal, LineTotalLine, Variant::text(qs("Summe")), "0.00",
         "0.00"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Only block 1's cell is set, and each case reads it under both locales.
        fixture.setPosition(c.cell, 1, c.value);
        EXPECT_EQ(content(line(1, c.line, German)), qs(c.german));
        EXPECT_EQ(content(line(1, c.line, UsEnglish)), qs(c.english));
        // Cleared so the next case starts from an empty block.
        fixture.setPosition(c.cell, 1, Variant());
    }
}

TEST_F(LineItems, escapesEveryTextCell)
{
    // Element text is escaped without turning quotes into references. An existing lower-case
    // reference stays as it is, while a bare & or < beside it is escaped. A LF is written as the
    // reference &#13; while a CR before it stays bare. C0 control characters are dropped but a tab
    // is kept.
    const struct {
        const char *name;
        einvoice::PositionCell cell;
        ItemLine line;
        QString value;
        const char *written;
    } cases[] = {
        {"name", cells::ItemName, NameLine, qs("A & B <C>"), "A &amp; B &lt;C&gt;"},
        {"name with quotes", cells::ItemName, NameLine, qs("Lizenz \"Pro\" 'L'"),
         "Lizenz \"Pro\" 'L'"},
        {"name with a reference", cells::ItemName, NameLine, qs("A &amp; B < C"),
         "A &amp; B &lt; C"},
        {"description over two lines", cells::ItemDescription, DescriptionLine,
         qs("Zeile 1\nZeile 2 & mehr"), "Zeile 1&#13;Zeile 2 &amp; mehr"},
        {"description with a carriage return", cells::ItemDescription, DescriptionLine,
         qs("a\r\nb"), "a\r&#13;b"},
        {"line number", cells::LineNumber, LineIdLine, qs("1 <a> & b"), "1 &lt;a&gt; &amp; b"},
        {"item number", cells::SellerItemNumber, ItemNumberLine, qs("A&B<1>"), "A&amp;B&lt;1&gt;"},
        {"control characters", cells::SellerItemNumber, ItemNumberLine,
         qs("A") + QChar(0x01) + QChar(0x1F) + qs("B\tC"), "AB\tC"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Set as text, so the line number and item number cells are shown to be escaped like
        // names.
        fixture.setPosition(c.cell, 1, Variant::text(c.value));
        EXPECT_EQ(content(line(1, c.line)), qs(c.written));
        fixture.setPosition(c.cell, 1, Variant());
    }
}

TEST_F(LineItems, passesFailuresOn)
{
    // A null sheet surfaces as excel::Error.
    EXPECT_THROW(einvoice::BuildLineItemsXml(nullptr, 1, German), excel::Error);

    // A cell holding a spreadsheet error value makes the build throw instead of writing a number.
    fixture.setPosition(cells::LineTotal, 1, Variant::error(2007));
    EXPECT_THROW(einvoice::BuildLineItemsXml(fixture.positions.get(), 1, German), excel::Error);
    fixture.setPosition(cells::LineTotal, 1, Variant());

    // The fake fails the block's only read; the error must arrive carrying the automation's
    // message unchanged.
    fixture.automation.failOn(qs("Worksheet.values(MoreInvoicePositions!A5:L6)"),
                              qs("Calc has gone"));
    try {
        einvoice::BuildLineItemsXml(fixture.positions.get(), 1, German);
        // Reached only when no exception was thrown.
        FAIL() << "no error";
    } catch (const excel::Error &error) {
        EXPECT_EQ(error.message(), qs("Calc has gone"));
    }
}

} // namespace
