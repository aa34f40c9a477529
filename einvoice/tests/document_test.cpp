/*
 * Tests whole ZUGFeRD and XRechnung documents built from an InvoiceFixture. It covers the line
 * layout for each count of line-item blocks, byte equality with stored documents, schema validity,
 * single entries produced by chosen cell values, the reads the builder makes through the fixture's
 * recorded automation calls, and which failures stop the build. profileName and build choose the
 * profile and name it in traces. fillWithBlocks and fillWithoutPositions prepare the fixture
 * before a document is built. Tests that inspect reads clear the recorded calls right before each
 * build, so only that build's calls are compared.
 */
#include "invoicefixture.h"
#include "schemacheck.h"

#include <einvoice/ciidocument.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

namespace
{

using einvoice::InvoiceCell;
using einvoicetest::German;
using einvoicetest::InvoiceFixture;
using einvoicetest::qs;
using einvoicetest::schemaErrors;
using einvoicetest::UsEnglish;
using excel::Variant;

// The two profiles share their layout; the tests below show that the XRechnung adds one
// BuyerReference line and is otherwise the same.
enum class Profile { Zugferd, XRechnung };

const char *profileName(Profile profile)
{
    return profile == Profile::Zugferd ? "ZUGFeRD" : "XRechnung";
}

// Locale defaults to German, the locale of most expectations in this file.
QString build(InvoiceFixture &fixture, Profile profile, const QLocale &locale = German)
{
    return profile == Profile::Zugferd ? fixture.zugferd(locale) : fixture.xrechnung(locale);
}

// The complete invoice with that many blocks, those beyond its own empty.
void fillWithBlocks(InvoiceFixture &fixture, qint32 blocks)
{
    // The complete invoice is filled first; empty positions are then added until the count is
    // reached.
    fixture.fillCompleteInvoice();
    while (fixture.blocks < blocks)
        fixture.addPosition({});
    // Assigning blocks last also shrinks the count when the complete invoice already has more
    // blocks than asked for, e.g. zero blocks.
    fixture.blocks = blocks;
}

// --- the document as a whole ---------------------------------------------------

TEST(DocumentLayout, hasItsLineCountForEachBlockCount)
{
    // 134 one-line entries (135 in the XRechnung), then per block its 33
    // lines and an empty line, and one more empty line after the items.
    const struct {
        Profile profile;
        qint32 blocks;
        qsizetype lines;
    } cases[] = {
        {Profile::Zugferd, 0, 135},   {Profile::Zugferd, 1, 169},   {Profile::Zugferd, 2, 203},
        {Profile::Zugferd, 3, 237},   {Profile::XRechnung, 0, 136}, {Profile::XRechnung, 1, 170},
        {Profile::XRechnung, 2, 204},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << profileName(c.profile) << ", " << c.blocks << " blocks");
        InvoiceFixture fixture;
        fillWithBlocks(fixture, c.blocks);
        const QString document = build(fixture, c.profile);
        EXPECT_TRUE(einvoicetest::hasOnlyCrLfLineEnds(document));
        const QStringList lines = einvoicetest::splitLines(document);
        // Example: a ZUGFeRD with one block has 134 + 34 + 1 = 169 lines, and the XRechnung one
        // more.
        EXPECT_EQ(lines.size(), c.lines);
        // The line items follow the start of SupplyChainTradeTransaction, each
        // followed by an empty line, then one more empty line.
        ASSERT_GE(lines.size(), 43 + 34 * c.blocks);
        EXPECT_EQ(lines[41], qs("    <rsm:SupplyChainTradeTransaction>"));
        for (qint32 block = 0; block < c.blocks; ++block) {
            EXPECT_EQ(lines[42 + 34 * block], qs("        <ram:IncludedSupplyChainTradeLineItem>"));
            EXPECT_EQ(lines[42 + 34 * block + 33], QString());
        }
        EXPECT_EQ(lines[42 + 34 * c.blocks], QString());
        EXPECT_EQ(lines[43 + 34 * c.blocks], qs("        <ram:ApplicableHeaderTradeAgreement>"));
    }
}

