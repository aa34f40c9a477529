/*
 * Tests the install steps against registry files in a fresh temporary folder per test. They check
 * that the install folder is registered where readRegistryString finds it, that reinstalling keeps
 * other keys and the user's invoices, and that the tool's own programs are registered as relative
 * links that still work after the folder moves. A broken machine file has to make the steps throw
 * and stay unchanged, and the invoice-number check has to refuse each control character.
 */
#include "filehelpers.h"

#include <platform/installation.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace
{

// The full path, root name included, which is the form readRegistryString takes.
const QString InstallPathKey = platform::machineKeyPath(platform::InstallKey);

class Installation : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The machine file lies in a subfolder not yet made, so the first write must also make its
        // folder.
        files = {dir.filePath(QStringLiteral("etc/HKEY_LOCAL_MACHINE.reg")),
                 dir.filePath(QStringLiteral("user.reg"))};
        // Not made here; the first test checks that registerInstallation makes its einvoices
        // folder.
        installDir = dir.filePath(QStringLiteral("quillmark"));
    }

    QTemporaryDir dir;
    platform::RegistryFiles files;
    QString installDir;
};

TEST_F(Installation, registersTheInstallFolderWhereTheToolLooksForIt)
{
    platform::registerInstallation(files, installDir);

    EXPECT_EQ(platform::readRegistryString(files, InstallPathKey, platform::InstallPathValue),
              installDir);
    // The path in capitals checks that the root name and the key parts are both matched without
    // regard to case.
    EXPECT_EQ(
        platform::readRegistryString(files, InstallPathKey.toUpper(), platform::InstallPathValue),
        installDir);
    EXPECT_TRUE(QFileInfo(installDir + QStringLiteral("/einvoices")).isDir());
}

TEST_F(Installation, reinstallingKeepsOtherProgramsAndTheUsersInvoices)
{
    // A validator entry written first, under its own key, has to survive both installs that
    // follow.
    const QString validatorKey = platform::machineKeyPath(platform::ValidatorKey);
    {
        platform::Registry registry(files);
        ASSERT_TRUE(
            registry.openKey(platform::RootKey::LocalMachine, platform::ValidatorKey, true));
        registry.writeString(platform::ValidatorProgramName, QStringLiteral("/opt/v"));
    }
    platform::registerInstallation(files, dir.filePath(QStringLiteral("old")));
    // The invoice file is placed in the new install folder before it is registered, and must be
    // left byte for byte.
    shelltest::writeBytes(installDir + QStringLiteral("/einvoices/factur-x_Rg-1.xml"), "<x/>");

    platform::registerInstallation(files, installDir);

    EXPECT_EQ(platform::readRegistryString(files, InstallPathKey, platform::InstallPathValue),
              installDir);
    EXPECT_EQ(platform::readRegistryString(files, validatorKey, platform::ValidatorProgramName),
              QStringLiteral("/opt/v"));
    EXPECT_EQ(shelltest::readBytes(installDir + QStringLiteral("/einvoices/factur-x_Rg-1.xml")),
              QByteArray("<x/>"));
}

struct OwnProgram {
    const char *name;
    // Called with the registry files and the folder the program's link goes into.
    void (*registerProgram)(const platform::RegistryFiles &, const QString &);
    QString key;   // the full path readRegistryString takes
    QString value; // the program file's name, and the value's
    QString program;
};

// Lets the test framework print a row by its name.
void PrintTo(const OwnProgram &row, std::ostream *os)
{
    *os << row.name;
}

const OwnProgram OwnPrograms[] = {
    {"validator", platform::registerValidator, platform::machineKeyPath(platform::ValidatorKey),
     platform::ValidatorProgramName, platform::OwnValidatorProgram},
    {"attachTool", platform::registerAttachTool, platform::machineKeyPath(platform::AttachToolKey),
     platform::AttachToolValue, platform::OwnAttachProgram},
};

