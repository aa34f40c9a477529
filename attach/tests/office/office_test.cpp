/*
 * Prints spreadsheets to PDF with a real headless LibreOffice, then feeds the printouts to
 * makeHybrid, to pdfText and pairPrintout, and to the Watcher. OfficePrinted converts every sheet
 * once per suite into a shared temporary folder, using a private user profile. Each test keeps its
 * own folder for XMLs, hybrids and logs. The build supplies TEMPLATE_DIR and LIBREOFFICE_PROGRAM,
 * which locate the example workbook and the office program.
 */
#include <attach/hybrid.h>
#include <attach/pagetext.h>
#include <attach/tests/attachfixtures.h>
#include <attach/watcher.h>
#include <facturx/hybridcheck.h>
#include <tests/support/fixedclock.h>
#include <tests/support/testfiles.h>

#include <QDir>
#include <QTemporaryDir>
#include <QUrl>

namespace
{

using attachtest::runTool;
using testsupport::readBytes;
using testsupport::writeBytes;

// A sheet with the invoice number 20260007 as a number in a column of the
// given width (too narrow, the office prints "###" in its place), and the
// issue date and grand total of the project's zugferd_de_DE.xml in the wide
// column.
QByteArray numberSheet(const char *columnWidth)
{
    // A flat OpenDocument spreadsheet with the column width spliced into the "number" style. The
    // number cell is typed float, so the office prints it as a number and can replace it with
    // hashes when it does not fit.
    return QByteArray(R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
  xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
  xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
  xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" office:version="1.2"
  office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
 <office:automatic-styles>
  <style:style style:name="label" style:family="table-column">
   <style:table-column-properties style:column-width="5cm"/></style:style>
  <style:style style:name="number" style:family="table-column">
   <style:table-column-properties style:column-width=")") +
           columnWidth + R"("/></style:style>
 </office:automatic-styles>
 <office:body><office:spreadsheet><table:table table:name="Invoice">
  <table:table-column table:style-name="label"/><table:table-column table:style-name="number"/>
  <table:table-row>
   <table:table-cell office:value-type="string"><text:p>Rechnungsnummer:</text:p></table:table-cell>
   <table:table-cell office:value-type="float" office:value="20260007"><text:p>20260007</text:p>
   </table:table-cell>
  </table:table-row>
  <table:table-row>
   <table:table-cell office:value-type="string"><text:p>Datum: 15.01.2025</text:p></table:table-cell>
  </table:table-row>
  <table:table-row>
   <table:table-cell office:value-type="string"><text:p>Summe: 487,85 EUR</text:p></table:table-cell>
  </table:table-row>
 </table:table></office:spreadsheet></office:body></office:document>
)";
}

// A sheet of the invoice 2025-01-4711 that prints on 20 pages: its number,
// the issue date and grand total of the project's calc/zugferd_de_DE.xml
// on the first, and positions priced in euros below.
QByteArray longInvoiceSheet()
{
    // Three heading rows come first. They are followed by 1040 position rows, one line each, which
    // spill over the 20 pages the test below counts.
    QByteArray rows;
    for (const char *line :
         {"Rechnung 2025-01-4711", "Rechnungsdatum: 15.01.2025", "Gesamtbetrag: 3.829,18 \u20AC"})
        rows += QByteArray("<table:table-row><table:table-cell office:value-type=\"string\">"
                           "<text:p>") +
                line + "</text:p></table:table-cell></table:table-row>\n";
    for (int position = 1; position <= 1040; ++position)
        rows += "<table:table-row><table:table-cell office:value-type=\"string\"><text:p>"
                "Position " +
                QByteArray::number(position) +
                ": Fr\u00E4steil 1 St\u00FCck 3,99 "
                "\u20AC</text:p></table:table-cell></table:table-row>\n";
    // The first raw string converts to QByteArray when the rows are appended, so the whole sheet
    // is one QByteArray.
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
  xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
  xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" office:version="1.2"
  office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
 <office:body><office:spreadsheet><table:table table:name="Invoice">
)" + rows + R"( </table:table></office:spreadsheet></office:body></office:document>
)";
}

