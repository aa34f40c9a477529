/*
 * Builds the tool's file locations from Qt's writable standard locations and the program folder.
 * The machine-wide registry file lies relative to the program folder, while the per-user registry
 * file and the data folders lie under the user's configuration and data locations.
 */
#include "paths.h"

#include <QDir>
#include <QStandardPaths>

namespace platform
{

RegistryFiles installedRegistryFiles(const QString &programDir)
{
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return {
        QDir::cleanPath(programDir + QStringLiteral("/../etc/quillmark/HKEY_LOCAL_MACHINE.reg")),
        config + QStringLiteral("/PravexWorks/Quillmark/HKEY_CURRENT_USER.reg"),
    };
}

QString dataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/PravexWorks/Quillmark");
}

QString officeProfileRoot()
{
    return dataFolder() + QStringLiteral("/office");
}

QString attachLogFile()
{
    return dataFolder() + QStringLiteral("/attach.log");
}

} // namespace platform
