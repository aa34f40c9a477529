#pragma once

// What the output routines use of the main window and the desktop, handed in
// by the window so that tests reach them without one.

#include <platform/registry.h>
#include <platform/userinterface.h>

#include <QString>

#include <functional>

namespace output
{

struct OutputServices {
    platform::RegistryFiles registry;
    platform::Dialogs &dialogs;
    platform::Desktop &desktop;
    // Replaces the text of the status line; may be empty (nothing is shown).
    std::function<void(const QString &)> logStatus;
    // Told the XML file once "Print ZUGFeRD" has written it and handed the
    // print job to the PDF printer, before the flow's closing message; may
    // be empty.
    std::function<void(const QString &xmlFile)> zugferdPrinted;
};

} // namespace output