// The PDFs the office prints, made once with a private profile: the example
// invoice workbook under a German locale and under an English one (in
// "en_US/"), the number sheet with a narrow and a wide column, and the
// invoice of 20 pages.
class OfficePrinted : public testing::Test
{
protected:
    // Runs once before the suite's tests. The German locale prints the template and the three
    // sheets into the folder's top level; the English one prints the template alone into "en_US".
    static void SetUpTestSuite()
    {
        office = new QTemporaryDir;
        writeBytes(office->filePath("narrow.fods"), numberSheet("0.6cm"));
        writeBytes(office->filePath("wide.fods"), numberSheet("5cm"));
        writeBytes(office->filePath("long.fods"), longInvoiceSheet());
        convert({QStringLiteral(TEMPLATE_DIR "/Beispielrechnung.xlsx"),
                 office->filePath("narrow.fods"), office->filePath("wide.fods"),
                 office->filePath("long.fods")},
                office->path(), "de_DE.UTF-8");
        convert({QStringLiteral(TEMPLATE_DIR "/Beispielrechnung.xlsx")}, office->filePath("en_US"),
                "en_US.UTF-8");
    }

    // LC_ALL and LANG make the office format numbers and dates in the given locale. The profile is
    // given as a file URL inside the shared folder, so conversions neither touch the user's own
    // profile nor depend on it.
    static void convert(const QStringList &files, const QString &outDir, const char *locale)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LC_ALL"), QLatin1String(locale));
        environment.insert(QStringLiteral("LANG"), QLatin1String(locale));
        const auto converted =
            runTool(QStringLiteral(LIBREOFFICE_PROGRAM),
                    QStringList{QStringLiteral("--headless"),
                                QStringLiteral("-env:UserInstallation=") +
                                    QUrl::fromLocalFile(office->filePath("profile")).toString(),
                                QStringLiteral("--convert-to"), QStringLiteral("pdf"),
                                QStringLiteral("--outdir"), outDir} +
                        files,
                    environment);
        // ASSERT_EQ in this helper returns only from convert; SetUpTestSuite goes on, and later
        // tests fail when they miss the PDFs.
        ASSERT_EQ(converted.exitCode, 0) << converted.errors.toStdString();
    }
    // Deleting the folder removes every PDF and the profile made in setup.
    static void TearDownTestSuite() { delete office; }

    // The path of a PDF printed in setup, such as "en_US/Beispielrechnung.pdf".
    static QString printed(const char *name) { return office->filePath(QLatin1String(name)); }

    // Shared by all tests of the suite, and set only in SetUpTestSuite.
    static inline QTemporaryDir *office = nullptr;
    QTemporaryDir dir;
};

struct PrintedCase {
    const char *pdf;
    int pages;
};

// The office's printout needs no conversion: the hybrid keeps its pages, so a
// reader sees what was printed, "€" and all.
TEST_F(OfficePrinted, anInvoiceBecomesASoundHybridOfItsXmlThatLooksAsPrinted)
{
    // One XML serves both printouts, since the long sheet shows the same number, date and grand
    // total.
    const QByteArray xml = attachtest::projectXml(QStringLiteral("calc/zugferd_de_DE.xml"));
    const QString xmlFile = dir.filePath("2025-01-4711.xml");
    writeBytes(xmlFile, xml);
    // Both rows write to the same path, so the second join replaces the first hybrid.
    const QString hybrid = dir.filePath("2025-01-4711.pdf");

    for (const PrintedCase &row :
         {PrintedCase{"Beispielrechnung.pdf", 2}, PrintedCase{"long.pdf", 20}}) {
        SCOPED_TRACE(row.pdf);
        const attach::HybridMade made =
            attach::makeHybrid(printed(row.pdf), xmlFile, hybrid, QDateTime::currentDateTime());
        EXPECT_TRUE(made.convertedFor.isEmpty()) << made.convertedFor.join(u'\n').toStdString();

        const facturx::HybridReport report = facturx::checkHybrid(hybrid, xmlFile);
        EXPECT_TRUE(report.isSound()) << report.faults.join(u'\n').toStdString();
        EXPECT_TRUE(report.notes.isEmpty());
        EXPECT_EQ(report.invoiceNumber, QStringLiteral("2025-01-4711"));
        const auto shown = runTool(QStringLiteral("qpdf"),
                                   {QStringLiteral("--show-attachment=factur-x.xml"), hybrid});
        EXPECT_EQ(shown.output, xml);

        // Confirms the printout itself: its page count, the euro sign in its text and a creation
        // date in its info. The hybrid's likeness to it is then meaningful.
        const attachtest::Appearance appearance = attachtest::appearanceOf(printed(row.pdf));
        EXPECT_EQ(appearance.pages.size(), row.pages);
        EXPECT_TRUE(appearance.text.contains("\u20AC"));
        EXPECT_TRUE(appearance.info.contains("CreationDate:")) << appearance.info.toStdString();
        attachtest::expectAppearsAsPrinted(hybrid, printed(row.pdf));
    }
}

