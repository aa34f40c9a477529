#pragma once

// The error the output routines raise when the file system refuses them.

#include <base/error.h>

namespace output
{

// A failed file operation. The message names the file and gives the
// system's reason ("Cannot create file \"/x/a.xml\". No such file or
// directory").
using FileError = base::FileError;

} // namespace output
