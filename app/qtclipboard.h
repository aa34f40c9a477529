#pragma once

// The desktop's clipboard through Qt: the one the spreadsheet's own copy and
// paste use when it shows its window on the same display.

#include <positions/clipboard.h>

namespace app
{

// Needs a QGuiApplication. Emptying takes the clipboard from whichever
// program holds it, Qt's own and, whatever Qt's platform, the X display's
// that DISPLAY names; it reports no failure, since neither tells one.
class QtClipboard : public positions::Clipboard
{
public:
    void empty() override;
    void wait(int milliseconds) override;
};

} // namespace app
