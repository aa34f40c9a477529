/*
 * Reads and writes the machine-wide registry entries of an installation and of its companion
 * programs, and checks invoice numbers before they name files. Every write goes through
 * writeMachineFolder, which opens a key under the local-machine root and stores a cleaned folder
 * path. registerProgram first replaces the link in the program folder and only then writes the
 * registry, so a failed link leaves the registry untouched. registerInstallation writes the
 * install path before it makes the e-invoice folder, so a failure there comes after the registry
 * was already written.
 */
#include "installation.h"

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace platform
{

namespace
{

// Writes the folder as the text value under the machine-wide key; what
// names the registration in the error.
void writeMachineFolder(const RegistryFiles &files, const QString &key, const QString &value,
                        const QString &folder, const QString &what)
{
    Registry registry(files);
    // A failed open becomes a RegistryError that carries the registry's lastError text, prefixed
    // with what is being registered.
    if (!registry.openKey(RootKey::LocalMachine, key, true))
        throw RegistryError(
            QStringLiteral("Cannot register %1: %2").arg(what, registry.lastError()));
    // cleanPath drops a trailing slash and doubled separators, so "/opt/q//" is stored as
    // "/opt/q".
    registry.writeString(value, QDir::cleanPath(folder));
}

// Makes name in programDir a relative link to program there, replacing
// whatever stood under that name, and registers programDir as the folder of
// name under the key.
void registerProgram(const RegistryFiles &files, const QString &programDir, const QString &key,
                     const QString &name, const QString &program, const QString &what)
{
    const QString link = QDir(programDir).filePath(name);
    // isSymLink is tested on its own because QFileInfo::exists follows links and gives false for a
    // dangling one; that link would then stay in place and make QFile::link fail.
    if (QFileInfo(link).isSymLink() || QFileInfo::exists(link))
        QFile::remove(link);
    // program is a bare file name, so the link resolves inside programDir wherever that folder is
    // moved.
    if (!QFile::link(program, link))
        throw RegistryError(QStringLiteral("Cannot make the link %1").arg(link));
    writeMachineFolder(files, key, name, programDir, what);
}

} // namespace

QString installFolder(const RegistryFiles &files)
{
    return readRegistryString(files, machineKeyPath(InstallKey), InstallPathValue);
}

QString eInvoiceFolderOf(const QString &installFolder)
{
    // "/opt/q" and "/opt/q/" both give "/opt/q/einvoices".
    return (installFolder.endsWith(u'/') ? installFolder : installFolder + u'/') + EInvoicesFolder;
}

QString invoiceNumberFileNameRefusal(const QString &invoiceNumber)
{
    // The checks run in order (separators, then control characters, then dot names), and the first
    // refusal found is returned.
    if (invoiceNumber.contains(u'/') || invoiceNumber.contains(u'\\'))
        return QStringLiteral("The invoice number in E21 holds a path separator and cannot be "
                              "used in a file name. Abort now!");
    if (std::any_of(invoiceNumber.begin(), invoiceNumber.end(),
                    [](QChar c) { return c.unicode() < 0x20; }))
        return QStringLiteral("The invoice number in E21 holds a control character and cannot "
                              "be used in a file name. Abort now!");
    if (invoiceNumber == u"." || invoiceNumber == u"..")
        return QStringLiteral("The invoice number in E21 is \"%1\", the name of a folder, and "
                              "cannot be used in a file name. Abort now!")
            .arg(invoiceNumber);
    return QString();
}

void registerInstallation(const RegistryFiles &files, const QString &installDir)
{
    writeMachineFolder(files, InstallKey, InstallPathValue, installDir,
                       QStringLiteral("the installation"));
    // mkpath also creates missing parents, and it succeeds when the folder already exists.
    if (!QDir(installDir).mkpath(EInvoicesFolder))
        throw RegistryError(
            QStringLiteral("Cannot create the folder %1/%2").arg(installDir, EInvoicesFolder));
}

void registerValidator(const RegistryFiles &files, const QString &programDir)
{
    registerProgram(files, programDir, ValidatorKey, ValidatorProgramName, OwnValidatorProgram,
                    QStringLiteral("the validator"));
}

void registerAttachTool(const RegistryFiles &files, const QString &programDir)
{
    registerProgram(files, programDir, AttachToolKey, AttachToolValue, OwnAttachProgram,
                    QStringLiteral("the attach tool"));
}

} // namespace platform
