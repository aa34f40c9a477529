/*
 * Drives AttachWindow against real files in a temporary directory. The fixture writes two printed
 * invoices with their XML, plus an XML that is no invoice. The tests check what the lists offer
 * and in which order pairs are proposed, that a proposed pair joins into a sound hybrid, that a
 * mismatched pair chosen by hand is refused, and that refresh picks up files written later. File
 * times are set explicitly, so the newest print comes first.
 */
#include <attach/gui/attachwindow.h>
#include <attach/tests/attachfixtures.h>
#include <facturx/hybridcheck.h>
#include <tests/support/fixedclock.h>
#include <tests/support/testfiles.h>

#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace
{

class Window : public testing::Test
{
protected:
    void SetUp() override
    {
        // Two invoices printed a minute apart, each a few seconds after
        // its XML was written, and an XML that is no invoice.
        const QDateTime first = QDateTime::currentDateTime().addSecs(-120);
        writeInvoice(QStringLiteral("2026-0006"), first);
        writeInvoice(QStringLiteral("2026-0007"), first.addSecs(60));
        // An XML file the window must not offer, since it holds no invoice.
        testsupport::writeBytes(folders.einvoices + "/notes.xml", "<notes/>");
    }

    void writeInvoice(const QString &number, const QDateTime &printed)
    {
        const QString xml = folders.einvoices + u'/' + number + ".xml";
        testsupport::writeBytes(xml, attachtest::withInvoiceNumber(
                                         attachtest::projectXml("zugferd_de_DE.xml"), number));
        // Each XML is dated three seconds before its PDF.
        attachtest::setModified(xml, printed.addSecs(-3));
        const QString pdf = folders.printed + "/Rechnung " + number + ".pdf";
        testsupport::writeBytes(pdf, attachtest::printedInvoice(number, 1));
        attachtest::setModified(pdf, printed);
    }

    QTemporaryDir dir;
    // Both folders lie inside the temporary directory and are removed with it.
    attach::WatchFolders folders{dir.filePath("PDF"), dir.filePath("einvoices")};
    // The window passes this clock's time to makeHybrid when joining.
    testsupport::FixedClock clock;
};

TEST_F(Window, proposesEachPrintedPdfWithItsXmlAndJoinsTheChosenPair)
{
    attach::AttachWindow window(folders, clock);
    window.show();

    ASSERT_EQ(window.pdfList->count(), 2);
    EXPECT_EQ(window.xmlList->count(), 2) << "the XML that is no invoice is not offered";
    ASSERT_EQ(window.proposalList->count(), 2);
    // The newer print, 2026-0007, is proposed first.
    EXPECT_EQ(window.proposalList->item(0)->text(),
              QStringLiteral("Rechnung 2026-0007.pdf + 2026-0007.xml \u2192 2026-0007.pdf"));
    EXPECT_EQ(window.proposalList->item(1)->text(),
              QStringLiteral("Rechnung 2026-0006.pdf + 2026-0006.xml \u2192 2026-0006.pdf"));

    // Choosing the second proposal must select both of its files in the lists.
    window.proposalList->setCurrentRow(1);
    EXPECT_TRUE(window.pdfList->currentItem()->text().startsWith("Rechnung 2026-0006.pdf"));
    EXPECT_TRUE(window.xmlList->currentItem()->text().startsWith("2026-0006.xml"));
    QTest::mouseClick(window.joinButton, Qt::LeftButton);

    const QString hybrid = folders.einvoices + "/2026-0006.pdf";
    EXPECT_EQ(window.statusLabel->text(), QStringLiteral("Written: ") + hybrid);
    // The written file must pass the hybrid check on its own, and the other invoice must not have
    // been joined.
    EXPECT_TRUE(facturx::checkHybrid(hybrid).isSound());
    EXPECT_FALSE(QFileInfo::exists(folders.einvoices + "/2026-0007.pdf"));
}

TEST_F(Window, aPairChosenByHandThatDoesNotFitIsRefused)
{
    attach::AttachWindow window(folders, clock);
    window.show();

    // Row 0 selects the PDF and XML of 2026-0007; moving only the XML row afterwards makes a
    // mismatched pair.
    window.proposalList->setCurrentRow(0); // the PDF of 2026-0007 ...
    window.xmlList->setCurrentRow(1);      // ... and the XML of 2026-0006
    ASSERT_TRUE(window.xmlList->currentItem()->text().startsWith("2026-0006.xml"));
    QTest::mouseClick(window.joinButton, Qt::LeftButton);

    EXPECT_TRUE(window.statusLabel->text().startsWith("Not joined: "));
    // makeHybrid refuses because the PDF's text lacks the XML's invoice number, and no PDF appears
    // in einvoices.
    EXPECT_TRUE(window.statusLabel->text().contains("does not hold the invoice number 2026-0006"));
    EXPECT_TRUE(QDir(folders.einvoices).entryList({"*.pdf"}).isEmpty());
}

TEST_F(Window, refreshShowsWhatCameSince)
{
    attach::AttachWindow window(folders, clock);
    // Written after the window opened, so only refresh can show it; its current time makes it the
    // newest, proposed first.
    writeInvoice(QStringLiteral("2026-0008"), QDateTime::currentDateTime());

    QTest::mouseClick(window.refreshButton, Qt::LeftButton);

    EXPECT_EQ(window.pdfList->count(), 3);
    ASSERT_EQ(window.proposalList->count(), 3);
    EXPECT_TRUE(window.proposalList->item(0)->text().endsWith("2026-0008.pdf"));
}

} // namespace
