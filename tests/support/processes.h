#pragma once

// Looking at processes the tests started, as the system lists them.

#include <sys/types.h>

namespace testsupport
{

// The state letter the system shows for the process ('T' while it is
// stopped, 'S' or 'R' while it runs); 0 when there is no such process.
char processState(pid_t pid);

} // namespace testsupport
