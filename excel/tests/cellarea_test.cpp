// A1 addresses as Excel reads them.

#include <excel/cellarea.h>

#include <gtest/gtest.h>

#include <ostream>
#include <utility>

namespace excel
{

// gtest finds this PrintTo through CellArea's namespace and uses it to show areas in failure
// messages.
inline void PrintTo(const CellArea &a, std::ostream *os)
{
    *os << "rows " << a.top << '-' << a.bottom << ", columns " << a.left << '-' << a.right;
}

namespace
{

TEST(CellAddress, readsCellsAreasAndRows)
{
    // Each case gives an address, the area expected as top, left, bottom, right, and the text
    // formatA1 returns for it.
    const struct {
        const char *address;
        CellArea area;
        // The formatted text is normalised: upper case, no dollar signs, corners in order.
        const char *formatted;
    } cases[] = {
        {"E21", {21, 5, 21, 5}, "E21"},
        {"e21", {21, 5, 21, 5}, "E21"},
        {"$A$1", {1, 1, 1, 1}, "A1"},
        {"A2:L7", {2, 1, 7, 12}, "A2:L7"},
        {"$B$3:$c$4", {3, 2, 4, 3}, "B3:C4"},
        {"L7:A2", {2, 1, 7, 12}, "A2:L7"},
        {"Z1:AA1", {1, 26, 1, 27}, "Z1:AA1"},
        {"XFD1048576", {MaxRows, MaxColumns, MaxRows, MaxColumns}, "XFD1048576"},
        {"5:7", {5, 1, 7, MaxColumns}, "5:7"},
        {"$9:$9", {9, 1, 9, MaxColumns}, "9:9"},
    };
    // SCOPED_TRACE labels each failure with the address being tested.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.address);
        const std::optional<CellArea> area = parseA1(QString::fromLatin1(c.address));
        ASSERT_TRUE(area);
        EXPECT_EQ(*area, c.area);
        EXPECT_EQ(formatA1(*area), QString::fromLatin1(c.formatted));
    }
}

TEST(CellAddress, refusesWhatIsNoAddress)
{
    // Covers missing parts, row 0, column 16385 ("XFE"), row 1048577, four letters, a third
    // corner, a sheet prefix, a space, a row area from 0 and R1C1 notation.
    for (const char *address : {"", "A", "21", "A0", "XFE1", "A1048577", "AAAA1", "A1:", "A1:B",
                                "A1:B2:C3", "Sheet1!A1", "A 1", "0:3", "R1C1"}) {
        EXPECT_FALSE(parseA1(QString::fromLatin1(address))) << address;
    }
}

TEST(CellAddress, namesColumnsInBase26WithoutZero)
{
    // The pairs cross the points where a name grows by one letter: 26 to 27 and 702 to 703.
    const std::pair<int, const char *> cases[] = {
        {1, "A"}, {26, "Z"}, {27, "AA"}, {52, "AZ"}, {702, "ZZ"}, {703, "AAA"}, {16384, "XFD"}};
    for (const auto &[column, name] : cases) {
        EXPECT_EQ(columnName(column), QString::fromLatin1(name)) << column;
        // Checks the reverse direction too, parsing the name followed by row 1.
        EXPECT_EQ(parseA1(QString::fromLatin1(name) + u'1')->left, column) << name;
    }
}

TEST(CellAddress, countsTheCellsOfAnArea)
{
    // The whole sheet, 1048576 × 16384 cells, needs 64-bit counting; cellCount widens before
    // multiplying.
    const std::pair<const char *, qint64> cases[] = {
        {"E21", 1}, {"A2:L7", 72}, {"5:7", 3 * MaxColumns}, {"A1:XFD1048576", 17179869184}};
    for (const auto &[address, cells] : cases) {
        const std::optional<CellArea> area = parseA1(QString::fromLatin1(address));
        ASSERT_TRUE(area) << address;
        EXPECT_EQ(area->cellCount(), cells) << address;
    }
}

} // namespace
} // namespace excel
