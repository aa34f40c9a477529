/*
 * Tests titleCarriesMark: case-sensitive matching and the 255-character limit on where the mark
 * may end.
 */
#include <excel/liveness.h>

#include <gtest/gtest.h>

namespace
{

TEST(TitleMark, isACaseSensitiveSubstringOfTheFirst255Characters)
{
    const QString mark = QStringLiteral("- LibreOffice Calc");
    struct Case {
        const char *name;
        QString title;
        bool carries;
    };
    // A mark ending exactly at character 255 is found; one ending at 256 is cut by the
    // 255-character limit.
    const Case cases[] = {
        {"document window", QStringLiteral("Rechnung.xlsx - LibreOffice Calc"), true},
        {"mark in the middle", QStringLiteral("x - LibreOffice Calc (read-only)"), true},
        {"other letter case", QStringLiteral("Rechnung.xlsx - libreoffice calc"), false},
        {"start center", QStringLiteral("LibreOffice"), false},
        {"empty", QString(), false},
        {"mark ends at 255", QString(255 - mark.size(), u'x') + mark, true},
        {"mark ends at 256", QString(256 - mark.size(), u'x') + mark, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(excel::titleCarriesMark(c.title, mark), c.carries);
    }
    // The mark is not tied to one application; any text is looked for.
    EXPECT_TRUE(
        excel::titleCarriesMark(QStringLiteral("Book1 - Excel"), QStringLiteral("- Excel")));
}

} // namespace
