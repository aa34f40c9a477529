#pragma once

// The desktop's clipboard as adding a position block uses it: the clipboard
// the spreadsheet's own copy and paste go through, emptied after a block is
// pasted, and the pause that lets the programs watching it catch up.
//
// empty() may fail - another program holds the clipboard and does not let go
// - and then throws std::runtime_error with a readable message in UTF-8.
// wait() cannot fail. Both are called from the user-interface thread and
// block it until they are done.

namespace positions
{

class Clipboard
{
public:
    virtual ~Clipboard() = default;
    // Empties the desktop's clipboard, whichever program put something there.
    virtual void empty() = 0;
    // Blocks for the given time; nothing else runs on the calling thread
    // meanwhile.
    virtual void wait(int milliseconds) = 0;
};

} // namespace positions
