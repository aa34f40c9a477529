/*
 * Tests how the PDF expected beside an exported XML invoice is located and classified. One test
 * checks that the PDF's path is the XML's path with the extension swapped. A table-driven test
 * places different things at that path and checks the verdict of HybridStateAt at a chosen moment
 * after the print. Each row uses a fresh temporary directory, writes the XML, takes the XML's
 * modification time as the print moment, asks WaitForHybrid for the wait record, and only then
 * plants the hybrid.
 */
#include <output/hybridnotice.h>

#include <tests/support/testfiles.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

using output::HybridState;

TEST(HybridInvoiceFile, isTheXmlFilesNameWithPdfBesideIt)
{
    EXPECT_EQ(output::HybridInvoiceFile(QStringLiteral("/opt/q/einvoices/2026.01-7.xml")),
              QStringLiteral("/opt/q/einvoices/2026.01-7.pdf"));
}

// What stands at the hybrid's name when the window looks.
enum class AtHybrid { Nothing, OlderThanXml, NewerThanXml, LinkToNewer, Folder };

// One table row: secondsAfterPrint is added to the XML's modification time to form the moment of
// the check, and name becomes the generated test name.
struct StateCase {
    const char *name;
    AtHybrid hybrid;
    qint64 secondsAfterPrint;
    HybridState expected;
};

// Lets gtest print a failing row by its name instead of its raw bytes.
void PrintTo(const StateCase &row, std::ostream *os)
{
    *os << row.name;
}

// Only a regular file newer than the XML is Ready, however late it is checked. Nothing, or an
// older file, turns from Pending to Missing once the wait has run out. A link or a folder still
// counts as Pending.
const StateCase StateCases[] = {
    {"noneYet", AtHybrid::Nothing, 5, HybridState::Pending},
    {"noneInAMinute", AtHybrid::Nothing, output::HybridWaitSeconds, HybridState::Missing},
    {"anEarlierPrintsHybridIsNotThisOne", AtHybrid::OlderThanXml, 5, HybridState::Pending},
    {"anEarlierPrintsHybridAfterAMinute", AtHybrid::OlderThanXml, 61, HybridState::Missing},
    {"writtenAfterTheXml", AtHybrid::NewerThanXml, 5, HybridState::Ready},
    {"writtenLateStillCounts", AtHybrid::NewerThanXml, 300, HybridState::Ready},
    {"aLinkIsNoHybrid", AtHybrid::LinkToNewer, 5, HybridState::Pending},
    {"aFolderIsNoHybrid", AtHybrid::Folder, 5, HybridState::Pending},
};

class HybridStateAt : public testing::TestWithParam<StateCase>
{
};

TEST_P(HybridStateAt, isReadyOnlyForAHybridWrittenAfterItsXml)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString xml = dir.filePath(QStringLiteral("4711.xml"));
    testsupport::writeBytes(xml, "<xml/>");
    // Taking the print moment from the file system keeps it on the same clock as the hybrid's
    // timestamps.
    const QDateTime written = QFileInfo(xml).lastModified();
    const output::HybridWait wait = output::WaitForHybrid(xml, written);

    // The modification time is set explicitly, so the ordering against the XML does not depend on
    // how fast the test runs or on timestamp resolution.
    auto writeHybrid = [](const QString &file, const QDateTime &time) {
        testsupport::writeBytes(file, "%PDF-1.7");
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(time, QFileDevice::FileModificationTime));
    };
    switch (GetParam().hybrid) {
    case AtHybrid::Nothing:
        break;
    case AtHybrid::OlderThanXml:
        writeHybrid(wait.hybridFile, written.addSecs(-3600));
        break;
    case AtHybrid::NewerThanXml:
        writeHybrid(wait.hybridFile, written.addSecs(2));
        break;
    case AtHybrid::LinkToNewer:
        // The link's target is newer than the XML, yet the link at the hybrid's name is expected
        // to be Pending.
        writeHybrid(dir.filePath(QStringLiteral("elsewhere.pdf")), written.addSecs(2));
        ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("elsewhere.pdf")), wait.hybridFile));
        break;
    case AtHybrid::Folder:
        ASSERT_TRUE(QDir().mkpath(wait.hybridFile));
        break;
    }
    // The check's moment is passed in, so no row has to wait in real time.
    EXPECT_EQ(output::HybridStateAt(wait, written.addSecs(GetParam().secondsAfterPrint)),
              GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Hybrids, HybridStateAt, testing::ValuesIn(StateCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
