/*
 * Tests how a printout is paired with its invoice XML. It covers reading the grand total and issue
 * date from the XML, PrintedText's search for an amount and a date, pairPrintout's choice among
 * candidates, whyUnproven's wording, and isFileNameSafe. Each candidate is placed in time relative
 * to Printed, so the order of writing and the tolerance after printing can be set per case.
 */
#include "attachfixtures.h"

#include <attach/pairing.h>
#include <facturx/invoicexml.h>

#include <gtest/gtest.h>

#include <functional>

namespace
{

// The print time given to pairPrintout; without a zone it is local time.
const QDateTime Printed(QDate(2026, 2, 5), QTime(9, 30));
const QDate Issued(2025, 1, 15);

// Builds a candidate whose file defaults to the number under /q/einvoices. It is written
// secondsBeforePrint before Printed; a negative value puts it after the print.
attach::XmlCandidate xml(const char *number, qint64 secondsBeforePrint,
                         const char *grandTotal = "119.00", QDate issueDate = Issued,
                         const char *file = nullptr)
{
    return {file ? QLatin1String(file)
                 : QStringLiteral("/q/einvoices/%1.xml").arg(QLatin1String(number)),
            QLatin1String(number), QLatin1String(grandTotal), issueDate,
            Printed.addSecs(-secondsBeforePrint)};
}

// ---- What an invoice XML says a printout of it shows ----

struct InvoiceCase {
    const char *name;
    // Relative to the project's test data, as projectXml takes it.
    const char *document; // of the project's test data
    // Applied to the project XML before it is read.
    std::function<QByteArray(const QByteArray &)> change;
    // Expected as the XML writes it, with surrounding blanks dropped; empty where the XML has
    // none.
    QString grandTotal;
    // Null where the XML's date cannot be read as a day.
    QDate issueDate;
};

void PrintTo(const InvoiceCase &row, std::ostream *os)
{
    *os << row.name;
}

const auto Unchanged = [](const QByteArray &xml) { return xml; };

// Covers both project documents, blanks around the total, a missing total, a date format code
// other than 102, and a date string that is not a valid day.
const InvoiceCase InvoiceCases[] = {
    {"projectDocument", "zugferd_de_DE.xml", Unchanged, "487.85", Issued},
    {"calcDocument", "calc/zugferd_en_US.xml", Unchanged, "3829.18", Issued},
    {"blanksAroundTheTotal", "zugferd_de_DE.xml",
     [](const QByteArray &xml) { return attachtest::withGrandTotal(xml, " 12.50\n "); }, "12.50",
     Issued},
    {"noGrandTotal", "zugferd_de_DE.xml",
     [](const QByteArray &xml) {
         return QByteArray(xml).replace("<ram:GrandTotalAmount>487.85</ram:GrandTotalAmount>", "");
     },
     "", Issued},
    {"aDateOfAnotherFormat", "zugferd_de_DE.xml",
     [](const QByteArray &xml) {
         return QByteArray(xml).replace("format=\"102\">20250115", "format=\"610\">202501");
     },
     "487.85", QDate()},
    {"noDate", "zugferd_de_DE.xml",
     [](const QByteArray &xml) { return attachtest::withIssueDate(xml, "20251345"); }, "487.85",
     QDate()},
};

class InvoiceTotalAndDate : public testing::TestWithParam<InvoiceCase>
{
};

TEST_P(InvoiceTotalAndDate, areReadAsTheDocumentWritesThem)
{
    const facturx::InvoiceXml invoice = facturx::readInvoiceXml(
        GetParam().change(attachtest::projectXml(QLatin1String(GetParam().document))), "x.xml");
    EXPECT_EQ(invoice.grandTotal, GetParam().grandTotal);
    EXPECT_EQ(invoice.issueDate, GetParam().issueDate);
}

INSTANTIATE_TEST_SUITE_P(Cases, InvoiceTotalAndDate, testing::ValuesIn(InvoiceCases),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- How an amount and a date may be printed ----

struct AmountCase {
    const char *name;
    const char *text;
    const char *amount; // as the XML writes it
    bool printed;
};

void PrintTo(const AmountCase &row, std::ostream *os)
{
    *os << row.name;
}

// An amount counts only as a whole token: no digit, group or decimal part may run on either side.
// Groups may be split by a point, comma, blank, no-break space, narrow no-break space, apostrophe
// or right quote. The XML's amount is compared by value, so "119" matches 119,00 and ".5" matches
// 0,50. Exactly two decimals must be printed, and an XML amount with a comma or none at all never
// matches.
const AmountCase AmountCases[] = {
    {"germanCalc", "Gesamtbetrag: 3.829,18 €", "3829.18", true},
    {"englishCalc", "Gesamtbetrag: 3,829.18 €", "3829.18", true},
    {"ungroupedComma", "Total 3829,18 EUR", "3829.18", true},
    {"ungroupedPoint", "Total 3829.18", "3829.18", true},
    {"groupedByABlank", "Total 3 829,18", "3829.18", true},
    {"groupedByANoBreakSpace", "Total 3\u00a0829,18\u00a0€", "3829.18", true},
    {"groupedByANarrowNoBreakSpace", "Total 3\u202f829,18\u202f€", "3829.18", true},
    {"groupedByAnApostrophe", "Total CHF 3'829.18", "3829.18", true},
    {"groupedByARightQuote", "Total CHF 3\u2019829.18", "3829.18", true},
    {"currencySignBefore", "Total €3,829.18.", "3829.18", true},
    {"millionsGrouped", "Total 1.234.567,80 €", "1234567.8", true},
    {"twoDecimalsOfAWholeAmount", "Total 119,00 €", "119", true},
    {"leadingZeroOfAFraction", "Total 0,50 €", ".5", true},
    {"trailingZerosOfTheXml", "Total 119,50 €", "119.500", true},
    {"aCreditNote", "Total -119,00 €", "-119.00", true},
    {"insideALongerNumberBefore", "Total 13.829,18 €", "3829.18", false},
    {"insideALongerNumberAfter", "Total 3.829,185", "3829.18", false},
    {"behindAGroupOfAnotherNumber", "Total 1.3829,18", "3829.18", false},
    {"followedByMoreDecimals", "Total 3.829,18.5", "3829.18", false},
    {"withoutDecimals", "Total 3.829 €", "3829.18", false},
    {"oneDecimalOnly", "Total 119,5 €", "119.50", false},
    {"otherDigits", "Total 3.829,81 €", "3829.18", false},
    {"noDecimalInTheXml", "Total 3.829,18 €", "3829,18", false},
    {"noAmountInTheXml", "Total 0,00 €", "", false},
};

class PrintedAmount : public testing::TestWithParam<AmountCase>
{
};

TEST_P(PrintedAmount, isFoundAsAWholeTokenInAnyCommonForm)
{
    // Whether containsAmount finds the XML's amount in the text must agree with the row.
    EXPECT_EQ(attach::PrintedText(QString::fromUtf8(GetParam().text))
                  .containsAmount(QLatin1String(GetParam().amount)),
              GetParam().printed);
}

INSTANTIATE_TEST_SUITE_P(Cases, PrintedAmount, testing::ValuesIn(AmountCases),
                         [](const auto &info) { return std::string(info.param.name); });

struct DateCase {
    const char *name;
    const char *text;
    bool printed; // the date 2025-01-15
};

void PrintTo(const DateCase &row, std::ostream *os)
{
    *os << row.name;
}

// The day may appear day-first with points or slashes, month-first with slashes, or in ISO order,
// with or without leading zeros. It may also end a range or precede a time. A two-digit year,
// extra digits or parts next to it, and a day missing its tens digit are refused.
const DateCase DateCases[] = {
    {"asTheTemplatePrintsIt", "Rechnungsdatum: 15.01.2025", true},
    {"withoutLeadingZeros", "Datum 15.1.2025", true},
    {"americanOrder", "Date: 01/15/2025", true},
    {"americanOrderWithoutLeadingZeros", "Date: 1/15/2025", true},
    {"britishOrder", "Date: 15/01/2025", true},
    {"iso", "Date: 2025-01-15", true},
    {"endOfARange", "Zeitraum 01.01.2025-15.01.2025", true},
    {"followedByATime", "2025-01-15T09:30", true},
    {"anotherDay", "Rechnungsdatum: 16.01.2025", false},
    {"twoDigitYear", "Rechnungsdatum: 15.01.25", false},
    {"insideALongerNumberBefore", "Nr. 115.01.2025", false},
    {"insideALongerNumberAfter", "Nr. 15.01.20251", false},
    {"behindAnotherPart", "Nr. 3.15.01.2025", false},
    {"dayWithoutItsTen", "Datum 5.01.2025", false},
};

class PrintedDate : public testing::TestWithParam<DateCase>
{
};

TEST_P(PrintedDate, isFoundAsAWholeTokenInTheTemplatesFormAndItsNeighbours)
{
    EXPECT_EQ(attach::PrintedText(QString::fromUtf8(GetParam().text)).containsDate(Issued),
              GetParam().printed);
}

INSTANTIATE_TEST_SUITE_P(Cases, PrintedDate, testing::ValuesIn(DateCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(PrintedDate, anInvalidDateIsNeverPrinted)
{
    // An invalid date matches nothing, even text holding a well-formed date.
    EXPECT_FALSE(attach::PrintedText(QStringLiteral("Datum 15.01.2025")).containsDate(QDate()));
}

// ---- Which XML a printout proves ----

struct PairingCase {
    const char *name;
    const char *pageText;
    // The candidates offered to pairPrintout.
    QList<attach::XmlCandidate> xmlFiles;
    QStringList proven; // invoice numbers, in order
    QStringList weaker; // invoice numbers, in order
    QString chosen;     // file; empty: none
};

void PrintTo(const PairingCase &row, std::ostream *os)
{
    *os << row.name;
}

// A candidate is proven when its number, grand total and date all appear in the text. It is weaker
// when only its number does. Two proven numbers leave the choice open. The same number proven
// twice resolves to the newest file. A candidate written more than PairingToleranceSeconds after
// the print is neither proven nor weaker.
const PairingCase Cases[] = {
    {"theRightOneAmongSeveral",
     "Muster GmbH\nInvoice number: 2026-0007\nDate 15.01.2025\nTotal 119,00 EUR",
     {xml("2026-0006", 30), xml("2026-0007", 20), xml("2026-0070", 10), xml("2026-000", 5)},
     {"2026-0007"},
     {},
     "/q/einvoices/2026-0007.xml"},
    {"noneFound",
     "Invoice number: 2026-0009\n15.01.2025 119,00",
     {xml("2026-0006", 30), xml("2026-0007", 20)},
     {},
     {},
     ""},
    {"numberPrintedAsHashesInANarrowColumn",
     "Invoice number: ###\n15.01.2025 119,00",
     {xml("2026-0007", 20)},
     {},
     {},
     ""},
    {"numberSplitOverWhiteSpace",
     "Invoice number:\n  R-42 \n15.01.2025\n119,00",
     {xml("R-42", 20)},
     {"R-42"},
     {},
     "/q/einvoices/R-42.xml"},
    {"aPriceListWhoseQuantityIsAnInvoiceNumber",
     "Preisliste\nArtikel A: 5 Stueck 12,00 €\nArtikel B: 2 Stueck 7,50 €",
     {xml("5", 20, "3829.18")},
     {},
     {"5"},
     ""},
    {"aQuantityThatIsTheNextInvoicesNumber",
     "Rechnungsnummer: 2\nRechnungsdatum: 15.01.2025\nMenge 3\nGesamtbetrag: 119,00 €",
     {xml("2", 60, "119.00"), xml("3", 30, "59.50")},
     {"2"},
     {"3"},
     "/q/einvoices/2.xml"},
    {"theGrandTotalWithoutTheDate",
     "Rechnung 2026-0007\nGesamtbetrag: 119,00 €",
     {xml("2026-0007", 20)},
     {},
     {"2026-0007"},
     ""},
    {"theDateWithoutTheGrandTotal",
     "Rechnung 2026-0007 vom 15.01.2025",
     {xml("2026-0007", 20)},
     {},
     {"2026-0007"},
     ""},
    {"anXmlWithoutGrandTotalProvesNothing",
     "Rechnung 2026-0007 vom 15.01.2025, 119,00 €",
     {xml("2026-0007", 20, "")},
     {},
     {"2026-0007"},
     ""},
    {"twoProvenInvoicesAreAmbiguous",
     "Invoice number: 2026-0007\nCredit for invoice 2026-0006\n15.01.2025 119,00",
     {xml("2026-0006", 20), xml("2026-0007", 30)},
     {"2026-0006", "2026-0007"},
     {},
     ""},
    {"writtenInTheSameSecondTheLongerNumberFirst",
     "Invoice 2026-0007 (order 0007) 15.01.2025 119,00",
     {xml("0007", 10), xml("2026-0007", 10)},
     {"2026-0007", "0007"},
     {},
     ""},
    {"theSameInvoiceTwiceTheNewestIsChosen",
     "Rechnung 2026-0007 vom 15.01.2025 über 119,00 €",
     {xml("2026-0007", 60),
      xml("2026-0007", 30, "119.00", Issued, "/q/einvoices/factur-x_Rg-2026-0007.xml")},
     {"2026-0007", "2026-0007"},
     {},
     "/q/einvoices/factur-x_Rg-2026-0007.xml"},
    {"printedAgainByHandAnHourLater",
     "Rechnung 2026-0007 vom 15.01.2025 über 119,00 €",
     {xml("2026-0007", 3600)},
     {"2026-0007"},
     {},
     "/q/einvoices/2026-0007.xml"},
    {"writtenWithinTheToleranceAfterThePrint",
     "Rechnung 2026-0007 vom 15.01.2025 über 119,00 €",
     {xml("2026-0007", -attach::PairingToleranceSeconds)},
     {"2026-0007"},
     {},
     "/q/einvoices/2026-0007.xml"},
    {"writtenAfterThePrint",
     "Rechnung 2026-0007 vom 15.01.2025 über 119,00 €",
     {xml("2026-0007", -attach::PairingToleranceSeconds - 1)},
     {},
     {},
     ""},
};

class Pairing : public testing::TestWithParam<PairingCase>
{
};

TEST_P(Pairing, joinsOnlyWhatTheTextProves)
{
    // Reduces proven and weaker to invoice numbers in pairPrintout's order, and the choice to its
    // file path.
    const attach::Pairing pairing =
        attach::pairPrintout(QString::fromUtf8(GetParam().pageText), Printed, GetParam().xmlFiles);
    QStringList proven;
    for (const attach::XmlCandidate &c : pairing.proven)
        proven.append(c.invoiceNumber);
    QStringList weaker;
    for (const attach::Evidence &e : pairing.weaker)
        weaker.append(e.xml.invoiceNumber);
    EXPECT_EQ(proven, GetParam().proven);
    EXPECT_EQ(weaker, GetParam().weaker);
    EXPECT_EQ(pairing.chosen() ? pairing.chosen()->file : QString(), GetParam().chosen);
}

INSTANTIATE_TEST_SUITE_P(Cases, Pairing, testing::ValuesIn(Cases),
                         [](const auto &info) { return std::string(info.param.name); });

// The two flags say whether the grand total and the issue date were found; the message names only
// what is missing.
TEST(Pairing, saysWhatAWeakerMatchLacks)
{
    const attach::XmlCandidate five = xml("5", 20, "3829.18");
    EXPECT_EQ(attach::whyUnproven({five, false, false}),
              "the invoice number 5 is in its text but not the grand total 3829.18 and issue "
              "date 15.01.2025 of \"/q/einvoices/5.xml\"");
    EXPECT_EQ(attach::whyUnproven({five, true, false}),
              "the invoice number 5 is in its text but not the issue date 15.01.2025 of "
              "\"/q/einvoices/5.xml\"");
    EXPECT_EQ(attach::whyUnproven({xml("5", 20, "", QDate()), false, true}),
              "the invoice number 5 is in its text but not the grand total (none in the file) of "
              "\"/q/einvoices/5.xml\"");
}

// Refuses empty names, "." and "..", path separators and control characters; blanks and dots
// inside a longer name are allowed.
TEST(Pairing, onlyNumbersThatCanNameAFileNameTheHybrid)
{
    for (const char *bad : {"", ".", "..", "a/b", "a\\b", "R\t1", "R\n1"})
        EXPECT_FALSE(attach::isFileNameSafe(QLatin1String(bad))) << bad;
    for (const char *good : {"2026-0007", "R 42", "...1", "Rg.2026"})
        EXPECT_TRUE(attach::isFileNameSafe(QLatin1String(good))) << good;
}

} // namespace
