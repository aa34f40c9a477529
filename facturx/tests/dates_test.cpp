// PDF dates as producers write them, read to the second with their offset.

#include <facturx/dates.h>

#include <QTimeZone>

#include <gtest/gtest.h>

namespace
{

// One way a producer writes the instant Printed, with the UTC offset in minutes that the time read
// must keep.
struct PdfDate {
    const char *text;
    int offsetMinutes; // of the time read; unused where it does not read
    bool reads;
};

// Every readable row names this instant: 10:26:05 at +01'00' and 03:26:05 at -06'00' are both
// 09:26:05 UTC.
const QDateTime Printed(QDate(2026, 12, 17), QTime(9, 26, 5), QTimeZone::utc());

// The last four rows are refused: two empty quote marks after Z, an offset of 15 hours, month 13
// and a time one digit short.
const PdfDate PrintedDates[] = {
    {"D:20261217092605Z", 0, true},        {"D:20261217092605Z'", 0, true}, // LibreOffice
    {"D:20261217092605Z00'00'", 0, true},  {"D:20261217102605+01'00'", 60, true},
    {"D:20261217102605+01'00", 60, true},  {"D:20261217032605-06'00'", -360, true},
    {"20261217092605", 0, true},           {"D:20261217092605Z''", 0, false},
    {"D:20261217092605+15'00'", 0, false}, {"D:20261317092605Z", 0, false},
    {"D:2026121709260", 0, false},
};

class PdfDates : public testing::TestWithParam<PdfDate>
{
};

TEST_P(PdfDates, readAsTheSameTimeWithTheirOffsetOrNotAtAll)
{
    const std::optional<QDateTime> time =
        facturx::parsePdfDate(QString::fromLatin1(GetParam().text));
    ASSERT_EQ(time.has_value(), GetParam().reads);
    if (time) {
        EXPECT_EQ(*time, Printed);
        EXPECT_EQ(time->offsetFromUtc(), GetParam().offsetMinutes * 60);
        // Writing with pdfDate and reading that text again must give an equal time.
        EXPECT_EQ(facturx::parsePdfDate(facturx::pdfDate(*time)), time) << "written as read";
    }
}

INSTANTIATE_TEST_SUITE_P(Producers, PdfDates, testing::ValuesIn(PrintedDates));

} // namespace
