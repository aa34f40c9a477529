#pragma once

// Handing a written XRechnung file to the maker's e-invoice validator, an
// outside program found through the registry.

#include "outputservices.h"

#include <QString>

namespace output
{

// Starts the validator on the file and does not wait for it.
//
// - No regular file of that name (links followed): shows "X-Invoice file not
//   found. Abort!" (error, OK); the registry is not read.
// - The validator program is the folder in the registry value
//   "PravexPdfValidator.exe" of
//   "HKEY_LOCAL_MACHINE\SOFTWARE\WOW6432Node\Pravex\Validator\", a "/"
//   appended unless it ends in one, then "PravexPdfValidator.exe" (an empty
//   or missing value gives "/PravexPdfValidator.exe"). When that is not an
//   executable regular file (missing, a folder, or without execute
//   permission): shows "Pravex E-Invoice Validator not installed. Download
//   page opens." (error, OK), then opens platform::settings::ValidatorDownloadPage.
// - Otherwise starts the program with the arguments "-mode", "hidden",
//   "-infile" and the file name, never through a shell, and shows on the
//   status line "Calling Validator: " followed by the command line
//   "\"<program>\" -mode \"hidden\" -infile \"<file name>\"", also when the
//   program could not be started.
//
// Throws platform::RegistryError when the registry value holds no text; nothing
// is shown or started then.
void RunValidator(const QString &fileName, const OutputServices &context);

} // namespace output
