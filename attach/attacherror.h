#pragma once

// The error the attach tool raises when it cannot make, read or check a
// hybrid invoice: the one the hybrid check's library raises, so that a caller
// catches both as one.

#include <facturx/hybriderror.h>

namespace attach
{

using AttachError = facturx::HybridError;

} // namespace attach
