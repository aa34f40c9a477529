/*
 * Tests a stored window frame against each available screen rectangle, using 64-bit arithmetic so
 * that extreme coordinates cannot overflow.
 */
#include "placement.h"

#include <algorithm>

namespace platform
{

bool isReachablePlacement(QPoint topLeft, QSize size, const QList<QRect> &availableScreens)
{
    if (size.width() <= 0 || size.height() <= 0)
        return false;
    // In 64 bits: stored values may lie anywhere in the 32-bit range.
    const qint64 left = topLeft.x();
    const qint64 top = topLeft.y();
    const qint64 right = left + size.width();
    // A frame narrower than TitleGrabWidth needs its whole width on the screen.
    const qint64 grab = std::min(size.width(), TitleGrabWidth);
    return std::any_of(availableScreens.begin(), availableScreens.end(), [&](const QRect &screen) {
        const qint64 screenLeft = screen.x();
        const qint64 screenTop = screen.y();
        const qint64 screenRight = screenLeft + screen.width();
        const qint64 screenBottom = screenTop + screen.height();
        // This is the width of the overlap between the frame's horizontal span and the screen's,
        // and it is negative when they miss: a frame at 0..300 on a screen at 500..1000 gives 300
        // - 500 = -200.
        const qint64 titleOnScreen = std::min(right, screenRight) - std::max(left, screenLeft);
        return size.width() <= screen.width() && size.height() <= screen.height() &&
               top >= screenTop && top + TitleAreaHeight <= screenBottom && titleOnScreen >= grab;
    });
}

} // namespace platform
