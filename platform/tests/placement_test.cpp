/*
 * Tests isReachablePlacement against a table of positions, sizes and screen sets, each case named
 * in the trace.
 */
#include <platform/placement.h>

#include <gtest/gtest.h>

#include <limits>

namespace
{

using platform::isReachablePlacement;

TEST(ReachablePlacement, needsTheTitleAreaOnAScreenAndTheSizeToFitIt)
{
    // Two screens side by side: the right one starts where the left one ends, at x 1920, and is
    // 1024 high.
    const QRect left(0, 0, 1920, 1080);
    const QRect right(1920, 0, 1280, 1024);
    const QSize designed(366, 338);
    // The largest 32-bit value, used to probe sums that would overflow.
    const qint32 far = std::numeric_limits<qint32>::max();
    struct Case {
        const char *name;
        QPoint topLeft;
        QSize size;
        QList<QRect> screens;
        bool reachable;
    };
    // The edge cases bracket each limit by one pixel. The title strip needs 24 pixels above the
    // bottom: top 1056 passes, 1057 fails. At least 100 pixels of title must stay on the screen:
    // left 1820 leaves 1920 minus 1820, that is 100; left -266 with width 366 leaves 100 as well.
    // A 50-pixel window wholly on the screen passes with less. The size must fit one screen: 1050
    // is higher than the right screen's 1024.
    const Case cases[] = {
        {"on the screen", {100, 80}, designed, {left}, true},
        {"top far above (0xffff8ad0)", {100, qint32(0xffff8ad0)}, designed, {left}, false},
        {"title strip a pixel above", {100, -1}, designed, {left}, false},
        {"title strip on the bottom edge", {100, 1080 - 24}, designed, {left}, true},
        {"title strip a pixel below it", {100, 1080 - 23}, designed, {left}, false},
        {"width 0x7fffffff", {0, 0}, {far, 338}, {left}, false},
        {"height 0x7fffffff", {0, 0}, {366, far}, {left}, false},
        {"far out at both ends", {far, far}, {far, far}, {left}, false},
        {"as wide as the screen", {0, 0}, {1920, 338}, {left}, true},
        {"a pixel wider", {0, 0}, {1921, 338}, {left}, false},
        {"a pixel higher", {0, 0}, {366, 1081}, {left}, false},
        {"no width", {100, 80}, {0, 338}, {left}, false},
        {"negative height", {100, 80}, {366, -5}, {left}, false},
        {"100 pixels of title on the right edge", {1820, 80}, designed, {left}, true},
        {"99 pixels of title on the right edge", {1821, 80}, designed, {left}, false},
        {"100 pixels of title on the left edge", {-266, 80}, designed, {left}, true},
        {"99 pixels of title on the left edge", {-267, 80}, designed, {left}, false},
        {"a narrow window wholly on it", {1870, 80}, {50, 338}, {left}, true},
        {"on the second screen", {2000, 100}, designed, {left, right}, true},
        {"the second screen is gone", {2000, 100}, designed, {left}, false},
        {"across both screens", {1900, 100}, designed, {left, right}, true},
        {"too high for the screen it is on", {2000, 0}, {366, 1050}, {left, right}, false},
        {"no screen at all", {100, 80}, designed, {}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isReachablePlacement(c.topLeft, c.size, c.screens), c.reachable);
    }
}

} // namespace
