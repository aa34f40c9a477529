#include "filehelpers.h"

#include <installation.h>

#include <QTemporaryDir>

namespace
{

const QString InstallPathKey =
    QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Pravex\\Quillmark\\");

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

    EXPECT_EQ(shell::readRegistryString(files, InstallPathKey, QStringLiteral("Path")), installDir);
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
    shell::registerInstallation(files, dir.filePath(QStringLiteral("old")));
    shelltest::writeBytes(installDir + QStringLiteral("/einvoices/factur-x_Rg-1.xml"), "<x/>");

    shell::registerInstallation(files, installDir);

    EXPECT_EQ(shell::readRegistryString(files, InstallPathKey, QStringLiteral("Path")), installDir);
    EXPECT_EQ(
        shell::readRegistryString(files, validatorKey, QStringLiteral("PravexPdfValidator.exe")),
        QStringLiteral("/opt/v"));
    EXPECT_EQ(shelltest::readBytes(installDir + QStringLiteral("/einvoices/factur-x_Rg-1.xml")),
              QByteArray("<x/>"));
}

TEST_F(Installation, registersTheAttachToolWhereTheZugferdFlowLooksForIt)
{
    const QString attachToolKey =
        QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Pravex\\Stitchwell\\");
    shell::registerInstallation(files, installDir);
    shell::registerAttachTool(files, installDir + QStringLiteral("/libexec/quillmark/"));
    // Reinstalling elsewhere moves both and keeps nothing of the old place.
    shell::registerInstallation(files, installDir + QStringLiteral("2"));
    shell::registerAttachTool(files, installDir + QStringLiteral("2/libexec/quillmark"));

    EXPECT_EQ(shell::readRegistryString(files, attachToolKey, QStringLiteral("PDFStitchwell.exe")),
              installDir + QStringLiteral("2/libexec/quillmark"));
    EXPECT_EQ(shell::readRegistryString(files, InstallPathKey, QStringLiteral("Path")),
              installDir + QStringLiteral("2"));
}

TEST_F(Installation, anUnreadableMachineFileIsReportedAndLeftAlone)
{
    const QByteArray broken = "not a registry file\n";
    shelltest::writeBytes(files.localMachine, broken);

    EXPECT_THROW(shell::registerInstallation(files, installDir), shell::RegistryError);
    EXPECT_THROW(shell::registerAttachTool(files, installDir), shell::RegistryError);
    EXPECT_EQ(shelltest::readBytes(files.localMachine), broken);
}

} // namespace
