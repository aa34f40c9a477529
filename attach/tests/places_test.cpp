/*
 * Checks where attach::printedPdfFolder says the PDF printer writes, given a config file in
 * cups-pdf's format. Each row writes its text to a temporary cups-pdf.conf, or writes nothing, and
 * may point $HOME and $USER at another user. The result is then compared with the row's folder,
 * filled in with the home and name that attach::currentPrintingUser reports. Without an Out line
 * the folder is the spool default, and the last Out line that is neither a comment nor empty wins.
 */
#include <attach/places.h>
#include <tests/support/testfiles.h>

#include <QDir>
#include <QTemporaryDir>

namespace
{

struct ConfigCase {
    const char *name;
    const char *config;                // nullptr: no file
    QString folder;                    // "<home>" and "<user>" stand for the password database's
    bool otherHomeEnvironment = false; // $HOME and $USER set to another user's
};

void PrintTo(const ConfigCase &row, std::ostream *os)
{
    *os << row.name;
}

// In lastOutLineWins the second, tab-separated Out line gives ${HOME}/second, so the expected
// folder is the user's home plus "/second".
const ConfigCase ConfigCases[] = {
    {"noConfiguration", nullptr, "/var/spool/cups-pdf/<user>"},
    {"noOutLine", "Label 1\nOutExtension pdf\n", "/var/spool/cups-pdf/<user>"},
    {"debiansSetting", "### Key: Out\n#Out /tmp/x\nOut ${HOME}/PDF\n", "<home>/PDF"},
    {"userInAnotherFolder", "Label 1\nOut   /srv/pdf/${USER}  \n", "/srv/pdf/<user>"},
    {"commentedOutOnly", "#Out /srv/pdf\n  # Out /srv/other\nOutExtension pdf\n",
     "/var/spool/cups-pdf/<user>"},
    {"lastOutLineWins", "Out /srv/first\n\tOut\t${HOME}/second\nLabel 0\n", "<home>/second"},
    {"commentAfterTheLastOut", "Out /srv/kept\n#Out /srv/not\n", "/srv/kept"},
    {"emptyOutLineIsNoSetting", "Out /srv/kept\nOut\n", "/srv/kept"},
    {"homeFromThePasswordDatabase", "Out ${HOME}/PDF/${USER}\n", "<home>/PDF/<user>", true},
};

class PrintedPdfFolder : public testing::TestWithParam<ConfigCase>
{
protected:
    // The test body changes this process's environment, and restoring it keeps later tests in the
    // same process unaffected.
    void TearDown() override
    {
        qputenv("HOME", m_home);
        qputenv("USER", m_user);
    }

    QByteArray m_home = qgetenv("HOME");
    QByteArray m_user = qgetenv("USER");
};

TEST_P(PrintedPdfFolder, isWhereCupsPdfWritesForTheUser)
{
    const attach::PrintingUser user = attach::currentPrintingUser();
    ASSERT_FALSE(user.name.isEmpty());
    ASSERT_FALSE(user.home.isEmpty());
    QTemporaryDir dir;
    const QString config = dir.filePath("cups-pdf.conf");
    if (GetParam().config)
        testsupport::writeBytes(config, GetParam().config);
    // With $HOME and $USER pointing elsewhere, an expected folder built from the password database
    // shows that the environment is not used.
    if (GetParam().otherHomeEnvironment) {
        qputenv("HOME", dir.filePath("elsewhere").toLocal8Bit());
        qputenv("USER", "somebody-else");
    }
    QString expected = GetParam().folder;
    expected.replace(QStringLiteral("<home>"), user.home);
    expected.replace(QStringLiteral("<user>"), user.name);
    EXPECT_EQ(attach::printedPdfFolder(config), expected);
}

INSTANTIATE_TEST_SUITE_P(Configurations, PrintedPdfFolder, testing::ValuesIn(ConfigCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
