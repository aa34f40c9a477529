/*
 * Tests the watch mode, which joins a printed PDF with the invoice XML its text proves into a
 * hybrid PDF, and tests its log. The Watching fixture sets up a printed folder and an e-invoice
 * folder in a temporary directory, a fixed clock just after the print time, and a Watcher started
 * before each test. The tests write XML and PDF files with chosen times and drive the watcher with
 * tick() while moving the clock as a timer would. They then check the log, the hybrids written and
 * the state file. Parameterised suites cover pairing, restarts, first starts, entries that are no
 * printout, and entries planted at the log's name.
 */
#include "attachfixtures.h"

#include <attach/pagetext.h>
#include <attach/watcher.h>
#include <facturx/hybridcheck.h>
#include <tests/support/fixedclock.h>
#include <tests/support/testfiles.h>

#include <QDir>
#include <QTemporaryDir>

#include <functional>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{

using testsupport::readBytes;
using testsupport::writeBytes;

// Every printout is stamped with this time, and XML times are counted back from it.
const QDateTime Printed(QDate(2026, 2, 5), QTime(9, 30));

// An invoice XML as the flow writes it; the project's document has the grand
// total 487.85 and the issue date 15.01.2025.
struct XmlFile {
    QString number;
    // Seconds the XML's modification time lies before Printed; a negative value puts it after the
    // print.
    qint64 secondsBeforePrint;
    QString grandTotal = QStringLiteral("487.85");
    QString fileName = QString(); // empty: "<number>.xml"
};

// The lines of a printout that proves the project's document of that number.
QStringList invoiceLines(const QString &number, const QString &title = QStringLiteral("Invoice"))
{
    // The total is printed with a decimal comma while the XML holds 487.85, and the cases expect
    // the two to match.
    return {title, QStringLiteral("Invoice number: ") + number,
            QStringLiteral("Invoice date: 15.01.2025"), QStringLiteral("Total 487,85 EUR")};
}

class Watching : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(folders.printed));
        ASSERT_TRUE(QDir().mkpath(folders.einvoices));
        // The clock starts one second after Printed, so a printout is already in the past when it
        // is first seen.
        clock.time = Printed.addSecs(1);
        // The watcher starts before any PDF exists. With no state file yet, start() takes the
        // empty folder as handled and writes a state file, which the restart tests read back as
        // the record of a run that handled nothing.
        watcher.start();
    }

    QString writeXml(const XmlFile &xml)
    {
        // An empty fileName falls back to the invoice number; for example, "2026-0007" gives
        // "2026-0007.xml".
        const QString file =
            folders.einvoices + u'/' +
            (xml.fileName.isEmpty() ? xml.number + QStringLiteral(".xml") : xml.fileName);
        writeBytes(file,
                   attachtest::withGrandTotal(
                       attachtest::withInvoiceNumber(
                           attachtest::projectXml(QStringLiteral("zugferd_de_DE.xml")), xml.number),
                       xml.grandTotal));
        attachtest::setModified(file, Printed.addSecs(-xml.secondsBeforePrint));
        return file;
    }

    QString writePdf(const QString &name, const QByteArray &bytes)
    {
        const QString file = folders.printed + u'/' + name;
        writeBytes(file, bytes);
        // Every printout carries the same time, Printed, whatever the clock shows.
        attachtest::setModified(file, Printed);
        return file;
    }

    // Ticks as a timer would until the clock has moved on by the seconds.
    QStringList tickFor(attach::Watcher &w, double seconds)
    {
        QStringList written;
        // Ticks at 0, 0.5, and so on up to the given seconds inclusive, moving the clock 500 ms
        // after each tick. So tickFor(2) makes five ticks and moves the clock by 2.5 s; the
        // hybrids returned by all the ticks are collected together.
        for (double t = 0; t <= seconds; t += 0.5) {
            written += w.tick();
            clock.time = clock.time.addMSecs(500);
        }
        return written;
    }
    QStringList tickFor(double seconds) { return tickFor(watcher, seconds); }

    QString log() const { return QString::fromUtf8(readBytes(attachLog.fileName())); }

    QStringList hybrids() const
    {
        // Only the hybrid PDFs, sorted by name, so the expected list can be built in name order.
        return QDir(folders.einvoices).entryList({"*.pdf"}, QDir::Files, QDir::Name);
    }

    // The temporary directory is declared first so it is destroyed last, and the watcher is
    // declared after the clock and the log it holds references to.
    QTemporaryDir dir;
    attach::WatchFolders folders{dir.filePath("PDF"), dir.filePath("quillmark/einvoices")};
    QString stateFile = dir.filePath("data/attach-watch.state");
    testsupport::FixedClock clock;
    attach::AttachLog attachLog{dir.filePath("attach.log")};
    // Shares the state file with any second Watcher a test builds, so that watcher sees what this
    // one recorded.
    attach::Watcher watcher{folders, stateFile, clock, attachLog};
};

