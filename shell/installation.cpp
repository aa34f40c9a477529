#include "installation.h"

#include <QDir>

namespace shell
{

void registerInstallation(const RegistryFiles &files, const QString &installDir)
{
    Registry registry(files);
    if (!registry.openKey(RootKey::LocalMachine, InstallKey, true))
        throw RegistryError(
            QStringLiteral("Cannot register the installation: %1").arg(registry.lastError()));
    registry.writeString(InstallPathValue, QDir::cleanPath(installDir));
    registry.closeKey();
    if (!QDir(installDir).mkpath(QStringLiteral("einvoices")))
        throw RegistryError(
            QStringLiteral("Cannot create the folder %1/einvoices").arg(installDir));
}

} // namespace shell
