#pragma once

// The error the attach tool raises when it cannot make, read or check a
// hybrid invoice.

#include "error.h"

namespace attach
{

// A failure with a message for the user that names the file and the reason
// ("\"/x/a.pdf\" is not a PDF file: ...").
class AttachError : public base::Error
{
public:
    using base::Error::Error;
};

} // namespace attach