// ---- Pairing: only a printout that proves its invoice is joined ----

struct WatchCase {
    const char *name;
    QList<XmlFile> xmlFiles;
    QList<QStringList> printouts; // printed in turn, one page each
    // The hybrids in the end: invoice number, and the printout whose first
    // line it shows.
    QList<std::pair<QString, int>> hybrids;
    QStringList logged; // parts of the log
};

// Lets GoogleTest show a case by its name instead of its bytes.
void PrintTo(const WatchCase &row, std::ostream *os)
{
    *os << row.name;
}

// In aPriceListAfterInvoice5, the second printout holds 5 only as a quantity, so it proves nothing
// and the hybrid of invoice 5 is kept. In aQuantityThatIsTheNextInvoicesNumber, "Menge 3" names
// invoice 3 but its total is absent, so invoice 2 is joined. In twoProvenInvoicesJoinNone, both
// XML files share total and date and both numbers are printed, so neither is taken. In the reprint
// case, the second printout replaces the first one's hybrid.
const WatchCase WatchCases[] = {
    {"theRightXmlAmongSeveral",
     {{"2026-0006", 40}, {"2026-0007", 20}, {"2026-0008", 5}},
     {invoiceLines("2026-0007")},
     {{"2026-0007", 0}},
     {"Joined"}},
    {"noneFound", {{"2026-0006", 40}}, {invoiceLines("2026-0009")}, {}, {"no invoice XML in"}},
    {"numberPrintedAsHashes",
     {{"2026-0007", 20}},
     {invoiceLines("###")},
     {},
     {"no invoice XML in"}},
    {"anXmlWrittenAnHourBeforeIsStillJoined",
     {{"2026-0007", 3600}},
     {invoiceLines("2026-0007")},
     {{"2026-0007", 0}},
     {"Joined"}},
    {"anXmlWrittenAfterThePrint",
     {{"2026-0007", -60}},
     {invoiceLines("2026-0007")},
     {},
     {"no invoice XML in"}},
    {"aPriceListAfterInvoice5LeavesItsHybrid",
     {{"5", 20, "3829.18"}},
     {{"Rechnung", "Rechnungsnummer: 5", "Rechnungsdatum: 15.01.2025",
       "Gesamtbetrag: 3.829,18 EUR"},
      {"Preisliste", "Artikel A: 5 Stueck", "Artikel B: 12 Stueck"}},
     {{"5", 0}},
     {"the invoice number 5 is in its text but not the grand total 3829.18 and issue date "
      "15.01.2025 of",
      "5.pdf\" stays as it is)."}},
    {"aQuantityThatIsTheNextInvoicesNumber",
     {{"2", 60, "119.00"}, {"3", 30, "59.50"}},
     {{"Rechnung", "Rechnungsnummer: 2", "Rechnungsdatum: 15.01.2025", "Menge 3",
       "Gesamtbetrag: 119,00 EUR"}},
     {{"2", 0}},
     {"Joined"}},
    {"twoProvenInvoicesJoinNone",
     {{"2026-0006", 40}, {"2026-0007", 20}},
     {{"Invoice number: 2026-0007", "It replaces invoice 2026-0006", "Invoice date: 15.01.2025",
       "Total 487,85 EUR"}},
     {},
     {"its text proves invoice XML files of different invoice numbers"}},
    {"aReprintThatProvesTheInvoiceReplacesItsHybrid",
     {{"2026-0007", 20}},
     {invoiceLines("2026-0007", "Original"), invoiceLines("2026-0007", "Copy")},
     {{"2026-0007", 1}},
     {"in place of the hybrid there"}},
};

