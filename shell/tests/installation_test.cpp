#include "filehelpers.h"

#include <installation.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace
{

const QString InstallPathKey = shell::machineKeyPath(shell::InstallKey);

class Installation : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        files = {dir.filePath(QStringLiteral("etc/HKEY_LOCAL_MACHINE.reg")),
                 dir.filePath(QStringLiteral("user.reg"))};
        installDir = dir.filePath(QStringLiteral("quillmark"));
    }

    QTemporaryDir dir;
    shell::RegistryFiles files;
    QString installDir;
};

TEST_F(Installation, registersTheInstallFolderWhereTheToolLooksForIt)
{
    shell::registerInstallation(files, installDir);

    EXPECT_EQ(shell::readRegistryString(files, InstallPathKey, shell::InstallPathValue),
              installDir);
    EXPECT_EQ(shell::readRegistryString(files, InstallPathKey.toUpper(), shell::InstallPathValue),
              installDir);
    EXPECT_TRUE(QFileInfo(installDir + QStringLiteral("/einvoices")).isDir());
}

TEST_F(Installation, reinstallingKeepsOtherProgramsAndTheUsersInvoices)
{
    const QString validatorKey = shell::machineKeyPath(shell::ValidatorKey);
    {
        shell::Registry registry(files);
        ASSERT_TRUE(registry.openKey(shell::RootKey::LocalMachine, shell::ValidatorKey, true));
        registry.writeString(shell::ValidatorProgramName, QStringLiteral("/opt/v"));
    }
    shell::registerInstallation(files, dir.filePath(QStringLiteral("old")));
    shelltest::writeBytes(installDir + QStringLiteral("/einvoices/factur-x_Rg-1.xml"), "<x/>");

    shell::registerInstallation(files, installDir);

    EXPECT_EQ(shell::readRegistryString(files, InstallPathKey, shell::InstallPathValue),
              installDir);
    EXPECT_EQ(shell::readRegistryString(files, validatorKey, shell::ValidatorProgramName),
              QStringLiteral("/opt/v"));
    EXPECT_EQ(shelltest::readBytes(installDir + QStringLiteral("/einvoices/factur-x_Rg-1.xml")),
              QByteArray("<x/>"));
}

TEST_F(Installation, registersTheOwnValidatorWhereTheValidatorCallLooksAndAgainOnReinstall)
{
    const QString programDir = dir.filePath(QStringLiteral("quillmark/bin"));
    shelltest::writeBytes(programDir + QStringLiteral("/quillmark-validate"), "#!/bin/sh\n");
    QFile::setPermissions(programDir + QStringLiteral("/quillmark-validate"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString validatorKey = shell::machineKeyPath(shell::ValidatorKey);

    for (int install = 0; install < 2; ++install) {
        SCOPED_TRACE(install);
        shell::registerInstallation(files, installDir);
        shell::registerValidator(files, programDir);

        const QString folder =
            shell::readRegistryString(files, validatorKey, shell::ValidatorProgramName);
        EXPECT_EQ(folder, programDir);
        const QFileInfo program(folder + QLatin1Char('/') + shell::ValidatorProgramName);
        EXPECT_TRUE(program.isSymLink());
        EXPECT_TRUE(program.isFile() && program.isExecutable());
        EXPECT_EQ(
            program.canonicalFilePath(),
            QFileInfo(programDir + QStringLiteral("/quillmark-validate")).canonicalFilePath());
        EXPECT_EQ(shell::readRegistryString(files, InstallPathKey, shell::InstallPathValue),
                  installDir);
    }

    // Moved elsewhere as a whole, the relative link still finds its program.
    const QString moved = dir.filePath(QStringLiteral("moved"));
    ASSERT_TRUE(QDir().rename(dir.filePath(QStringLiteral("quillmark")), moved));
    EXPECT_TRUE(QFileInfo(moved + QStringLiteral("/bin/") + shell::ValidatorProgramName).isFile());
}

TEST_F(Installation, aFolderWhereNoLinkCanBeMadeIsReported)
{
    EXPECT_THROW(shell::registerValidator(files, dir.filePath(QStringLiteral("missing/bin"))),
                 shell::RegistryError);
}

TEST_F(Installation, anUnreadableMachineFileIsReportedAndLeftAlone)
{
    const QByteArray broken = "not a registry file\n";
    shelltest::writeBytes(files.localMachine, broken);

    EXPECT_THROW(shell::registerInstallation(files, installDir), shell::RegistryError);
    EXPECT_EQ(shelltest::readBytes(files.localMachine), broken);
}

} // namespace