// The stored file for each profile and locale must match exactly; the two directories are passed
// to expectDocumentFile with the name.
TEST(DocumentLayout, matchesTheCheckedDocumentsByteForByte)
{
    const struct {
        Profile profile;
        QLocale locale;
        const char *file;
    } cases[] = {
        {Profile::Zugferd, German, "zugferd_de_DE.xml"},
        {Profile::XRechnung, German, "xrechnung_de_DE.xml"},
        {Profile::Zugferd, UsEnglish, "zugferd_en_US.xml"},
        {Profile::XRechnung, UsEnglish, "xrechnung_en_US.xml"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        InvoiceFixture fixture;
        fixture.fillCompleteInvoice();
        einvoicetest::expectDocumentFile(build(fixture, c.profile, c.locale),
                                         QStringLiteral(EINVOICE_TEST_DATA_DIR), qs(c.file),
                                         QStringLiteral(EINVOICE_ACTUAL_DIR));
        // A complete invoice builds without any report.
        EXPECT_TRUE(fixture.reports.isEmpty());
    }
}

// An empty workbook is included, so even entries drawn from unfilled cells must still form a
// document that passes the schema; schemaErrors gives an empty string when there are none.
TEST(DocumentLayout, validatesAgainstTheSchema)
{
    const struct {
        const char *name;
        std::function<void(InvoiceFixture &)> fill;
    } invoices[] = {
        {"complete invoice", [](InvoiceFixture &f) { f.fillCompleteInvoice(); }},
        {"awkward characters in every cell", [](InvoiceFixture &f) { f.fillAwkwardInvoice(2); }},
        {"empty workbook", [](InvoiceFixture &) {}},
    };
    for (const auto &invoice : invoices) {
        for (const Profile profile : {Profile::Zugferd, Profile::XRechnung}) {
            SCOPED_TRACE(testing::Message() << invoice.name << ", " << profileName(profile));
            InvoiceFixture fixture;
            invoice.fill(fixture);
            EXPECT_EQ(schemaErrors(build(fixture, profile)), QString());
        }
    }
}

// The XRechnung is parsed back with QXmlStreamReader, so the awkward text must survive escaping
// and parsing unchanged. One Name entry joins two cells with a space.
TEST(DocumentLayout, keepsAwkwardCellTextsAsTheyWereTyped)
{
    InvoiceFixture fixture;
    fixture.fillAwkwardInvoice(1);
    QXmlStreamReader reader(fixture.xrechnung(German));
    // The elements that hold a cell's text alone, by name and text, in
    // document order.
    const QStringList names = {qs("LineID"), qs("SellerAssignedID"), qs("Name"),
                               qs("BuyerReference")};
    std::vector<std::pair<QString, QString>> elements;
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement &&
            names.contains(reader.name().toString())) {
            const QString name = reader.name().toString();
            // readElementText consumes up to the matching end element, so nested elements of the
            // same name are not met twice.
            elements.emplace_back(name, reader.readElementText());
        }
    }
    // A parse error would make the list meaningless, so it is checked before comparing.
    ASSERT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    const QString typed = einvoicetest::awkwardTextReadBack();
    const std::vector<std::pair<QString, QString>> expected = {
        {qs("LineID"), typed},         {qs("SellerAssignedID"), typed},    {qs("Name"), typed},
        {qs("BuyerReference"), typed}, {qs("Name"), typed + u' ' + typed}, {qs("Name"), typed},
    };
    EXPECT_EQ(elements, expected);
}

// --- entries of the document ---------------------------------------------------

// The complete invoice without positions, so that each line of the ZUGFeRD
// document is the entry of the same number.
void fillWithoutPositions(InvoiceFixture &fixture)
{
    // With no blocks the ZUGFeRD has 135 lines, and entry N of the cases below is line N, index N
    // - 1.
    fixture.fillCompleteInvoice();
    fixture.blocks = 0;
}

// SetUp fills the position-free invoice before each TEST_F, so each test starts from the same
// document.
class DocumentEntries : public testing::Test
{
protected:
    void SetUp() override { fillWithoutPositions(fixture); }
    QStringList zugferdLines() { return einvoicetest::splitLines(fixture.zugferd(German)); }

    InvoiceFixture fixture;
};

