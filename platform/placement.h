#pragma once

// Whether a stored window placement is one the user can reach: the window is
// restored there only then, so that values from a screen that is no longer
// attached, or plain nonsense, never put it out of reach.

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

namespace platform
{

// The strip along the top of a window's frame that the user grabs to move
// the window, and how much of its width must be on a screen to grab it.
inline constexpr int TitleAreaHeight = 24;
inline constexpr int TitleGrabWidth = 100;

// True when a window whose frame has its top-left corner at topLeft and
// whose size is size lands with its title area on one of the screens'
// available areas - the whole height of the strip and TitleGrabWidth of its
// width (all of it when narrower) - and fits that screen's area in width and
// height. A size that is not positive fits nowhere. Any value is safe,
// however far out.
bool isReachablePlacement(QPoint topLeft, QSize size, const QList<QRect> &availableScreens);

} // namespace platform