struct LocaleCase {
    const char *pdf;
    const char *grandTotal; // as printed
};

TEST_F(OfficePrinted, theExampleInvoiceProvesItsXmlUnderAGermanAndAnEnglishLocale)
{
    writeBytes(dir.filePath("2025-01-4711.xml"),
               attachtest::projectXml(QStringLiteral("calc/zugferd_de_DE.xml")));
    // Indexes the XMLs in the test folder. The one XML must be read without complaint and become
    // the only candidate.
    attach::XmlIndex index(dir.path());
    ASSERT_TRUE(index.update().isEmpty());
    ASSERT_EQ(index.candidates().size(), 1);

    // The same grand total, grouped German-style and English-style; the date is printed alike
    // under both locales.
    for (const LocaleCase &row : {LocaleCase{"Beispielrechnung.pdf", "3.829,18"},
                                  LocaleCase{"en_US/Beispielrechnung.pdf", "3,829.18"}}) {
        // An empty optional means no text could be read, and the row cannot go on.
        const std::optional<QString> text = attach::pdfText(readBytes(printed(row.pdf)));
        ASSERT_TRUE(text) << row.pdf;
        EXPECT_TRUE(text->contains(QLatin1String(row.grandTotal))) << text->toStdString();
        EXPECT_TRUE(text->contains(QLatin1String("15.01.2025"))) << text->toStdString();
        const attach::Pairing pairing =
            attach::pairPrintout(*text, QDateTime::currentDateTime(), index.candidates());
        // Under either locale the printout must prove the single candidate.
        EXPECT_EQ(pairing.chosen(), index.candidates().first()) << row.pdf;
    }
}

TEST_F(OfficePrinted, aNumberPrintedAsHashesIsLeftAloneAndLogged)
{
    // The printed folder is watched for printouts, and hybrids go to the e-invoice folder.
    const attach::WatchFolders folders{dir.filePath("PDF"), dir.filePath("einvoices")};
    QDir().mkpath(folders.printed);
    // An XML whose number is the sheet's 20260007, so only the printed number decides the outcome.
    writeBytes(folders.einvoices + "/20260007.xml",
               attachtest::withInvoiceNumber(
                   attachtest::projectXml(QStringLiteral("zugferd_de_DE.xml")), "20260007"));
    // A clock the test sets, so the watcher sees time pass only as the lambda advances it.
    testsupport::FixedClock clock;
    clock.time = QDateTime::currentDateTime();
    attach::AttachLog log(dir.filePath("attach.log"));
    attach::Watcher watcher(folders, dir.filePath("attach-watch.state"), clock, log);
    watcher.start();
    // Replaces Invoice.pdf with the given printout and ticks. It then moves the clock two seconds
    // on and ticks again, returning the paths written by both ticks.
    const auto print = [&](const char *sheet) {
        QFile::remove(folders.printed + "/Invoice.pdf");
        QFile::copy(printed(sheet), folders.printed + "/Invoice.pdf");
        QStringList written = watcher.tick();
        clock.time = clock.time.addSecs(2);
        return written + watcher.tick();
    };

    // The narrow column prints hashes instead of the number, so no XML is proven, nothing is
    // written and the log says why.
    EXPECT_TRUE(print("narrow.pdf").isEmpty());
    const QString logged = QString::fromUtf8(readBytes(log.fileName()));
    EXPECT_TRUE(logged.contains(
        QStringLiteral("Left \"%1/Invoice.pdf\" alone: no invoice XML").arg(folders.printed)))
        << logged.toStdString();
    EXPECT_TRUE(QDir(folders.einvoices).entryList({"*.pdf"}).isEmpty());

    // The wide column prints the number, and the hybrid is named after it.
    EXPECT_EQ(print("wide.pdf"), QStringList(folders.einvoices + "/20260007.pdf"));
}

} // namespace
