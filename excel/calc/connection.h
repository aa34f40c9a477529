#pragma once

// The UNO connection to an office: this process's own UNO runtime, through
// which the office's pipe is connected and bridged. Private to the Calc
// backend; the office instance makes, drops and remakes its connection with
// it (connection.cpp).

#include "uno.h"

#include <com/sun/star/uno/XComponentContext.hpp>

namespace excel::calc
{

// The UNO runtime of this process, bootstrapped once from the office's
// program folder and kept for the life of the process. Throws excel::Error
// when the runtime cannot be loaded.
css::uno::Reference<css::uno::XComponentContext> localContext();

} // namespace excel::calc
