#pragma once

#include "registry.h"

#include <QString>

namespace shell
{

// The machine-wide key under which the tool's install folder is registered.
inline const QString InstallKey = QStringLiteral("SOFTWARE\\WOW6432Node\\Pravex\\Quillmark");
inline const QString InstallPathValue = QStringLiteral("Path");

// The machine-wide key under which the attach tool's folder is registered;
// the value is named after the program file looked for in that folder.
inline const QString AttachToolKey = QStringLiteral("SOFTWARE\\WOW6432Node\\Pravex\\Stitchwell");
inline const QString AttachToolValue = QStringLiteral("PDFStitchwell.exe");

// Registers an installation: writes the install folder as the text value
// "Path" under the machine-wide install key, keeping every other key and
// value of the machine-wide file, and makes the folder for the e-invoices.
// Throws RegistryError when the registry cannot be written.
void registerInstallation(const RegistryFiles &files, const QString &installDir);

// Registers the attach tool: writes the folder that holds the program file
// "PDFStitchwell.exe" as the text value of that name under the attach tool
// key, keeping every other key and value. Throws RegistryError when the
// registry cannot be written.
void registerAttachTool(const RegistryFiles &files, const QString &folder);

} // namespace shell
