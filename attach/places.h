#pragma once

// Where the attach tool finds the printed PDFs and the invoice XML files,
// and where it keeps its log.

#include <registry.h>

#include <QString>

namespace attach
{

// The PDF printer's output folder: the user's ~/PDF, where Debian's
// cups-pdf puts the PDFs it prints.
QString printedPdfFolder();

// "<install folder>/einvoices" of the installation registered under the
// install key's value "Path"; empty when none is registered. Throws
// shell::RegistryError when the value holds no text.
QString registeredEinvoicesFolder(const shell::RegistryFiles &files);

// The watch mode's log, and the lock that keeps it to one per user.
QString watchLogFile();
QString watchLockFile();

} // namespace attach
