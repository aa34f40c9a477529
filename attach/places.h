#pragma once

// Where the attach tool finds the printed PDFs and the invoice XML files,
// and where it keeps its log.

#include <registry.h>

#include <QString>

namespace attach
{

// Where cups-pdf writes its PDFs for the current user: the folder of the
// "Out" line of its configuration, with ${HOME} and ${USER} put in; the
// user's ~/PDF (Debian's setting) when the file or the line is missing.
QString printedPdfFolder(const QString &cupsPdfConfig = QStringLiteral("/etc/cups/cups-pdf.conf"));

// "<install folder>/einvoices" of the installation registered under the
// install key's value "Path"; empty when none is registered. Throws
// shell::RegistryError when the value holds no text.
QString registeredEinvoicesFolder(const shell::RegistryFiles &files);

// The watch mode's log, the record of the PDFs it has handled, and the lock
// that keeps it to one per user; all in the user's data folder.
QString watchLogFile();
QString watchStateFile();
QString watchLockFile();

} // namespace attach
