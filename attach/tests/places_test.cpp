#include <places.h>
#include <testfiles.h>

#include <QDir>
#include <QTemporaryDir>

namespace
{

struct ConfigCase {
    const char *name;
    QByteArray config; // empty: no file
    QString folder;    // "~" stands for the home folder
};

void PrintTo(const ConfigCase &row, std::ostream *os)
{
    *os << row.name;
}

const ConfigCase ConfigCases[] = {
    {"noConfiguration", {}, "~/PDF"},
    {"debiansSetting", "# Out\n#Out /tmp/x\nOut ${HOME}/PDF\n", "~/PDF"},
    {"anotherFolder", "Label 1\nOut   /srv/pdf/${USER}  \n",
     "/srv/pdf/" + qEnvironmentVariable("USER")},
    {"onlyCommentedOut", "#Out /srv/pdf\nOutExtension pdf\n", "~/PDF"},
};

class PrintedPdfFolder : public testing::TestWithParam<ConfigCase>
{
};

TEST_P(PrintedPdfFolder, isWhereCupsPdfWritesForTheUser)
{
    QTemporaryDir dir;
    const QString config = dir.filePath("cups-pdf.conf");
    if (!GetParam().config.isEmpty())
        testsupport::writeBytes(config, GetParam().config);
    QString expected = GetParam().folder;
    expected.replace(u'~', QDir::homePath());
    EXPECT_EQ(attach::printedPdfFolder(config), expected);
}

INSTANTIATE_TEST_SUITE_P(Configurations, PrintedPdfFolder, testing::ValuesIn(ConfigCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
