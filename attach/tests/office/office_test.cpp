#include <attachfixtures.h>
#include <fixedclock.h>
#include <hybrid.h>
#include <hybridcheck.h>
#include <testfiles.h>
#include <watcher.h>

#include <QDir>
#include <QTemporaryDir>
#include <QUrl>

namespace
{

using attachtest::runTool;
using testsupport::readBytes;
using testsupport::writeBytes;

// A sheet with the invoice number 20260007 as a number in a column of the
// given width: too narrow, the office prints "###" in its place.
QByteArray numberSheet(const char *columnWidth)
{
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
 </table:table></office:spreadsheet></office:body></office:document>
)";
}

// The PDFs the office prints, made once with a private profile: the example
// invoice workbook, and the number sheet with a narrow and a wide column.
class OfficePrinted : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        office = new QTemporaryDir;
        writeBytes(office->filePath("narrow.fods"), numberSheet("0.6cm"));
        writeBytes(office->filePath("wide.fods"), numberSheet("5cm"));
        const auto converted = runTool(
            QStringLiteral(LIBREOFFICE_PROGRAM),
            {QStringLiteral("--headless"),
             QStringLiteral("-env:UserInstallation=") +
                 QUrl::fromLocalFile(office->filePath("profile")).toString(),
             QStringLiteral("--convert-to"), QStringLiteral("pdf"), QStringLiteral("--outdir"),
             office->path(), QStringLiteral(TEMPLATE_DIR "/Beispielrechnung.xlsx"),
             office->filePath("narrow.fods"), office->filePath("wide.fods")});
        ASSERT_EQ(converted.exitCode, 0) << converted.errors.toStdString();
    }
    static void TearDownTestSuite() { delete office; }

    static QString printed(const char *name) { return office->filePath(QLatin1String(name)); }

    static inline QTemporaryDir *office = nullptr;
    QTemporaryDir dir;
};

TEST_F(OfficePrinted, theExampleInvoiceBecomesASoundHybridOfItsXml)
{
    const QByteArray xml = attachtest::projectXml(QStringLiteral("calc/zugferd_de_DE.xml"));
    const QString xmlFile = dir.filePath("2025-01-4711.xml");
    writeBytes(xmlFile, xml);
    const QString hybrid = dir.filePath("2025-01-4711.pdf");

    attach::makeHybrid(printed("Beispielrechnung.pdf"), xmlFile, hybrid,
                       QDateTime::currentDateTime());

    const attach::HybridReport report = attach::checkHybrid(hybrid);
    EXPECT_TRUE(report.isSound()) << report.faults.join(u'\n').toStdString();
    EXPECT_TRUE(report.notes.isEmpty());
    EXPECT_EQ(report.invoiceNumber, QStringLiteral("2025-01-4711"));
    const auto shown =
        runTool(QStringLiteral("qpdf"), {QStringLiteral("--show-attachment=factur-x.xml"), hybrid});
    EXPECT_EQ(shown.output, xml);
}

TEST_F(OfficePrinted, aNumberPrintedAsHashesIsLeftAloneAndLogged)
{
    const attach::WatchFolders folders{dir.filePath("PDF"), dir.filePath("einvoices")};
    QDir().mkpath(folders.printed);
    writeBytes(folders.einvoices + "/20260007.xml",
               attachtest::withInvoiceNumber(
                   attachtest::projectXml(QStringLiteral("zugferd_de_DE.xml")), "20260007"));
    testsupport::FixedClock clock;
    clock.time = QDateTime::currentDateTime();
    attach::AttachLog log(dir.filePath("attach.log"));
    attach::Watcher watcher(folders, clock, log);
    watcher.start();
    const auto print = [&](const char *sheet) {
        QFile::remove(folders.printed + "/Invoice.pdf");
        QFile::copy(printed(sheet), folders.printed + "/Invoice.pdf");
        QStringList written = watcher.tick();
        clock.time = clock.time.addSecs(2);
        return written + watcher.tick();
    };

    EXPECT_TRUE(print("narrow.pdf").isEmpty());
    const QString logged = QString::fromUtf8(readBytes(log.fileName()));
    EXPECT_TRUE(logged.contains(
        QStringLiteral("Left \"%1/Invoice.pdf\" alone: no invoice XML").arg(folders.printed)))
        << logged.toStdString();
    EXPECT_TRUE(QDir(folders.einvoices).entryList({"*.pdf"}).isEmpty());

    EXPECT_EQ(print("wide.pdf"), QStringList(folders.einvoices + "/20260007.pdf"));
}

} // namespace
