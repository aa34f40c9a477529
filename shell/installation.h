#pragma once

#include "registry.h"

#include <QString>

namespace shell
{

// The machine-wide key under which the tool's install folder is registered.
inline const QString InstallKey = QStringLiteral("SOFTWARE\\WOW6432Node\\Pravex\\Quillmark");
inline const QString InstallPathValue = QStringLiteral("Path");

// Registers an installation: writes the install folder as the text value
// "Path" under the machine-wide install key, keeping every other key and
// value of the machine-wide file, and makes the folder for the e-invoices.
// Throws RegistryError when the registry cannot be written.
void registerInstallation(const RegistryFiles &files, const QString &installDir);

} // namespace shell
