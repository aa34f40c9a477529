#include "attachfixtures.h"

#include <fixedclock.h>
#include <hybridcheck.h>
#include <testfiles.h>
#include <watcher.h>

#include <QDir>
#include <QTemporaryDir>

namespace
{

using testsupport::readBytes;
using testsupport::writeBytes;

const QDateTime Printed(QDate(2026, 2, 5), QTime(9, 30));

class Watching : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(folders.printed));
        ASSERT_TRUE(QDir().mkpath(folders.einvoices));
        clock.time = Printed.addSecs(1);
        watcher.start();
    }

    // An invoice XML of the flow, written that many seconds before the print.
    QString writeXml(const QString &number, qint64 secondsBeforePrint)
    {
        const QString file = folders.einvoices + u'/' + number + QStringLiteral(".xml");
        writeBytes(file, attachtest::withInvoiceNumber(
                             attachtest::projectXml(QStringLiteral("zugferd_de_DE.xml")), number));
        attachtest::setModified(file, Printed.addSecs(-secondsBeforePrint));
        return file;
    }

    QString writePdf(const QString &name, const QByteArray &bytes)
    {
        const QString file = folders.printed + u'/' + name;
        writeBytes(file, bytes);
        attachtest::setModified(file, Printed);
        return file;
    }

    // Ticks as a timer would until the clock has moved on by the seconds.
    QStringList tickFor(double seconds)
    {
        QStringList written;
        for (double t = 0; t <= seconds; t += 0.5) {
            written += watcher.tick();
            clock.time = clock.time.addMSecs(500);
        }
        return written;
    }

    QString log() const { return QString::fromUtf8(readBytes(attachLog.fileName())); }

    QTemporaryDir dir;
    attach::WatchFolders folders{dir.filePath("PDF"), dir.filePath("quillmark/einvoices")};
    testsupport::FixedClock clock;
    attach::AttachLog attachLog{dir.filePath("attach.log")};
    attach::Watcher watcher{folders, clock, attachLog};
};

struct WatchCase {
    const char *name;
    QList<std::pair<QString, qint64>> xmlFiles; // invoice number, seconds before the print
    QString printedNumber;
    QString hybridNumber; // empty: left alone
    const char *logLine;
};

void PrintTo(const WatchCase &row, std::ostream *os)
{
    *os << row.name;
}

const WatchCase WatchCases[] = {
    {"theRightXmlAmongSeveral",
     {{"2026-0006", 40}, {"2026-0007", 20}, {"2026-0008", 5}},
     "2026-0007",
     "2026-0007",
     "Joined"},
    {"noneFound", {{"2026-0006", 40}}, "2026-0009", "", "no invoice XML in"},
    {"numberPrintedAsHashes", {{"2026-0007", 20}}, "###", "", "no invoice XML in"},
    {"anOldXmlOnly", {{"2026-0007", 3600}}, "2026-0007", "", "no invoice XML in"},
};

class WatchPairing : public Watching, public testing::WithParamInterface<WatchCase>
{
};

TEST_P(WatchPairing, joinsThePrintedPdfWithItsXmlOrLeavesItAlone)
{
    for (const auto &[number, before] : GetParam().xmlFiles)
        writeXml(number, before);
    const QByteArray printed = attachtest::printedInvoice(GetParam().printedNumber);
    const QString pdf = writePdf(QStringLiteral("Rechnung.pdf"), printed);

    const QStringList written = tickFor(2);

    EXPECT_TRUE(log().contains(QLatin1String(GetParam().logLine))) << log().toStdString();
    EXPECT_EQ(readBytes(pdf), printed) << "the printed PDF stays as it is";
    if (GetParam().hybridNumber.isEmpty()) {
        EXPECT_TRUE(written.isEmpty());
        EXPECT_TRUE(QDir(folders.einvoices).entryList({"*.pdf"}).isEmpty());
        EXPECT_TRUE(log().contains(pdf));
        return;
    }
    const QString hybrid = folders.einvoices + u'/' + GetParam().hybridNumber + ".pdf";
    EXPECT_EQ(written, QStringList(hybrid));
    const attach::HybridReport report =
        attach::checkHybrid(hybrid, folders.einvoices + u'/' + GetParam().hybridNumber + ".xml");
    EXPECT_TRUE(report.isSound()) << report.faults.join(u'\n').toStdString();
    EXPECT_TRUE(report.notes.isEmpty());
    EXPECT_EQ(report.invoiceNumber, GetParam().hybridNumber);
}

