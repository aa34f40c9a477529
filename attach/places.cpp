#include "places.h"

#include <installation.h>

#include <QDir>
#include <QStandardPaths>

namespace attach
{

namespace
{

QString dataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/PravexWorks/Quillmark");
}

} // namespace

QString printedPdfFolder()
{
    return QDir::homePath() + QStringLiteral("/PDF");
}

QString registeredEinvoicesFolder(const shell::RegistryFiles &files)
{
    const QString installDir = shell::readRegistryString(
        files, QStringLiteral("HKEY_LOCAL_MACHINE\\") + shell::InstallKey + u'\\',
        shell::InstallPathValue);
    if (installDir.isEmpty())
        return {};
    return QDir(installDir).filePath(QStringLiteral("einvoices"));
}

QString watchLogFile()
{
    return dataFolder() + QStringLiteral("/attach.log");
}

QString watchLockFile()
{
    return dataFolder() + QStringLiteral("/attach-watch.lock");
}

} // namespace attach
