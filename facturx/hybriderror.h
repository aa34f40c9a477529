#pragma once

// The error raised when a hybrid invoice, or a file meant for one, cannot be
// read, made or checked.

#include <base/error.h>

namespace facturx
{

// A failure with a message for the user that names the file and the reason
// ("\"/x/a.pdf\" is not a PDF file: ...").
class HybridError : public base::Error
{
public:
    using base::Error::Error;
};

} // namespace facturx
