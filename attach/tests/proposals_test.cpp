/*
 * Tests the invoice XML index and the recent-PDF listing against a temporary folder. The Index
 * fixture writes copies of the project's sample invoice XML under chosen names, invoice numbers
 * and modification times. It then reads back the invoice numbers of the index's candidates in the
 * order the index gives them. The tests show that a file is read again only when its size or time
 * changes, that files which are gone are dropped, that each refused entry is reported once, and
 * that recentPdfs keeps only regular PDF files, newest first.
 */
#include "attachfixtures.h"

#include <attach/proposals.h>
#include <tests/support/testfiles.h>

#include <QDir>
#include <QTemporaryDir>

namespace
{

using testsupport::writeBytes;

// The modification time of the newest invoice; the other one is written a minute earlier so the
// newest-first order can be checked.
const QDateTime Written(QDate(2026, 2, 5), QTime(9, 29));

class Index : public testing::Test
{
protected:
    QString writeInvoice(const QString &name, const QString &number, const QDateTime &time)
    {
        // The file name and the invoice number inside it are set apart, so a later write can put
        // another number under the same name.
        const QString file = dir.filePath(name);
        writeBytes(file, attachtest::withInvoiceNumber(
                             attachtest::projectXml(QStringLiteral("zugferd_de_DE.xml")), number));
        attachtest::setModified(file, time);
        return file;
    }

    QStringList numbers() const
    {
        QStringList result;
        for (const attach::XmlCandidate &c : index.candidates())
            result.append(c.invoiceNumber);
        return result;
    }

    QTemporaryDir dir;
    attach::XmlIndex index{dir.path()};
};

TEST_F(Index, readsEachFileOnceUntilItChangesAndForgetsWhatIsGone)
{
    // The two numbers have the same length, so rewriting this file with the other number keeps its
    // size.
    const QString file = writeInvoice("2026-0007.xml", "2026-0007", Written);
    writeInvoice("2026-0006.xml", "2026-0006", Written.addSecs(-60));
    EXPECT_TRUE(index.update().isEmpty());
    EXPECT_EQ(numbers(), QStringList({"2026-0007", "2026-0006"})) << "newest first";
    const attach::XmlCandidate read = index.candidates().first();
    EXPECT_EQ(read.grandTotal, QStringLiteral("487.85"));
    EXPECT_EQ(read.issueDate, QDate(2025, 1, 15));
    EXPECT_EQ(read.written, Written);

    // Replaced behind its back with a document of the same size and time:
    // not read again.
    writeInvoice("2026-0007.xml", "2026-0008", Written);
    index.update();
    EXPECT_EQ(numbers(), QStringList({"2026-0007", "2026-0006"}));

    // Moving the time by one second is enough for the index to read the file again and find the
    // new number.
    attachtest::setModified(file, Written.addSecs(1));
    index.update();
    EXPECT_EQ(numbers(), QStringList({"2026-0008", "2026-0006"}));

    QFile::remove(file);
    index.update();
    EXPECT_EQ(numbers(), QStringList("2026-0006"));
}

TEST_F(Index, saysOnceWhyAFileIsNoCandidate)
{
    writeInvoice("2026-0007.xml", "2026-0007", Written);
    writeBytes(dir.filePath("notes.xml"), "<notes/>");
    // The link must be refused as a symbolic link rather than followed into an endless read.
    ASSERT_TRUE(QFile::link("/dev/zero", dir.filePath("zero.xml")));
    ASSERT_TRUE(QDir().mkpath(dir.filePath("folder.xml")));

    const QStringList refused = index.update();
    // There are three refusals: the XML that holds no invoice, the link and the folder. The
    // invoice itself is accepted.
    EXPECT_EQ(refused.size(), 3) << refused.join(u'\n').toStdString();
    EXPECT_TRUE(refused.contains(QStringLiteral("\"%1\": it is a symbolic link, not a regular file")
                                     .arg(dir.filePath("zero.xml"))));
    EXPECT_TRUE(refused.contains(QStringLiteral("\"%1\": it is a folder, not a regular file")
                                     .arg(dir.filePath("folder.xml"))));
    EXPECT_EQ(numbers(), QStringList("2026-0007"));
    // A second update with nothing changed returns no refusals.
    EXPECT_TRUE(index.update().isEmpty()) << "said once";
}

TEST(RecentPdfs, areTheNewestRegularFilesOnly)
{
    QTemporaryDir dir;
    for (int i = 1; i <= 3; ++i) {
        writeBytes(dir.filePath(QStringLiteral("%1.pdf").arg(i)), "%PDF-1.4\n%%EOF\n");
        // Each PDF is a second later than the one before, so 3.pdf is the newest.
        attachtest::setModified(dir.filePath(QStringLiteral("%1.pdf").arg(i)), Written.addSecs(i));
    }
    // Neither link nor the text file may be listed, even though link.pdf points at the newest PDF.
    ASSERT_TRUE(QFile::link(dir.filePath("3.pdf"), dir.filePath("link.pdf")));
    ASSERT_TRUE(QFile::link("/dev/zero", dir.filePath("zero.pdf")));
    writeBytes(dir.filePath("notes.txt"), "x");

    // Asking for two of the three regular PDFs leaves out the oldest, 1.pdf.
    const QList<attach::PrintedPdf> pdfs = attach::recentPdfs(dir.path(), 2);
    ASSERT_EQ(pdfs.size(), 2);
    EXPECT_EQ(pdfs.at(0).file, dir.filePath("3.pdf"));
    EXPECT_EQ(pdfs.at(0).written, Written.addSecs(3));
    EXPECT_EQ(pdfs.at(1).file, dir.filePath("2.pdf"));
}

} // namespace
