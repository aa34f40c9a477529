/*
 * Writes the machine-wide registry entries that locate the install folder and the validator
 * program, each through a Registry opened on the given files. A failed key open, folder creation
 * or link creation throws RegistryError. registerValidator first puts a link to the validator
 * program into the program folder, then records that folder under the validator key.
 */
#include "installation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace shell
{

void registerInstallation(const RegistryFiles &files, const QString &installDir)
{
    Registry registry(files);
    if (!registry.openKey(RootKey::LocalMachine, InstallKey, true))
        throw RegistryError(
            QStringLiteral("Cannot register the installation: %1").arg(registry.lastError()));
    // cleanPath stores the folder without redundant separators or dot segments, so "a/b/../c/" is
    // stored as "a/c".
    registry.writeString(InstallPathValue, QDir::cleanPath(installDir));
    registry.closeKey();
    // mkpath also succeeds when the folder already exists, so reinstalling keeps the invoices
    // already in it.
    if (!QDir(installDir).mkpath(QStringLiteral("einvoices")))
        throw RegistryError(
            QStringLiteral("Cannot create the folder %1/einvoices").arg(installDir));
}

void registerValidator(const RegistryFiles &files, const QString &programDir)
{
    const QString link = QDir(programDir).filePath(ValidatorProgramName);
    // A dangling link makes exists() false because exists() follows the link, so isSymLink is
    // checked too; otherwise the stale link would block QFile::link.
    if (QFileInfo(link).isSymLink() || QFileInfo::exists(link))
        QFile::remove(link);
    if (!QFile::link(OwnValidatorProgram, link))
        throw RegistryError(QStringLiteral("Cannot make the link %1").arg(link));
    Registry registry(files);
    if (!registry.openKey(RootKey::LocalMachine, ValidatorKey, true))
        throw RegistryError(
            QStringLiteral("Cannot register the validator: %1").arg(registry.lastError()));
    registry.writeString(ValidatorProgramName, QDir::cleanPath(programDir));
    registry.closeKey();
}

} // namespace shell
