#include "installation.h"

#include <QDir>

namespace shell
{

namespace
{

void writeMachineFolder(const RegistryFiles &files, const QString &key, const QString &value,
                        const QString &folder)
{
    Registry registry(files);
    if (!registry.openKey(RootKey::LocalMachine, key, true))
        throw RegistryError(
            QStringLiteral("Cannot register the installation: %1").arg(registry.lastError()));
    registry.writeString(value, QDir::cleanPath(folder));
}

} // namespace

void registerInstallation(const RegistryFiles &files, const QString &installDir)
{
    writeMachineFolder(files, InstallKey, InstallPathValue, installDir);
    if (!QDir(installDir).mkpath(QStringLiteral("einvoices")))
        throw RegistryError(
            QStringLiteral("Cannot create the folder %1/einvoices").arg(installDir));
}

void registerAttachTool(const RegistryFiles &files, const QString &folder)
{
    writeMachineFolder(files, AttachToolKey, AttachToolValue, folder);
}

} // namespace shell
