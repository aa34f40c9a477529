#include "installation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace shell
{

namespace
{

// Writes the folder as the text value under the machine-wide key; what
// names the registration in the error.
void writeMachineFolder(const RegistryFiles &files, const QString &key, const QString &value,
                        const QString &folder, const QString &what)
{
    Registry registry(files);
    if (!registry.openKey(RootKey::LocalMachine, key, true))
        throw RegistryError(
            QStringLiteral("Cannot register %1: %2").arg(what, registry.lastError()));
    registry.writeString(value, QDir::cleanPath(folder));
}

// Makes name in programDir a relative link to program there, replacing
// whatever stood under that name, and registers programDir as the folder of
// name under the key.
void registerProgram(const RegistryFiles &files, const QString &programDir, const QString &key,
                     const QString &name, const QString &program, const QString &what)
{
    const QString link = QDir(programDir).filePath(name);
    if (QFileInfo(link).isSymLink() || QFileInfo::exists(link))
        QFile::remove(link);
    if (!QFile::link(program, link))
        throw RegistryError(QStringLiteral("Cannot make the link %1").arg(link));
    writeMachineFolder(files, key, name, programDir, what);
}

} // namespace

void registerInstallation(const RegistryFiles &files, const QString &installDir)
{
    writeMachineFolder(files, InstallKey, InstallPathValue, installDir,
                       QStringLiteral("the installation"));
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

} // namespace shell
