#include "places.h"

#include <installation.h>

#include <QDir>
#include <QFile>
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

QString printedPdfFolder(const QString &cupsPdfConfig)
{
    QFile config(cupsPdfConfig);
    if (config.open(QIODevice::ReadOnly | QIODevice::Text)) {
        while (!config.atEnd()) {
            const QString line = QString::fromLocal8Bit(config.readLine()).trimmed();
            if (!line.startsWith(QStringLiteral("Out")) || line.size() < 4 || !line.at(3).isSpace())
                continue;
            QString folder = line.mid(4).trimmed();
            folder.replace(QStringLiteral("${HOME}"), QDir::homePath());
            folder.replace(QStringLiteral("${USER}"), qEnvironmentVariable("USER"));
            if (!folder.isEmpty())
                return folder;
        }
    }
    return QDir::homePath() + QStringLiteral("/PDF");
}

QString registeredEinvoicesFolder(const shell::RegistryFiles &files)
{
    const QString installDir = shell::readRegistryString(
        files, shell::machineKeyPath(shell::InstallKey), shell::InstallPathValue);
    if (installDir.isEmpty())
        return {};
    return QDir(installDir).filePath(shell::EInvoicesFolder);
}

QString watchLogFile()
{
    return dataFolder() + QStringLiteral("/attach.log");
}

QString watchStateFile()
{
    return dataFolder() + QStringLiteral("/attach-watch.state");
}

QString watchLockFile()
{
    return dataFolder() + QStringLiteral("/attach-watch.lock");
}

} // namespace attach