// Each case changes cells of the position-free invoice and checks only the listed entries, so cell
// values pass through as written without checks. "1.234,50 EUR" cannot be read as a number and
// gives 0.00, another currency changes InvoiceCurrencyCode while TaxTotalAmount keeps currencyID
// "EUR", the grouped IBAN keeps its spaces in the note but loses them in IBANID, and the telephone
// loses its first "t " even inside a word while a later "AmT " stays.
TEST(DocumentEntry, writesWhatTheCellsHoldWithoutValidatingIt)
{
    using enum InvoiceCell;
    const struct {
        const char *name;
        std::vector<std::pair<InvoiceCell, Variant>> cells;
        std::vector<std::pair<int, const char *>> entries;
    } cases[] = {
        {"invoice date empty: day 0",
         {{InvoiceDate, Variant()}},
         {{15, "            <udt:DateTimeString format=\"102\">18991230</udt:DateTimeString>"}}},
        {"invoice date typed as German text",
         {{InvoiceDate, Variant::text(qs("15.01.2025"))}},
         {{15, "            <udt:DateTimeString format=\"102\">20250115</udt:DateTimeString>"}}},
        {"invoice date beyond the year 9999",
         {{InvoiceDate, Variant::real(3e6)}},
         {{15, "            <udt:DateTimeString format=\"102\"></udt:DateTimeString>"}}},
        {"delivery date in a text",
         {{DeliveryDate, Variant::text(qs("geliefert 15.01.2025"))}},
         {{95, "                    <udt:DateTimeString "
               "format=\"102\">20250115</udt:DateTimeString>"}}},
        {"delivery date empty",
         {{DeliveryDate, Variant()}},
         {{95, "                    <udt:DateTimeString format=\"102\">No date "
               "found</udt:DateTimeString>"}}},
        {"due date empty",
         {{DueDate, Variant()}},
         {{120, "                    <udt:DateTimeString format=\"102\">No date "
                "found</udt:DateTimeString>"}}},
        {"seller's name empty",
         {{SellerName, Variant()}, {SellerContactPerson, Variant()}},
         {{18, "            <ram:Content> &#13;Köln</ram:Content>"},
          {46, "                <ram:Name> </ram:Name>"},
          {48, "                    <ram:PersonName></ram:PersonName>"}}},
        {"telephone without \"t \"",
         {{SellerPhone, Variant::text(qs("Amt 0221 1234 AmT 5"))}},
         {{50,
           "                        <ram:CompleteNumber>Am0221 1234 AmT 5</ram:CompleteNumber>"}}},
        {"IBAN in groups",
         {{Iban, Variant::text(qs("DE02 1203 0000 0000 2020 51"))}},
         {{29, "            IBAN: DE02 1203 0000 0000 2020 51&#13;"},
          {104, "                    <ram:IBANID>DE02120300000000202051</ram:IBANID>"}}},
        {"further header line blank",
         {{FurtherHeaderLine, Variant::text(qs(" \t "))}},
         {{24, "            &#13;"}}},
        {"further header line given",
         {{FurtherHeaderLine, Variant::text(qs(" Projekt 4711"))}},
         {{24, "             Projekt 4711&#13;&#13;"}}},
        {"last footer lines",
         {{FooterLine5, Variant::text(qs("\t Steuernummer  "))}, {LastFooterLine, Variant()}},
         {{38, "            Steuernummer&#13;"}, {39, "            </ram:Content>"}}},
        {"VAT amount 19",
         {{VatAmount, Variant::text(qs("19"))}},
         {{112, "                <ram:CalculatedAmount>19.00</ram:CalculatedAmount>"},
          {128,
           "                <ram:TaxTotalAmount currencyID=\"EUR\">19.00</ram:TaxTotalAmount>"}}},
        {"total typed with thousands separator and currency",
         {{TotalWithVat, Variant::text(qs("1.234,50 EUR"))}},
         {{129, "                <ram:GrandTotalAmount>0.00</ram:GrandTotalAmount>"},
          {131, "                <ram:DuePayableAmount>0.00</ram:DuePayableAmount>"}}},
        {"VAT rate with decimals",
         {{VatRate, Variant::text(qs("7,5"))}},
         {{116, "                <ram:RateApplicablePercent>7.50</ram:RateApplicablePercent>"}}},
        {"another currency",
         {{CurrencyCode, Variant::text(qs("CHF"))}},
         {{100, "            <ram:InvoiceCurrencyCode>CHF</ram:InvoiceCurrencyCode>"},
          {128,
           "                <ram:TaxTotalAmount currencyID=\"EUR\">77.89</ram:TaxTotalAmount>"}}},
        {"buyer's name with an ampersand",
         {{BuyerName, Variant::text(qs("Müller & Söhne"))}},
         {{71, "                <ram:Name>Müller &amp; Söhne</ram:Name>"}}},
        {"invoice number as a number",
         {{InvoiceNumber, Variant::real(20250042)}},
         {{12, "        <ram:ID>20250042</ram:ID>"}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        InvoiceFixture fixture;
        fillWithoutPositions(fixture);
        for (const auto &[cell, value] : c.cells)
            fixture.set(cell, value);
        const QStringList lines = einvoicetest::splitLines(fixture.zugferd(German));
        // The line count is checked first so that no entry index runs out of range and no line has
        // appeared or vanished.
        ASSERT_EQ(lines.size(), 135);
        for (const auto &[entry, line] : c.entries)
            EXPECT_EQ(lines[entry - 1], qs(line)) << "entry " << entry;
    }
}

// For a given Leitweg id and for an empty one, the XRechnung has BuyerReference at index 44.
// Inserting that line into the ZUGFeRD lines gives the XRechnung exactly, so that line is the only
// difference between the profiles.
TEST_F(DocumentEntries, onlyTheXRechnungCarriesTheLeitwegIdEvenWhenBlank)
{
    const QString reference = qs("            <ram:BuyerReference>%1</ram:BuyerReference>");
    for (const char *leitwegId : {"04011000-12345-67", ""}) {
        SCOPED_TRACE(leitwegId);
        fixture.setText(InvoiceCell::LeitwegId, qs(leitwegId));
        QStringList zugferd = zugferdLines();
        const QStringList xrechnung = einvoicetest::splitLines(fixture.xrechnung(German));
        // The element is absent from the ZUGFeRD even when the cell holds an id.
        EXPECT_FALSE(zugferd.join(u'\n').contains(qs("BuyerReference")));
        ASSERT_EQ(xrechnung.size(), 136);
        EXPECT_EQ(xrechnung[44], reference.arg(qs(leitwegId)));
        zugferd.insert(44, reference.arg(qs(leitwegId)));
        EXPECT_EQ(xrechnung, zugferd);
    }
}

// A fixture with nothing filled has no shape holding an identifier. The VAT id entry is then
// empty, and no report is made, so absence is not treated as a failure.
TEST(DocumentEntry, withoutAnIdentifierInTheShapesTheSellersVatIdIsEmpty)
{
    InvoiceFixture noShapes;
    const QStringList lines = einvoicetest::splitLines(noShapes.zugferd(German));
    ASSERT_EQ(lines.size(), 135);
    EXPECT_EQ(lines[65], qs("                    <ram:ID schemeID=\"VA\"></ram:ID>"));
    EXPECT_TRUE(noShapes.reports.isEmpty());
}

// The same fixture is built twice with a different invoice number and first item name. The
// document must contain the new number once per place, which shows each build reads the cells
// again. The cells arrive in at most one area read per sheet and never through range or cell
// reads. The positions area ends at row six times the block count: A5:L12 for two blocks, A5:L18
// for three.
TEST(DocumentReads, eachDocumentReadsTheSheetsAnewInOneCallEach)
{
    // The "Invoice" sheet's cells in one area, the blocks in another; the
    // shapes are asked for the seller's VAT identifier; no cell alone.
    const struct {
        Profile profile;
        qint32 blocks;
        QStringList reads;
    } cases[] = {
        {Profile::Zugferd, 0, {qs("Worksheet.values(Invoice!B9:L56)")}},
        {Profile::XRechnung,
         2,
         {qs("Worksheet.values(Invoice!B9:L56)"),
          qs("Worksheet.values(MoreInvoicePositions!A5:L12)")}},
        {Profile::Zugferd,
         3,
         {qs("Worksheet.values(Invoice!B9:L56)"),
          qs("Worksheet.values(MoreInvoicePositions!A5:L18)")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << profileName(c.profile) << ", " << c.blocks << " blocks");
        InvoiceFixture fixture;
        fillWithBlocks(fixture, c.blocks);
        for (const char *number : {"2025-0001", "2025-0002"}) {
            fixture.setText(InvoiceCell::InvoiceNumber, qs(number));
            fixture.setPosition(einvoice::PositionCells::ItemName, 1, Variant::text(qs(number)));
            // Clearing the recorded calls leaves only this build's reads to compare.
            fixture.automation.clearCalls();
            const QString document = build(fixture, c.profile);
            EXPECT_EQ(document.count(qs(number)), c.blocks > 0 ? 2 : 1) << "read anew";
            const QStringList calls = fixture.automation.calls();
            EXPECT_EQ(calls.filter(qs("Worksheet.values(")), c.reads);
            EXPECT_EQ(calls.filter(qs("Range.")), QStringList());
            EXPECT_EQ(calls.filter(qs("Worksheet.range")), QStringList());
        }
    }
}

// Positions are read in areas of at most a thousand blocks, each starting 6000 rows after the one
// before, at rows 5, 6005 and 12005. Each area ends at six times its last block number: 6 * 1000 =
// 6000, 6 * 2000 = 12000, 6 * 2001 = 12006.
TEST(DocumentReads, manyBlocksAreReadAThousandAtATime)
{
    InvoiceFixture fixture;
    fixture.fillCompleteInvoice();
    fixture.blocks = 2001;
    // Marking the last block shows that data from the third area reaches the document.
    fixture.setPosition(einvoice::PositionCells::LineNumber, 2001, Variant::text(qs("last")));
    const QString document = fixture.zugferd(German);
    EXPECT_TRUE(document.contains(qs("<ram:LineID>last</ram:LineID>")));
    EXPECT_EQ(fixture.automation.calls().filter(qs("Worksheet.values(MoreInvoicePositions")),
              QStringList({qs("Worksheet.values(MoreInvoicePositions!A5:L6000)"),
                           qs("Worksheet.values(MoreInvoicePositions!A6005:L12000)"),
                           qs("Worksheet.values(MoreInvoicePositions!A12005:L12006)")}));
}

// --- failures ------------------------------------------------------------------

TEST(DocumentFailures, aFailedVatSearchIsReportedAndTheDocumentStillBuilt)
{
    // A failing shape count makes the VAT search fail. The failure is added to reports with its
    // message, and the document is still built. The complete invoice's two blocks move the empty
    // VAT id entry down by 68 lines, to index 133.
    InvoiceFixture fixture;
    fixture.fillCompleteInvoice();
    fixture.automation.failOn(qs("Worksheet.shapesCount"), qs("Calc does not answer"));
    const QStringList lines = einvoicetest::splitLines(fixture.zugferd(German));
    EXPECT_EQ(fixture.reports,
              QStringList(qs("Fehler beim Auslesen der USt-IdNr.: Calc does not answer")));
    ASSERT_EQ(lines.size(), 135 + 2 * 34);
    EXPECT_EQ(lines[65 + 2 * 34], qs("                    <ram:ID schemeID=\"VA\"></ram:ID>"));
}

// Each spoiled fixture must make either build throw excel::Error. The message is compared only
// where the row gives one, and ADD_FAILURE marks a build that returned.
TEST(DocumentFailures, anyOtherFailureEndsTheDocument)
{
    const struct {
        const char *name;
        std::function<void(InvoiceFixture &)> spoil;
        const char *message; // nullptr: any message
    } cases[] = {
        {"the invoice sheet unreadable",
         [](InvoiceFixture &f) {
             f.automation.failOn(qs("Worksheet.values(Invoice!B9:L56)"), qs("Calc has gone"));
         },
         "Calc has gone"},
        {"the line items unreadable",
         [](InvoiceFixture &f) {
             f.automation.failOn(qs("Worksheet.values(MoreInvoicePositions!A5:L12)"), qs("locked"));
         },
         "locked"},
        {"an error value in a line item",
         [](InvoiceFixture &f) {
             f.setPosition(einvoice::PositionCells::LineTotal, 2, Variant::error(2042));
         },
         nullptr},
        {"an error value in an amount",
         [](InvoiceFixture &f) { f.set(InvoiceCell::TotalWithVat, Variant::error(2007)); },
         nullptr},
        {"no positions sheet", [](InvoiceFixture &f) { f.positions.reset(); }, nullptr},
    };
    for (const auto &c : cases) {
        for (const Profile profile : {Profile::Zugferd, Profile::XRechnung}) {
            SCOPED_TRACE(testing::Message() << c.name << ", " << profileName(profile));
            InvoiceFixture fixture;
            fixture.fillCompleteInvoice();
            c.spoil(fixture);
            try {
                build(fixture, profile);
                ADD_FAILURE() << "no error";
            } catch (const excel::Error &error) {
                if (c.message) {
                    EXPECT_EQ(error.message(), qs(c.message));
                }
            }
        }
    }
}

} // namespace
