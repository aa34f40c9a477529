#pragma once

// What the tool's process sets up for itself, first thing at start.

namespace platform
{

// Lets a write beyond the file-size limit (RLIMIT_FSIZE) fail with "File too
// large" instead of ending the process (SIGXFSZ), so that the output flows
// report it as they report a full disk and remove what they began to write,
// and the office the tool drives is not left behind.
void prepareProcess();

} // namespace platform
