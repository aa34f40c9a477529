#pragma once

#include "registry.h"

#include <QString>

namespace platform
{

// The machine-wide key under which the tool's install folder is registered.
inline const QString InstallKey = QStringLiteral("SOFTWARE\\WOW6432Node\\Pravex\\Quillmark");
inline const QString InstallPathValue = QStringLiteral("Path");
// The folder of the install folder the e-invoices are written to.
inline const QString EInvoicesFolder = QStringLiteral("einvoices");

// The machine-wide key under which the e-invoice validator's folder is
// registered, in the value named after the program file it holds.
inline const QString ValidatorKey = QStringLiteral("SOFTWARE\\WOW6432Node\\Pravex\\Validator");
inline const QString ValidatorProgramName = QStringLiteral("PravexPdfValidator.exe");
// This tool's validator program, installed beside the tool.
inline const QString OwnValidatorProgram = QStringLiteral("quillmark-validate");

// The machine-wide key under which the attach tool's folder is registered;
// the value is named after the program file looked for in that folder.
inline const QString AttachToolKey = QStringLiteral("SOFTWARE\\WOW6432Node\\Pravex\\Stitchwell");
inline const QString AttachToolValue = QStringLiteral("PDFStitchwell.exe");
// This tool's attach tool program, installed beside the tool.
inline const QString OwnAttachProgram = QStringLiteral("quillmark-attach");

// A machine-wide key as a full path, as readRegistryString takes it.
inline QString machineKeyPath(const QString &key)
{
    return QStringLiteral("HKEY_LOCAL_MACHINE\\") + key + QStringLiteral("\\");
}

// The install folder: the value "Path" of the machine-wide install key (key
// names compare without regard to case); empty when the key or the value is
// missing. Throws RegistryError when the value holds no text.
QString installFolder(const RegistryFiles &files);

// The folder of an install folder that the e-invoices go to,
// "<install folder>/einvoices", a "/" put after the install folder unless it
// ends in one.
QString eInvoiceFolderOf(const QString &installFolder);

// Why the invoice number cannot name an e-invoice file (the XML file
// "<prefix><number>.xml", the hybrid "<number>.pdf"); empty when it can. A
// number holding "/" or "\" would name a file elsewhere, one holding a
// character below U+0020 (TAB, LF, CR, NUL, ...) a file nobody can type, and
// "." and ".." are names of folders. Each refusal is a warning naming E21,
// the cell the number comes from. The empty number can name a file:
// ".xml".
QString invoiceNumberFileNameRefusal(const QString &invoiceNumber);

// Registers an installation: writes the install folder as the text value
// "Path" under the machine-wide install key, keeping every other key and
// value of the machine-wide file, and makes the folder for the e-invoices.
// Throws RegistryError when the registry cannot be written.
void registerInstallation(const RegistryFiles &files, const QString &installDir);

// Registers this tool's validator as the e-invoice validator: makes
// ValidatorProgramName in programDir a relative link to OwnValidatorProgram
// there (replacing whatever stood under that name) and writes programDir as
// the text value ValidatorProgramName under the machine-wide validator key,
// keeping every other key and value. Throws RegistryError when the link
// cannot be made or the registry cannot be written.
void registerValidator(const RegistryFiles &files, const QString &programDir);

// Registers this tool's attach tool as the one the ZUGFeRD flow looks for,
// as registerValidator does: AttachToolValue in programDir becomes a
// relative link to OwnAttachProgram there, and programDir the text value
// AttachToolValue under the machine-wide attach tool key. Throws
// RegistryError when the link cannot be made or the registry cannot be
// written.
void registerAttachTool(const RegistryFiles &files, const QString &programDir);

} // namespace platform
