/*
 * Ignores SIGXFSZ for the whole process, once, before any writing.
 */
#include "startup.h"

#include <csignal>

namespace platform
{

void prepareProcess()
{
    std::signal(SIGXFSZ, SIG_IGN);
}

} // namespace platform