class OwnProgramInstallation : public Installation, public testing::WithParamInterface<OwnProgram>
{
};

TEST_P(OwnProgramInstallation, isRegisteredWhereItsCallerLooksAndAgainOnReinstall)
{
    const OwnProgram &own = GetParam();
    const QString programDir = dir.filePath(QStringLiteral("quillmark/bin"));
    const QString program = programDir + u'/' + own.program;
    shelltest::writeBytes(program, "#!/bin/sh\n");
    // Owner execute permission lets the link's isExecutable check pass.
    QFile::setPermissions(program,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    // The second round registers again over the link and values made by the first.
    for (int install = 0; install < 2; ++install) {
        SCOPED_TRACE(install);
        platform::registerInstallation(files, installDir);
        own.registerProgram(files, programDir);

        const QString folder = platform::readRegistryString(files, own.key, own.value);
        EXPECT_EQ(folder, programDir);
        const QFileInfo link(folder + u'/' + own.value);
        EXPECT_TRUE(link.isSymLink());
        EXPECT_TRUE(link.isFile() && link.isExecutable());
        // The link has to lead to the very program file, not only to some file of that name.
        EXPECT_EQ(link.canonicalFilePath(), QFileInfo(program).canonicalFilePath());
        EXPECT_EQ(platform::readRegistryString(files, InstallPathKey, platform::InstallPathValue),
                  installDir);
    }

    // Moved elsewhere as a whole, the relative link still finds its program.
    const QString moved = dir.filePath(QStringLiteral("moved"));
    ASSERT_TRUE(QDir().rename(dir.filePath(QStringLiteral("quillmark")), moved));
    EXPECT_TRUE(QFileInfo(moved + QStringLiteral("/bin/") + own.value).isFile());
}

TEST_P(OwnProgramInstallation, aFolderWhereNoLinkCanBeMadeIsReported)
{
    // A folder that does not exist gets no link, and that must throw instead of registering a
    // missing program.
    EXPECT_THROW(GetParam().registerProgram(files, dir.filePath(QStringLiteral("missing/bin"))),
                 platform::RegistryError);
}

INSTANTIATE_TEST_SUITE_P(Programs, OwnProgramInstallation, testing::ValuesIn(OwnPrograms),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Installation, anUnreadableMachineFileIsReportedAndLeftAlone)
{
    const QByteArray broken = "not a registry file\n";
    shelltest::writeBytes(files.localMachine, broken);

    // Both steps write the machine root, so both have to refuse it.
    EXPECT_THROW(platform::registerInstallation(files, installDir), platform::RegistryError);
    EXPECT_THROW(platform::registerAttachTool(files, dir.path()), platform::RegistryError);
    // The broken file is kept byte for byte, not replaced by an empty root.
    EXPECT_EQ(shelltest::readBytes(files.localMachine), broken);
}

// The numbers a cell of the workbook can hold, with the flows' answers, are
// the table of output/tests/flowsuite_test.cpp; a cell's text has lost the
// control characters XML forbids before it gets here, so the rule for each
// of them is held here.
TEST(InvoiceNumberFileName, everyCharacterBelowTheBlankIsRefusedAsAControlCharacter)
{
    const QString control = QStringLiteral("The invoice number in E21 holds a control character "
                                           "and cannot be used in a file name. Abort now!");
    // Each of the 32 characters below the blank is placed between "1" and "2", so the check has to
    // find it inside the text.
    for (char16_t c = 0; c < 0x20; ++c) {
        EXPECT_EQ(platform::invoiceNumberFileNameRefusal(u'1' + QString(QChar(c)) + u'2'), control)
            << int(c);
    }
    // The blank and 0x7f are accepted, which gives the empty text.
    for (const char16_t c : {u' ', u'\x7f'})
        EXPECT_EQ(platform::invoiceNumberFileNameRefusal(u'1' + QString(QChar(c)) + u'2'),
                  QString())
            << int(c);
}

} // namespace