class WatchPairing : public Watching, public testing::WithParamInterface<WatchCase>
{
};

TEST_P(WatchPairing, joinsThePrintoutWithTheXmlItProvesOrLeavesItAlone)
{
    for (const XmlFile &xml : GetParam().xmlFiles)
        writeXml(xml);
    QStringList pdfs;
    QList<QByteArray> printed;
    QStringList written;
    for (const QStringList &lines : GetParam().printouts) {
        printed.append(attachtest::printedPdf({lines}));
        // Each printout is written as job-1.pdf, job-2.pdf and so on, then given two seconds of
        // ticks so it settles and is handled before the next one comes.
        pdfs.append(writePdf(QStringLiteral("job-%1.pdf").arg(pdfs.size() + 1), printed.last()));
        written += tickFor(2);
    }

    for (const QString &part : GetParam().logged)
        EXPECT_TRUE(log().contains(part)) << log().toStdString();
    // The watcher only reads printouts, so each must keep the exact bytes it was printed with.
    for (int i = 0; i < pdfs.size(); ++i)
        EXPECT_EQ(readBytes(pdfs.at(i)), printed.at(i)) << "the printed PDF stays as it is";
    QStringList expected;
    for (const auto &[number, printout] : GetParam().hybrids)
        expected.append(number + QStringLiteral(".pdf"));
    ASSERT_EQ(hybrids(), expected);
    // When no hybrid is expected, no tick returns one and the last printout is logged as left
    // alone.
    if (expected.isEmpty()) {
        EXPECT_TRUE(written.isEmpty());
        EXPECT_TRUE(log().contains(QStringLiteral("Left \"%1\" alone").arg(pdfs.last())));
    }
    for (const auto &[number, printout] : GetParam().hybrids) {
        const QString hybrid = folders.einvoices + u'/' + number + ".pdf";
        EXPECT_TRUE(written.contains(hybrid));
        // Each hybrid is checked against the XML of its number; for example, 2026-0007.pdf is
        // checked against 2026-0007.xml.
        const facturx::HybridReport report =
            facturx::checkHybrid(hybrid, folders.einvoices + u'/' + number + ".xml");
        EXPECT_TRUE(report.isSound()) << report.faults.join(u'\n').toStdString();
        EXPECT_TRUE(report.notes.isEmpty());
        EXPECT_EQ(report.invoiceNumber, number);
        const QString text = attach::pdfText(readBytes(hybrid)).value_or(QString());
        // Only the printout named in the case may start the hybrid's text; in the reprint case
        // that is the second one, titled "Copy".
        for (int i = 0; i < GetParam().printouts.size(); ++i)
            EXPECT_EQ(text.startsWith(GetParam().printouts.at(i).first()), i == printout)
                << text.toStdString();
    }
}

