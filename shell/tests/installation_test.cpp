/*
 * Tests installation and validator registration against registry files in a temporary folder. Each
 * case gets fresh paths for the machine and user files and an install folder that does not exist
 * yet. The cases check several things: the install path reads back under its key in any letter
 * case, and re-registering keeps other keys and existing invoice files. They also check that the
 * validator link resolves and survives moving its folder, and that failures throw RegistryError
 * without altering an unreadable machine file.
 */
#include "filehelpers.h"

#include <installation.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace
{

// The full key path, root included and with a trailing backslash, as readRegistryString is given
// it here.
const QString InstallPathKey =
    QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Pravex\\Quillmark\\");

class Installation : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Only paths are set here; no registry file exists until a registration writes one.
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

    EXPECT_EQ(shell::readRegistryString(files, InstallPathKey, QStringLiteral("Path")), installDir);
    // The same value is read through the upper-cased key, so key lookup must ignore case.
    EXPECT_EQ(shell::readRegistryString(files, InstallPathKey.toUpper(), QStringLiteral("Path")),
              installDir);
    EXPECT_TRUE(QFileInfo(installDir + QStringLiteral("/einvoices")).isDir());
}

TEST_F(Installation, reinstallingKeepsOtherProgramsAndTheUsersInvoices)
{
    const QString validatorKey =
        QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Pravex\\Validator");
    {
        shell::Registry registry(files);
        ASSERT_TRUE(registry.openKey(shell::RootKey::LocalMachine,
                                     QStringLiteral("SOFTWARE\\WOW6432Node\\Pravex\\Validator"),
                                     true));
        registry.writeString(QStringLiteral("PravexPdfValidator.exe"), QStringLiteral("/opt/v"));
    }
    // A first registration with another folder, so the second call must overwrite an existing Path
    // value.
    shell::registerInstallation(files, dir.filePath(QStringLiteral("old")));
    // This also creates the einvoices folder, so the second registration meets a folder that
    // already holds a file.
    shelltest::writeBytes(installDir + QStringLiteral("/einvoices/factur-x_Rg-1.xml"), "<x/>");

    shell::registerInstallation(files, installDir);

    EXPECT_EQ(shell::readRegistryString(files, InstallPathKey, QStringLiteral("Path")), installDir);
    EXPECT_EQ(
        shell::readRegistryString(files, validatorKey, QStringLiteral("PravexPdfValidator.exe")),
        QStringLiteral("/opt/v"));
    EXPECT_EQ(shelltest::readBytes(installDir + QStringLiteral("/einvoices/factur-x_Rg-1.xml")),
              QByteArray("<x/>"));
}

TEST_F(Installation, registersTheOwnValidatorWhereTheValidatorCallLooksAndAgainOnReinstall)
{
    const QString programDir = dir.filePath(QStringLiteral("quillmark/bin"));
    // writeBytes creates quillmark/bin, so the program folder exists before the link is made.
    shelltest::writeBytes(programDir + QStringLiteral("/quillmark-validate"), "#!/bin/sh\n");
    QFile::setPermissions(programDir + QStringLiteral("/quillmark-validate"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString validatorKey =
        QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Pravex\\Validator\\");

    // The second pass finds the link left by the first, so registerValidator must replace it.
    for (int install = 0; install < 2; ++install) {
        SCOPED_TRACE(install);
        shell::registerInstallation(files, installDir);
        shell::registerValidator(files, programDir);

        const QString folder = shell::readRegistryString(files, validatorKey,
                                                         QStringLiteral("PravexPdfValidator.exe"));
        EXPECT_EQ(folder, programDir);
        const QFileInfo program(folder + QStringLiteral("/PravexPdfValidator.exe"));
        EXPECT_TRUE(program.isSymLink());
        // isFile and isExecutable follow the link, so they check the program it points to.
        EXPECT_TRUE(program.isFile() && program.isExecutable());
        EXPECT_EQ(
            program.canonicalFilePath(),
            QFileInfo(programDir + QStringLiteral("/quillmark-validate")).canonicalFilePath());
        EXPECT_EQ(shell::readRegistryString(files, InstallPathKey, QStringLiteral("Path")),
                  installDir);
    }

    // Moved elsewhere as a whole, the relative link still finds its program.
    const QString moved = dir.filePath(QStringLiteral("moved"));
    ASSERT_TRUE(QDir().rename(dir.filePath(QStringLiteral("quillmark")), moved));
    EXPECT_TRUE(QFileInfo(moved + QStringLiteral("/bin/PravexPdfValidator.exe")).isFile());
}

TEST_F(Installation, aFolderWhereNoLinkCanBeMadeIsReported)
{
    // The folder missing/bin is never created, so no link can be placed in it.
    EXPECT_THROW(shell::registerValidator(files, dir.filePath(QStringLiteral("missing/bin"))),
                 shell::RegistryError);
}

TEST_F(Installation, anUnreadableMachineFileIsReportedAndLeftAlone)
{
    const QByteArray broken = "not a registry file\n";
    shelltest::writeBytes(files.localMachine, broken);

    EXPECT_THROW(shell::registerInstallation(files, installDir), shell::RegistryError);
    // The file must come back byte for byte, showing the failed registration wrote nothing.
    EXPECT_EQ(shelltest::readBytes(files.localMachine), broken);
}

} // namespace
