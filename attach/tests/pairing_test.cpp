#include <pairing.h>

#include <gtest/gtest.h>

namespace
{

const QDateTime Printed(QDate(2026, 2, 5), QTime(9, 30));

attach::XmlCandidate xml(const char *number, qint64 secondsBeforePrint)
{
    return {QStringLiteral("/q/einvoices/%1.xml").arg(QLatin1String(number)), QLatin1String(number),
            Printed.addSecs(-secondsBeforePrint)};
}

struct PairingCase {
    const char *name;
    const char *pageText;
    QList<attach::XmlCandidate> xmlFiles;
    QStringList expected; // invoice numbers, in order
};

void PrintTo(const PairingCase &row, std::ostream *os)
{
    *os << row.name;
}

const PairingCase Cases[] = {
    {"theRightOneAmongSeveral",
     "Muster GmbH\nInvoice number: 2026-0007\nTotal 119,00 EUR",
     {xml("2026-0006", 30), xml("2026-0007", 20), xml("2026-0070", 10), xml("2026-000", 5)},
     {"2026-0007"}},
    {"noneFound", "Invoice number: 2026-0009", {xml("2026-0006", 30), xml("2026-0007", 20)}, {}},
    {"twoCandidatesNewestFirst",
     "Invoice number: 2026-0007\nCredit for invoice 2026-0006",
     {xml("2026-0006", 20), xml("2026-0007", 30)},
     {"2026-0006", "2026-0007"}},
    {"numberPrintedAsHashesInANarrowColumn",
     "Invoice number: ###\nCustomer number: 10042",
     {xml("2026-0007", 20)},
     {}},
    {"numberSplitOverWhiteSpace", "Invoice number:\n  R-42 \n", {xml("R-42", 20)}, {"R-42"}},
    {"writtenTooLongBefore",
     "Invoice number: 2026-0007",
     {xml("2026-0007", attach::PairingWindowSeconds + 1)},
     {}},
    {"writtenJustWithinTheWindow",
     "Invoice number: 2026-0007",
     {xml("2026-0007", attach::PairingWindowSeconds)},
     {"2026-0007"}},
    {"writtenAfterThePrint",
     "Invoice number: 2026-0007",
     {xml("2026-0007", -attach::PairingToleranceSeconds - 1)},
     {}},
    {"writtenInTheSameSecondTheLongerNumberFirst",
     "Invoice 2026-0007 (order 0007)",
     {xml("0007", 10), xml("2026-0007", 10)},
     {"2026-0007", "0007"}},
};

class Pairing : public testing::TestWithParam<PairingCase>
{
};

TEST_P(Pairing, findsTheXmlOfThePrintedInvoice)
{
    QStringList numbers;
    for (const attach::XmlCandidate &c : attach::pairingCandidates(
             QString::fromUtf8(GetParam().pageText), Printed, GetParam().xmlFiles))
        numbers.append(c.invoiceNumber);
    EXPECT_EQ(numbers, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, Pairing, testing::ValuesIn(Cases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(Pairing, onlyNumbersThatCanNameAFileNameTheHybrid)
{
    for (const char *bad : {"", ".", "..", "a/b", "a\\b", "R\t1", "R\n1"})
        EXPECT_FALSE(attach::isFileNameSafe(QLatin1String(bad))) << bad;
    for (const char *good : {"2026-0007", "R 42", "...1", "Rg.2026"})
        EXPECT_TRUE(attach::isFileNameSafe(QLatin1String(good))) << good;
}

} // namespace
