#include "startup.h"

#include <csignal>

namespace shell
{

void prepareProcess()
{
    std::signal(SIGXFSZ, SIG_IGN);
}

} // namespace shell
