#pragma once

// Where the attach tool finds the printed PDFs and the invoice XML files,
// and where it keeps its log.

#include <platform/registry.h>

#include <QString>

namespace attach
{

// The user on whose behalf cups-pdf writes, as it puts ${USER} and ${HOME}
// into its output folder: the password database's name and home folder.
struct PrintingUser {
    QString name;
    QString home;
};

// The password database's entry of the user the process runs as
// (getpwuid(getuid())), whatever $HOME and $USER say; empty texts when it
// has none.
PrintingUser currentPrintingUser();

// The largest cups-pdf configuration that is read; a larger one is taken
// as missing.
inline constexpr qint64 MaxCupsPdfConfigBytes = 1024 * 1024;

// Where cups-pdf writes its PDFs for the user: the value of the last "Out"
// line of its configuration (a line whose first word is "Out"; lines whose
// first word begins with "#" are comments), with ${HOME} and ${USER} put
// in from the user's entry; cups-pdf's own default
// "/var/spool/cups-pdf/${USER}" when the file, readable as a regular file
// of at most MaxCupsPdfConfigBytes, or the line is missing.
QString printedPdfFolder(const QString &cupsPdfConfig = QStringLiteral("/etc/cups/cups-pdf.conf"),
                         const PrintingUser &user = currentPrintingUser());

// "<install folder>/einvoices" of the installation registered under the
// install key's value "Path"; empty when none is registered. Throws
// platform::RegistryError when the value holds no text.
QString registeredEinvoicesFolder(const platform::RegistryFiles &files);

// The watch mode's log, the record of the PDFs it has handled, the lock
// that keeps it to one per user and the pid file naming the process that
// serves (watchowner.h); all in the user's data folder.
QString watchLogFile();
QString watchStateFile();
QString watchLockFile();
QString watchPidFile();

} // namespace attach
