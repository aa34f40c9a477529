#pragma once

#include "registry.h"

#include <QString>

namespace platform
{

// The registry files of an installed tool: the machine-wide root beside the
// installation (<prefix>/etc/quillmark/HKEY_LOCAL_MACHINE.reg, written by the
// install step, for a program in <prefix>/bin) and the per-user root in the
// user's configuration folder.
RegistryFiles installedRegistryFiles(const QString &programDir);

// The user's data folder of the tool and its companion programs
// (~/.local/share/PravexWorks/Quillmark with the XDG defaults).
QString dataFolder();

// Where the tool keeps the profiles of the spreadsheet application it starts,
// apart from the user's own.
QString officeProfileRoot();

// The attach tool's watch mode log, in the data folder.
QString attachLogFile();

} // namespace platform