INSTANTIATE_TEST_SUITE_P(Cases, WatchPairing, testing::ValuesIn(WatchCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Watching, ofTwoCandidatesTheNewestWinsAndTheLogSaysSo)
{
    const QString older = writeXml("2026-0006", 60);
    const QString newer = writeXml("2026-0007", 20);
    writePdf(QStringLiteral("Rechnung.pdf"),
             attachtest::printedPdf(
                 {{"Invoice number: 2026-0007", "This invoice replaces invoice 2026-0006"}}));

    EXPECT_EQ(tickFor(2), QStringList(folders.einvoices + "/2026-0007.pdf"));
    EXPECT_TRUE(log().contains(QStringLiteral("fits 2 invoice XML files: \"%1\" (2026-0007), "
                                              "\"%2\" (2026-0006); the newest, \"%1\", is taken.")
                                   .arg(newer, older)))
        << log().toStdString();
}

TEST_F(Watching, aPdfStillBeingWrittenIsJoinedOnlyOnceItIsComplete)
{
    writeXml("2026-0007", 20);
    const QByteArray whole = attachtest::printedInvoice("2026-0007");
    const QString pdf = writePdf(QStringLiteral("Rechnung.pdf"), whole.left(whole.size() / 2));

    // Unchanged for longer than the settle time, but without its end.
    EXPECT_TRUE(tickFor(5).isEmpty());
    // Growing on every look.
    for (int part = 3; part <= 4; ++part) {
        writeBytes(pdf, whole.left(whole.size() * part / 5));
        attachtest::setModified(pdf, Printed.addSecs(part));
        EXPECT_TRUE(tickFor(0.5).isEmpty());
    }
    writeBytes(pdf, whole);
    attachtest::setModified(pdf, Printed.addSecs(5));
    EXPECT_TRUE(watcher.tick().isEmpty()) << "just finished: not yet settled";

    EXPECT_EQ(tickFor(2), QStringList(folders.einvoices + "/2026-0007.pdf"));
    EXPECT_TRUE(attach::checkHybrid(folders.einvoices + "/2026-0007.pdf").isSound());
    EXPECT_TRUE(tickFor(2).isEmpty()) << "handled once";
}

TEST_F(Watching, aPdfThatNeverEndsIsLeftAloneAndLogged)
{
    writeXml("2026-0007", 20);
    const QByteArray whole = attachtest::printedInvoice("2026-0007");
    const QString pdf = writePdf(QStringLiteral("Rechnung.pdf"), whole.left(whole.size() / 2));

    EXPECT_TRUE(tickFor(attach::IncompleteGiveUpSeconds + 2).isEmpty());
    EXPECT_TRUE(log().contains(
        QStringLiteral("Left \"%1\" alone: it has not been written to its end.").arg(pdf)));
}

TEST_F(Watching, pdfsThatWereThereBeforeAreLeftAloneUnlessTheyChange)
{
    writeXml("2026-0007", 20);
    const QString pdf =
        writePdf(QStringLiteral("Rechnung.pdf"), attachtest::printedInvoice("2026-0007"));
    attach::Watcher later(folders, clock, attachLog);
    later.start();

    clock.time = clock.time.addSecs(5);
    EXPECT_TRUE(later.tick().isEmpty());
    clock.time = clock.time.addSecs(5);
    EXPECT_TRUE(later.tick().isEmpty());

    attachtest::setModified(pdf, Printed.addSecs(1));
    EXPECT_TRUE(later.tick().isEmpty());
    clock.time = clock.time.addSecs(2);
    EXPECT_EQ(later.tick(), QStringList(folders.einvoices + "/2026-0007.pdf"));
}

TEST_F(Watching, aPdfThatIsNoneIsLeftAloneAndLogged)
{
    writeXml("2026-0007", 20);
    const QString pdf = writePdf(QStringLiteral("Rechnung.pdf"), "Invoice 2026-0007\n%%EOF\n");

    EXPECT_TRUE(tickFor(2).isEmpty());
    EXPECT_TRUE(log().contains(
        QStringLiteral("Left \"%1\" alone: it is no PDF whose text can be read.").arg(pdf)));
}

} // namespace