// The case name becomes the test's name.
INSTANTIATE_TEST_SUITE_P(Cases, WatchPairing, testing::ValuesIn(WatchCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Watching, ofSeveralXmlFilesOfTheProvenInvoiceTheNewestWinsAndTheLogSaysSo)
{
    // Two XML files share one invoice number under different names, and the newer one is written
    // 20 seconds before the print. The third has another number and a total of 99.00, so the
    // printout's mention of 2026-0006 proves nothing.
    const QString older = writeXml({"2026-0007", 60});
    const QString newer = writeXml({"2026-0007", 20, "487.85", "factur-x_Rg-2026-0007.xml"});
    writeXml({"2026-0006", 40, "99.00"});
    writePdf(QStringLiteral("Rechnung.pdf"),
             attachtest::printedPdf(
                 {{"Invoice number: 2026-0007", "This invoice replaces invoice 2026-0006",
                   "Invoice date: 15.01.2025", "Total 487,85 EUR"}}));

    // The hybrid is named after the invoice number, not after the file name of the XML that was
    // taken.
    EXPECT_EQ(tickFor(2), QStringList(folders.einvoices + "/2026-0007.pdf"));
    // The log lists the proven files newer first and names the newer one as taken.
    EXPECT_TRUE(log().contains(QStringLiteral("fits 2 invoice XML files: \"%1\" (2026-0007), "
                                              "\"%2\" (2026-0007); the newest, \"%1\", is taken.")
                                   .arg(newer, older)))
        << log().toStdString();
}

TEST_F(Watching, aPdfStillBeingWrittenIsJoinedOnlyOnceItIsComplete)
{
    writeXml({"2026-0007", 20});
    const QByteArray whole = attachtest::printedInvoice("2026-0007");
    // Only the first half of the printout is written, so it lacks its closing %%EOF.
    const QString pdf = writePdf(QStringLiteral("Rechnung.pdf"), whole.left(whole.size() / 2));

    // Unchanged for longer than the settle time, but without its end.
    EXPECT_TRUE(tickFor(5).isEmpty());
    // Growing on every look.
    for (int part = 3; part <= 4; ++part) {
        // Each step writes more and moves the modification time, so the watcher sees a change on
        // every look.
        writeBytes(pdf, whole.left(whole.size() * part / 5));
        attachtest::setModified(pdf, Printed.addSecs(part));
        EXPECT_TRUE(tickFor(0.5).isEmpty());
    }
    writeBytes(pdf, whole);
    attachtest::setModified(pdf, Printed.addSecs(5));
    // The complete file has a new time, so the first tick after it only notes the change.
    EXPECT_TRUE(watcher.tick().isEmpty()) << "just finished: not yet settled";

    EXPECT_EQ(tickFor(2), QStringList(folders.einvoices + "/2026-0007.pdf"));
    EXPECT_TRUE(facturx::checkHybrid(folders.einvoices + "/2026-0007.pdf").isSound());
    // Once handled, the same unchanged PDF is not joined again.
    EXPECT_TRUE(tickFor(2).isEmpty()) << "handled once";
}

TEST_F(Watching, aPdfThatNeverEndsIsLeftAloneAndLogged)
{
    writeXml({"2026-0007", 20});
    const QByteArray whole = attachtest::printedInvoice("2026-0007");
    const QString pdf = writePdf(QStringLiteral("Rechnung.pdf"), whole.left(whole.size() / 2));

    // The ticks run two seconds past the give-up time, which is counted from the last change.
    EXPECT_TRUE(tickFor(attach::IncompleteGiveUpSeconds + 2).isEmpty());
    EXPECT_TRUE(log().contains(
        QStringLiteral("Left \"%1\" alone: it has not been written to its end.").arg(pdf)));
}

TEST_F(Watching, aPdfThatIsNoneIsLeftAloneAndLogged)
{
    writeXml({"2026-0007", 20});
    // The file ends with %%EOF, so it passes the completeness check, but it is no PDF, so its text
    // cannot be read.
    const QString pdf = writePdf(QStringLiteral("Rechnung.pdf"), "Invoice 2026-0007\n%%EOF\n");

    EXPECT_TRUE(tickFor(2).isEmpty());
    EXPECT_TRUE(log().contains(
        QStringLiteral("Left \"%1\" alone: it is no PDF whose text can be read.").arg(pdf)));
}

// ---- Restarts: what was handled is kept, what was not is caught up ----

enum class BeforeRestart {
    PrintedWhileStopped, // the PDF came while no watch mode ran
    NoticedNotJoined,    // the run ended while the PDF was settling
    JoinedNotRecorded,   // the run ended after the join, before its record
};

struct RestartCase {
    const char *name;
    BeforeRestart before;
    // A join cut short before its record is done a second time after the restart.
    int joins; // "Joined" lines in the log in the end
};

void PrintTo(const RestartCase &row, std::ostream *os)
{
    *os << row.name;
}

// Only the case whose record was lost joins twice; in the others, the PDF is joined once, after
// the restart.
const RestartCase RestartCases[] = {
    {"aPdfPrintedWhileStopped", BeforeRestart::PrintedWhileStopped, 1},
    {"aPdfNoticedButNotJoined", BeforeRestart::NoticedNotJoined, 1},
    {"aJoinCutShortBeforeItsRecord", BeforeRestart::JoinedNotRecorded, 2},
};

class Restart : public Watching, public testing::WithParamInterface<RestartCase>
{
};

TEST_P(Restart, handlesWhatTheLastRunLeftUndone)
{
    writeXml({"2026-0007", 20});
    const QString hybrid = folders.einvoices + "/2026-0007.pdf";
    // The state file as start() wrote it in SetUp, before any PDF was handled.
    const QByteArray stateBefore = readBytes(stateFile);
    writePdf(QStringLiteral("Rechnung.pdf"), attachtest::printedInvoice("2026-0007"));
    if (GetParam().before == BeforeRestart::NoticedNotJoined) {
        // One tick notes the new PDF but leaves it unhandled because it has not settled, so
        // nothing about it reaches the state.
        EXPECT_TRUE(watcher.tick().isEmpty());
    } else if (GetParam().before == BeforeRestart::JoinedNotRecorded) {
        ASSERT_EQ(tickFor(2), QStringList(hybrid));
        // Winds the state back to before the join, as if the run ended between the join and its
        // record. The restart then joins again and replaces the hybrid.
        writeBytes(stateFile, stateBefore);
    }

    // An hour later, so the PDF has long settled when the restarted watcher first sees it.
    clock.time = clock.time.addSecs(3600);
    attach::Watcher restarted(folders, stateFile, clock, attachLog);
    restarted.start();
    // The PDF is missing from the record, so start() counts it as waiting and the first tick
    // treats it as new.
    EXPECT_EQ(tickFor(restarted, 2), QStringList(hybrid));
    EXPECT_TRUE(facturx::checkHybrid(hybrid).isSound());
    EXPECT_TRUE(log().contains(
        QStringLiteral(
            "1 PDFs in \"%1\" came or changed while the watch mode did not run, or were not "
            "finished; they are handled now.")
            .arg(folders.printed)))
        << log().toStdString();
    EXPECT_EQ(log().count(QStringLiteral("Joined")), GetParam().joins);

    // A third watcher on the same state finds the PDF recorded and does nothing.
    attach::Watcher again(folders, stateFile, clock, attachLog);
    again.start();
    EXPECT_TRUE(tickFor(again, 5).isEmpty()) << "handled once, and recorded";
}

INSTANTIATE_TEST_SUITE_P(Cases, Restart, testing::ValuesIn(RestartCases),
                         [](const auto &info) { return std::string(info.param.name); });

struct FirstStartCase {
    const char *name;
    // A non-empty value is written as the state file before the watcher starts.
    QByteArray state; // empty: no state file
    const char *logLine;
};

void PrintTo(const FirstStartCase &row, std::ostream *os)
{
    *os << row.name;
}

// Each case gives start() a record it cannot use: none at all, one cut off in the middle of its
// JSON, or one kept for another folder.
const FirstStartCase FirstStartCases[] = {
    {"noStateFile", {}, "No record of handled PDFs yet (first start): the 1 PDFs in"},
    {"aDamagedStateFile", "{\"folder\": ", "cannot be read"},
    {"aStateOfAnotherFolder", R"({"folder": "/elsewhere", "handled": []})",
     "is kept for another folder"},
};

class FirstStart : public Watching, public testing::WithParamInterface<FirstStartCase>
{
};

TEST_P(FirstStart, takesThePdfsThereAsHandledUnlessTheyChange)
{
    writeXml({"2026-0007", 20});
    // Unlike in SetUp, the PDF is already in the folder when this watcher starts.
    const QString pdf =
        writePdf(QStringLiteral("Rechnung.pdf"), attachtest::printedInvoice("2026-0007"));
    // A separate state file, so the one written in SetUp does not serve as a record.
    const QString freshState = dir.filePath("fresh/attach-watch.state");
    if (!GetParam().state.isEmpty())
        writeBytes(freshState, GetParam().state);
    attach::Watcher later(folders, freshState, clock, attachLog);
    later.start();

    EXPECT_TRUE(log().contains(QLatin1String(GetParam().logLine))) << log().toStdString();
    // The PDF present at the start is taken as handled, so ticking joins nothing.
    EXPECT_TRUE(tickFor(later, 5).isEmpty());

    // A new modification time makes it a changed PDF, which is handled like a new one.
    attachtest::setModified(pdf, Printed.addSecs(1));
    EXPECT_EQ(tickFor(later, 2), QStringList(folders.einvoices + "/2026-0007.pdf"));
}

INSTANTIATE_TEST_SUITE_P(Cases, FirstStart, testing::ValuesIn(FirstStartCases),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- Entries of the PDF folder that are no printout ----

struct HostileCase {
    const char *name;
    // Creates the entry at the given path, which matches the PDF patterns.
    std::function<void(const QString &file)> make;
    const char *reason;
};

void PrintTo(const HostileCase &row, std::ostream *os)
{
    *os << row.name;
}

// The reason of each case is the text that must follow "alone: " in the log line the entry gets.
const HostileCase HostileCases[] = {
    {"aLinkToDevZero", [](const QString &file) { ASSERT_TRUE(QFile::link("/dev/zero", file)); },
     "it is a symbolic link, not a regular file"},
    {"aLinkToAPrintout",
     [](const QString &file) {
         // The target's name ends in ".real", so only the link matches the PDF patterns.
         writeBytes(file + ".real", attachtest::printedInvoice("2026-0007"));
         ASSERT_TRUE(QFile::link(file + ".real", file));
     },
     "it is a symbolic link, not a regular file"},
    {"aFifo",
     [](const QString &file) { ASSERT_EQ(::mkfifo(QFile::encodeName(file).constData(), 0600), 0); },
     "it is a FIFO, not a regular file"},
    {"aSocket",
     [](const QString &file) {
         const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         const QByteArray path = QFile::encodeName(file);
         // Leaves at least one zeroed byte after the path, so sun_path stays terminated.
         ASSERT_LT(size_t(path.size()), sizeof address.sun_path);
         std::copy(path.begin(), path.end(), address.sun_path);
         // Binding creates the socket file at the path, and the file stays after the descriptor is
         // closed.
         ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
         ::close(fd);
     },
     "it is a socket, not a regular file"},
    {"aFolder", [](const QString &file) { ASSERT_TRUE(QDir().mkpath(file)); },
     "it is a folder, not a regular file"},
    {"aSparseFileOf8GiB",
     [](const QString &file) {
         QFile sparse(file);
         ASSERT_TRUE(sparse.open(QIODevice::WriteOnly));
         // Extends the file to 8 GiB without writing its bytes.
         ASSERT_TRUE(sparse.resize(qint64(8) << 30));
     },
     "it holds 8589934592 bytes, more than the 256 MiB read of such a file"},
};

class HostileEntry : public Watching, public testing::WithParamInterface<HostileCase>
{
};

TEST_P(HostileEntry, isLeftAloneUnreadAndLoggedOnceAndTheNextPrintoutIsJoined)
{
    // 2026-0007 is the number of the printout behind the link case, and 2026-0008 that of the
    // printout written at the end; only the second may become a hybrid.
    writeXml({"2026-0007", 20});
    writeXml({"2026-0008", 20});
    const QString entry = folders.printed + "/hostile.pdf";
    GetParam().make(entry);
    const QString line =
        QStringLiteral("Left \"%1\" alone: %2.").arg(entry, QLatin1String(GetParam().reason));

    // Within a second and a half the entry is logged: at once for the entries that are not regular
    // files, and after the settle time for the sparse file.
    EXPECT_TRUE(tickFor(1.5).isEmpty());
    EXPECT_TRUE(log().contains(line)) << log().toStdString();
    EXPECT_TRUE(tickFor(5).isEmpty());
    attach::Watcher restarted(folders, stateFile, clock, attachLog);
    restarted.start();
    // After a restart on the same state, the entry is not reported again, which shows it was
    // recorded as handled.
    EXPECT_TRUE(tickFor(restarted, 2).isEmpty());
    EXPECT_EQ(log().count(line), 1) << log().toStdString();

    writePdf(QStringLiteral("Rechnung.pdf"), attachtest::printedInvoice("2026-0008"));
    // A normal printout after the hostile entry is still joined.
    EXPECT_EQ(tickFor(restarted, 2), QStringList(folders.einvoices + "/2026-0008.pdf"));
    EXPECT_EQ(hybrids(), QStringList("2026-0008.pdf"));
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileEntry, testing::ValuesIn(HostileCases),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- The log is written only into a regular file of its name ----

struct LogCase {
    const char *name;
    // Puts something other than a regular file at the log's name; outside
    // is a file beside it that must stay as it is.
    std::function<void(const QString &log, const QString &outside)> plant;
};

void PrintTo(const LogCase &row, std::ostream *os)
{
    *os << row.name;
}

// In the dangling case, the link points at a file that does not exist, and writing through it
// would create that outside file.
const LogCase LogCases[] = {
    {"aLinkToAFile",
     [](const QString &log, const QString &outside) {
         writeBytes(outside, "kept\n");
         ASSERT_TRUE(QFile::link(outside, log));
     }},
    {"aDanglingLink",
     [](const QString &log, const QString &outside) { ASSERT_TRUE(QFile::link(outside, log)); }},
    {"aFifo",
     [](const QString &log, const QString &) {
         ASSERT_EQ(::mkfifo(QFile::encodeName(log).constData(), 0600), 0);
     }},
};

// Needs no Watcher; each case exercises AttachLog on its own.
class PlantedLog : public testing::TestWithParam<LogCase>
{
};

TEST_P(PlantedLog, isNeitherFollowedNorWaitedFor)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("attach.log");
    // The target a planted link points at, beside the log's name.
    const QString outside = dir.filePath("elsewhere");
    GetParam().plant(file, outside);
    // The outside file's bytes, or none if it does not exist, kept to compare after the write.
    const QByteArray before = QFileInfo::exists(outside) ? readBytes(outside) : QByteArray();
    struct stat planted;
    // lstat describes the planted entry itself, not what a link points to.
    ASSERT_EQ(::lstat(QFile::encodeName(file).constData(), &planted), 0);

    // A FIFO with no reader must not make the write wait, or the test would never finish.
    attach::AttachLog(file).write(Printed, QStringLiteral("Joined a and b."));

    EXPECT_EQ(QFileInfo::exists(outside) ? readBytes(outside) : QByteArray(), before);
    struct stat after;
    ASSERT_EQ(::lstat(QFile::encodeName(file).constData(), &after), 0);
    // The same file type and permissions show the link or FIFO was neither replaced nor removed.
    EXPECT_EQ(after.st_mode, planted.st_mode) << "what was planted stays as it was";
}

INSTANTIATE_TEST_SUITE_P(Cases, PlantedLog, testing::ValuesIn(LogCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(AttachLog, appendsALinePerEventMakingItsFolder)
{
    QTemporaryDir dir;
    // The log's folder does not exist yet.
    attach::AttachLog log(dir.filePath("data/attach.log"));
    log.write(Printed, QStringLiteral("One."));
    log.write(Printed.addSecs(1), QStringLiteral("Two."));
    // Each line is the time, two spaces, the message and a newline, appended in order.
    EXPECT_EQ(readBytes(log.fileName()), "2026-02-05 09:30:00  One.\n2026-02-05 09:30:01  Two.\n");
}

} // namespace
