#pragma once

// Acting on the X display as a user would, for tests that run a visible
// spreadsheet under Xvfb.

#include <QString>

namespace testsupport
{

// Asks every top-level window whose title contains the text to close, as
// the close button of its frame does (WM_DELETE_WINDOW). Returns how many
// windows were asked; 0 without a display.
int closeWindowsTitled(const QString &text);

// The window that holds the X clipboard (the selection CLIPBOARD); 0 when no
// program holds it or there is no display.
unsigned long clipboardOwner();

} // namespace testsupport
