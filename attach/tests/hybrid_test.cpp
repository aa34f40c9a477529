/*
 * Tests attach::makeHybrid, which joins a printed invoice PDF with its Cross Industry Invoice XML
 * into one hybrid PDF, and tests attach::requireTextKept. Each test writes its inputs into the
 * fixture's temporary folder and calls makeHybrid with the fixed time Now. It then judges the
 * output in two ways: through facturx::checkHybrid, and through the command-line tools qpdf,
 * pdfdetach, pdfinfo and pdffonts, started with runTool. The damaged-input cases require an
 * AttachError with a given message, and require that the folder and any earlier output stay
 * exactly as they were. Small helpers use qpdf to make variants of a printed PDF: encrypted,
 * carrying an attachment, or with a link annotation.
 */
#include "attachfixtures.h"

#include <attach/hybrid.h>
#include <attach/pdfa.h>
#include <facturx/hybridcheck.h>
#include <facturx/invoicexml.h>
#include <tests/support/testfiles.h>

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimeZone>

#include <functional>
#include <map>

#include <qpdf/Buffer.hh>
#include <qpdf/Pl_Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

namespace
{

using attachtest::runTool;
using testsupport::readBytes;
using testsupport::writeBytes;

// The fixed join time, one hour east of UTC (offset 3600 s). The ModDate and xmp:ModifyDate
// expectations below are this time, written with the offset +01 or +01:00.
const QDateTime Now(QDate(2026, 2, 5), QTime(9, 30), QTimeZone(3600));

// Each test gets a fresh QTemporaryDir, which is removed with the fixture, so no test sees
// another's files.
class Hybrid : public testing::Test
{
protected:
    QString path(const QString &name) const { return dir.filePath(name); }
    // Writes the bytes and returns the full path, so a call can both create an input and name it.
    // The tests pass names with subfolders, such as "printed/Rechnung.pdf".
    QString write(const QString &name, const QByteArray &bytes) const
    {
        writeBytes(path(name), bytes);
        return path(name);
    }
    // Lists only the files directly in the folder, hidden ones too, sorted by name. A dot-named
    // leftover of an interrupted write would therefore be noticed, while files in subfolders are
    // not listed.
    QStringList filesInFolder() const
    {
        return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    QTemporaryDir dir;
};

// Runs the whole round trip once for each project XML named by the parameter.
class ProjectDocument : public Hybrid, public testing::WithParamInterface<const char *>
{
};

TEST_P(ProjectDocument, becomesAHybridThatPassesTheCheckAndTheToolsReadItsXml)
{
    const QByteArray xml = attachtest::projectXml(QLatin1String(GetParam()));
    // The invoice number comes from the XML itself. The printed PDF is made to show it, and the
    // XML and hybrid are named after it.
    const QString number = facturx::readInvoiceXml(xml, QString()).invoiceNumber;
    const QString pdf =
        write(QStringLiteral("printed/Rechnung.pdf"), attachtest::printedInvoice(number));
    const QString xmlFile = write(QStringLiteral("einvoices/") + number + ".xml", xml);
    const QString out = path(QStringLiteral("einvoices/") + number + ".pdf");

    // The printed fixture leaves Helvetica unembedded, so exactly one reason for converting the
    // PDF is expected.
    const attach::HybridMade made = attach::makeHybrid(pdf, xmlFile, out, Now);
    EXPECT_EQ(made.invoiceNumber, number);
    EXPECT_EQ(made.convertedFor, QStringList("The font Helvetica is not embedded."));

    // Passing the XML file makes checkHybrid compare the embedded XML with it, which is why no
    // notes are expected.
    const facturx::HybridReport report = facturx::checkHybrid(out, xmlFile);
    EXPECT_TRUE(report.isSound()) << report.faults.join(u'\n').toStdString();
    EXPECT_TRUE(report.notes.isEmpty()) << "the XML named is compared";
    EXPECT_EQ(report.invoiceNumber, number);
    EXPECT_EQ(facturx::extractInvoiceXml(out), xml);

    // qpdf prints the embedded file's bytes, which must equal the XML byte for byte.
    const auto shown =
        runTool(QStringLiteral("qpdf"), {QStringLiteral("--show-attachment=factur-x.xml"), out});
    EXPECT_EQ(shown.exitCode, 0) << shown.errors.toStdString();
    EXPECT_EQ(shown.output, xml);
    const auto checked = runTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), out});
    EXPECT_EQ(checked.exitCode, 0) << checked.output.toStdString();
    const auto listed = runTool(QStringLiteral("pdfdetach"), {QStringLiteral("-list"), out});
    EXPECT_EQ(listed.exitCode, 0);
    // The listing must show exactly one embedded file, under the name factur-x.xml.
    EXPECT_TRUE(listed.output.contains("1 embedded files\n1: factur-x.xml"))
        << listed.output.toStdString();

    // The XMP metadata must declare PDF/A-3B and the Factur-X extension schema. It must keep the
    // printer's creation time, tool and title, and take the modification time from Now.
    const auto meta = runTool(QStringLiteral("pdfinfo"), {QStringLiteral("-meta"), out});
    for (const char *property :
         {"<pdfaid:part>3</pdfaid:part>", "<pdfaid:conformance>B</pdfaid:conformance>",
          "<fx:DocumentType>INVOICE</fx:DocumentType>",
          "<fx:DocumentFileName>factur-x.xml</fx:DocumentFileName>", "<fx:Version>1.0</fx:Version>",
          "<fx:ConformanceLevel>EN 16931</fx:ConformanceLevel>",
          "<pdfaSchema:namespaceURI>urn:factur-x:pdfa:CrossIndustryDocument:invoice:1p0#"
          "</pdfaSchema:namespaceURI>",
          "<xmp:ModifyDate>2026-02-05T09:30:00+01:00</xmp:ModifyDate>",
          "<xmp:CreateDate>2026-02-05T09:29:55+01:00</xmp:CreateDate>",
          "<xmp:CreatorTool>LibreOffice Calc</xmp:CreatorTool>",
          "<dc:title><rdf:Alt><rdf:li "
          "xml:lang=\"x-default\">Rechnung</rdf:li></rdf:Alt></dc:title>"})
        EXPECT_TRUE(meta.output.contains(property)) << property;
    // The printer's creation time stays; the modification time is the join's.
    const auto info = runTool(QStringLiteral("pdfinfo"), {QStringLiteral("-isodates"), out});
    // With -isodates, pdfinfo writes the zone as +01 without minutes, so these strings carry no
    // ":00" after the offset.
    EXPECT_TRUE(info.output.contains("CreationDate:    2026-02-05T09:29:55+01\n"));
    EXPECT_TRUE(info.output.contains("ModDate:         2026-02-05T09:30:00+01\n"));
    EXPECT_TRUE(
        QString::fromUtf8(info.output).contains(QRegularExpression("PDF version: +1\\.7\n")))
        << info.output.toStdString();

    // Helvetica was not embedded in the printed PDF; in the hybrid it is.
    const auto fonts = runTool(QStringLiteral("pdffonts"), {out});
    // pdffonts prints two header lines before one row per font; mid(2) drops the headers.
    const QList<QByteArray> rows = fonts.output.trimmed().split('\n').mid(2);
    // Guards against passing with no font rows at all.
    EXPECT_FALSE(rows.isEmpty());
    for (const QByteArray &row : rows)
        EXPECT_TRUE(row.contains(" yes ")) << row.toStdString();
}

// Three project XMLs, so the round trip covers both the German and English documents and the Calc
// one.
INSTANTIATE_TEST_SUITE_P(EInvoiceData, ProjectDocument,
                         testing::Values("zugferd_de_DE.xml", "zugferd_en_US.xml",
                                         "calc/zugferd_de_DE.xml"));

// A 200000-byte file of 'x' already sits at the output path, standing in for an older hybrid.
TEST_F(Hybrid, anExistingHybridIsReplacedAsAWhole)
{
    const QByteArray xml = attachtest::projectXml(QStringLiteral("zugferd_de_DE.xml"));
    const QString pdf =
        write(QStringLiteral("printed.pdf"), attachtest::printedInvoice("2025-0042"));
    const QString xmlFile = write(QStringLiteral("2025-0042.xml"), xml);
    const QString out = write(QStringLiteral("2025-0042.pdf"), QByteArray(200000, 'x'));

    attach::makeHybrid(pdf, xmlFile, out, Now);

    EXPECT_TRUE(facturx::checkHybrid(out).isSound());
    // No run of the old bytes may remain, so the new hybrid must replace the file rather than
    // overwrite its start.
    EXPECT_FALSE(readBytes(out).contains("xxxxxxxx"));
    // Only the three named files may remain, so no temporary or backup file is left beside the
    // hybrid.
    EXPECT_EQ(filesInFolder(), QStringList({"2025-0042.pdf", "2025-0042.xml", "printed.pdf"}));
}

// One damaged-input case. damage changes the valid PDF and XML bytes in place before they are
// written, and message must appear in the AttachError's text.
struct DamagedInput {
    const char *name;
    std::function<void(QByteArray &pdf, QByteArray &xml)> damage;
    const char *message;
};

// Makes gtest print a case by its name rather than by its bytes and function.
void PrintTo(const DamagedInput &row, std::ostream *os)
{
    *os << row.name;
}

// Encrypts with AES-256 through qpdf, with "owner" as owner password. An empty user password still
// yields an encrypted file that opens without a password, and the "is encrypted" cases expect that
// too to be refused.
QByteArray encrypted(const QByteArray &pdf, const QString &userPassword)
{
    QTemporaryDir dir;
    writeBytes(dir.filePath("in.pdf"), pdf);
    const auto run = runTool(QStringLiteral("qpdf"),
                             {QStringLiteral("--encrypt"), userPassword, QStringLiteral("owner"),
                              QStringLiteral("256"), QStringLiteral("--"), dir.filePath("in.pdf"),
                              dir.filePath("out.pdf")});
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
    return readBytes(dir.filePath("out.pdf"));
}

// The PDF with the file attached by qpdf, as another tool might have.
QByteArray withAttachment(const QByteArray &pdf, const QString &name, const QByteArray &content)
{
    // The content is written under the given name, so that qpdf attaches it under that name; the
    // "zugferd.xml" case relies on this.
    QTemporaryDir dir;
    writeBytes(dir.filePath("in.pdf"), pdf);
    writeBytes(dir.filePath(name), content);
    const auto run = runTool(QStringLiteral("qpdf"),
                             {dir.filePath("in.pdf"), QStringLiteral("--add-attachment"),
                              dir.filePath(name), QStringLiteral("--"), dir.filePath("out.pdf")});
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
    return readBytes(dir.filePath("out.pdf"));
}

// Each case starts from a valid printed PDF and project XML. Clearing the bytes stands for a
// missing file, since the test then writes nothing.
const DamagedInput DamagedInputs[] = {
    {"pdfThatIsNoPdf", [](QByteArray &pdf, QByteArray &) { pdf = "Rechnung 2025-0042\n"; },
     "is not a PDF file"},
    {"pdfCutShort", [](QByteArray &pdf, QByteArray &) { pdf = pdf.left(300); },
     "is not a PDF file"},
    {"pdfEncryptedWithAPassword",
     [](QByteArray &pdf, QByteArray &) { pdf = encrypted(pdf, QStringLiteral("secret")); },
     "is encrypted"},
    {"pdfEncryptedWithoutUserPassword",
     [](QByteArray &pdf, QByteArray &) { pdf = encrypted(pdf, QString()); }, "is encrypted"},
    {"pdfMissing", [](QByteArray &pdf, QByteArray &) { pdf.clear(); }, "does not exist"},
    {"pdfWithoutTheInvoiceNumber",
     [](QByteArray &pdf, QByteArray &) { pdf = attachtest::printedInvoice("###"); },
     "does not hold the invoice number 2025-0042"},
    {"xmlNotWellFormed", [](QByteArray &, QByteArray &xml) { xml.chop(40); }, "is not well-formed"},
    {"xmlWithoutInvoiceNumber",
     [](QByteArray &, QByteArray &xml) { xml = attachtest::withInvoiceNumber(xml, " "); },
     "holds no invoice number"},
    {"xmlOfAnotherKind",
     [](QByteArray &, QByteArray &xml) { xml = "<?xml version=\"1.0\"?><Invoice/>"; },
     "is not a Cross Industry Invoice"},
    {"xmlMissing", [](QByteArray &, QByteArray &xml) { xml.clear(); }, "does not exist"},
    {"xmlNestedAMillionDeep",
     [](QByteArray &, QByteArray &xml) {
         // One million nested elements, well-formed but deeper than the reader accepts; it must be
         // refused at a depth of 64 rather than parsed.
         xml = QByteArray("<a>").repeated(1000000) + QByteArray("</a>").repeated(1000000);
     },
     "nested deeper than 64 elements"},
    {"xmlDeclaringEntities",
     [](QByteArray &, QByteArray &xml) {
         // Puts a DOCTYPE with an entity declaration just before the first rsm: element; it must
         // be refused for the DOCTYPE alone.
         xml.insert(xml.indexOf("<rsm:"), "<!DOCTYPE x [<!ENTITY a \"aaaaaaaaaa\">]>\n");
     },
     "declares a DOCTYPE"},
    {"pdfAlreadyCarryingAnInvoice",
     [](QByteArray &pdf, QByteArray &xml) { pdf = withAttachment(pdf, "zugferd.xml", xml); },
     "already carries an invoice document, \"zugferd.xml\": a hybrid carries one invoice only"},
};

// Runs makeHybrid once for each row of DamagedInputs.
class Damaged : public Hybrid, public testing::WithParamInterface<DamagedInput>
{
};

TEST_P(Damaged, givesAClearErrorAndWritesNothing)
{
    QByteArray pdf = attachtest::printedInvoice(QStringLiteral("2025-0042"));
    QByteArray xml = attachtest::projectXml(QStringLiteral("zugferd_de_DE.xml"));
    GetParam().damage(pdf, xml);
    // Empty bytes leave the file unwritten, so makeHybrid meets a missing path.
    if (!pdf.isEmpty())
        write(QStringLiteral("printed.pdf"), pdf);
    if (!xml.isEmpty())
        write(QStringLiteral("2025-0042.xml"), xml);
    // The snapshot is taken before the old hybrid is written, and that file lies in the subfolder
    // "old". The snapshot therefore holds just the inputs in the top folder.
    const QStringList before = filesInFolder();
    // Stands for a hybrid made by an earlier run, which a failed join must leave untouched.
    const QByteArray old = "the hybrid made before";
    const QString out = write(QStringLiteral("old/2025-0042.pdf"), old);

    try {
        attach::makeHybrid(path("printed.pdf"), path("2025-0042.xml"), out, Now);
        // Reached only if makeHybrid returned instead of throwing.
        ADD_FAILURE() << "no error";
    } catch (const attach::AttachError &e) {
        EXPECT_TRUE(e.message().contains(QLatin1String(GetParam().message)))
            << e.message().toStdString();
    }
    // The earlier output keeps its bytes, the top folder gains no file, and "old" holds nothing
    // but that output.
    EXPECT_EQ(readBytes(out), old);
    EXPECT_EQ(filesInFolder(), before);
    EXPECT_EQ(QDir(path("old")).entryList(QDir::Files | QDir::Hidden),
              QStringList("2025-0042.pdf"));
}

// Names each instance after its row, so a failure shows which damage caused it.
INSTANTIATE_TEST_SUITE_P(Inputs, Damaged, testing::ValuesIn(DamagedInputs),
                         [](const auto &info) { return std::string(info.param.name); });

// The PDF with a link to a web page on its first page, without the print
// flag, as LibreOffice writes one.
QByteArray withLink(const QByteArray &pdf)
{
    // Loads the PDF into qpdf from memory and replaces the first page's /Annots with one link
    // annotation. The annotation has a URI action and no /F entry, so its print flag is not set.
    QPDF document;
    document.processMemoryFile("printed.pdf", pdf.constData(), size_t(pdf.size()));
    QPDFObjectHandle page = document.getAllPages().front();
    page.replaceKey(
        "/Annots", QPDFObjectHandle::parse("[<< /Type /Annot /Subtype /Link /Rect [60 700 200 716] "
                                           "/Border [0 0 0] /A << /S /URI "
                                           "/URI (https://example.com/) >> >>]"));
    QPDFWriter writer(document);
    writer.setOutputMemory();
    writer.write();
    // The writer's buffer is copied into the QByteArray before the writer goes out of scope.
    const std::shared_ptr<Buffer> buffer = writer.getBufferSharedPointer();
    return QByteArray(reinterpret_cast<const char *>(buffer->getBuffer()),
                      qsizetype(buffer->getSize()));
}

// What a hybrid must keep of the printed PDF beside its appearance: each
// page's content decoded and its links' targets.
struct Kept {
    // The decoded content of each page, in page order.
    QList<QByteArray> contents;
    // Each annotation's URI, unparsed in PDF string syntax with its parentheses, as the test below
    // expects it.
    QList<QByteArray> links;
};

Kept keptOf(const QString &file)
{
    const QByteArray bytes = readBytes(file);
    QPDF document;
    document.processMemoryFile("kept.pdf", bytes.constData(), size_t(bytes.size()));
    Kept kept;
    for (QPDFObjectHandle page : document.getAllPages()) {
        Pl_Buffer content("content");
        // pipeContents decodes and joins the page's content streams. Content compressed with LZW
        // and content compressed with Flate therefore compare equal when their drawing operators
        // are equal.
        QPDFPageObjectHelper(page).pipeContents(&content);
        // getBuffer hands over the buffer, which the unique_ptr then frees.
        const std::unique_ptr<Buffer> data(content.getBuffer());
        kept.contents.append(QByteArray(reinterpret_cast<const char *>(data->getBuffer()),
                                        qsizetype(data->getSize())));
        QPDFObjectHandle annotations = page.getKey("/Annots");
        // A page without /Annots gives no array, so the isArray test skips it.
        for (int i = 0; annotations.isArray() && i < annotations.getArrayNItems(); ++i)
            kept.links.append(QByteArray::fromStdString(
                annotations.getArrayItem(i).getKey("/A").getKey("/URI").unparse()));
    }
    return kept;
}

// The printed PDF has two pages with embedded fonts, an attachment delivery.txt, a link, and
// LZW-compressed content. It needs no conversion, and all of these must survive the join.
TEST_F(Hybrid, aPrintedPdfWithItsFontsEmbeddedIsKeptAsPrintedWithItsLinksAndFiles)
{
    const QByteArray xml = attachtest::projectXml(QStringLiteral("zugferd_de_DE.xml"));
    const QString pdf =
        write(QStringLiteral("printed.pdf"),
              attachtest::withLzwContent(withLink(withAttachment(
                  attachtest::printedInvoice("2025-0042", 2, attachtest::Fonts::Embedded),
                  QStringLiteral("delivery.txt"), "Delivery note 4711"))));
    const QString xmlFile = write(QStringLiteral("2025-0042.xml"), xml);
    const QString out = path(QStringLiteral("2025-0042.pdf"));

    const attach::HybridMade made = attach::makeHybrid(pdf, xmlFile, out, Now);

    // With every font embedded, makeHybrid has no reason to convert, so convertedFor stays empty.
    EXPECT_TRUE(made.convertedFor.isEmpty()) << made.convertedFor.join(u'\n').toStdString();
    const facturx::HybridReport report = facturx::checkHybrid(out, xmlFile);
    EXPECT_TRUE(report.isSound()) << report.faults.join(u'\n').toStdString();
    // The LZW-compressed stream is kept, deflated.
    EXPECT_TRUE(readBytes(pdf).contains("/LZWDecode"));
    EXPECT_FALSE(readBytes(out).contains("/LZWDecode"));
    // The stream was re-encoded, yet each page's decoded drawing operators are unchanged.
    EXPECT_EQ(keptOf(out).contents, keptOf(pdf).contents);
    EXPECT_EQ(keptOf(out).links, QList<QByteArray>({"(https://example.com/)"}));
    attachtest::expectAppearsAsPrinted(out, pdf);
    // Pins the document info the fixture gives, which expectAppearsAsPrinted compares along with
    // the pages.
    EXPECT_EQ(attachtest::appearanceOf(pdf).info,
              "Title:           Rechnung\nCreator:         LibreOffice Calc\n"
              "CreationDate:    2026-02-05T09:29:55+01\n");

    // Both files are associated with the document, each with its relationship.
    const QByteArray bytes = readBytes(out);
    QPDF document;
    document.processMemoryFile("hybrid.pdf", bytes.constData(), size_t(bytes.size()));
    std::map<std::string, std::string> associated;
    // Maps each file in the catalog's /AF array by its UF name to its relationship. The earlier
    // attachment must stay Unspecified, and the XML must be the Alternative.
    for (QPDFObjectHandle &file : document.getRoot().getKey("/AF").aitems())
        associated[file.getKey("/UF").getUTF8Value()] = file.getKey("/AFRelationship").getName();
    EXPECT_EQ(associated, (std::map<std::string, std::string>{{"delivery.txt", "/Unspecified"},
                                                              {"factur-x.xml", "/Alternative"}}));
}

struct TextChange {
    const char *name;
    // The text of the converted PDF, one entry per page.
    QStringList converted;
    // The expected ending of the error message after its prefix naming the file.
    const char *message; // empty where the text is kept
};

void PrintTo(const TextChange &row, std::ostream *os)
{
    *os << row.name;
}

// Two pages of printed text; the second has two lines.
const QStringList PrintedText = {QStringLiteral("Rechnung 2025-0042"),
                                 QStringLiteral("Position 1 10,00 €\nSumme 487,85 €")};

// The changes run from none, through a changed character and a lost line on page 2, to a lost
// page. A lost line is reported as "" against the printed line, and a lost page is reported by the
// two page counts.
const TextChange TextChanges[] = {
    {"keptAsPrinted", PrintedText, ""},
    {"euroSignBecomesNot",
     {PrintedText.at(0), QStringLiteral("Position 1 10,00 €\nSumme 487,85 ¬")},
     "changes the text of page 2: \"Summe 487,85 ¬\" where the printed PDF has \"Summe "
     "487,85 €\": no hybrid is written"},
    {"aLineLost",
     {PrintedText.at(0), QStringLiteral("Position 1 10,00 €")},
     "changes the text of page 2: \"\" where the printed PDF has \"Summe 487,85 €\": no hybrid "
     "is written"},
    {"aPageLost", {PrintedText.at(0)}, "has 1 pages, the printed PDF 2: no hybrid is written"},
};

class ConvertedText : public testing::TestWithParam<TextChange>
{
};

// requireTextKept must return quietly when the pages match. Otherwise it must throw an AttachError
// that starts by naming the printed file and ends with the row's message.
TEST_P(ConvertedText, isRefusedWhereItDiffersFromThePrintedText)
{
    const QString message = QString::fromUtf8(GetParam().message);
    try {
        attach::requireTextKept(PrintedText, GetParam().converted, QStringLiteral("printed.pdf"));
        // Reached only without an error, which the row must then expect by an empty message.
        EXPECT_TRUE(message.isEmpty()) << "no error";
    } catch (const attach::AttachError &e) {
        EXPECT_FALSE(message.isEmpty()) << e.message().toStdString();
        EXPECT_TRUE(
            e.message().startsWith(QStringLiteral("Ghostscript's PDF/A of \"printed.pdf\" ")))
            << e.message().toStdString();
        EXPECT_TRUE(e.message().endsWith(message)) << e.message().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Pages, ConvertedText, testing::ValuesIn(TextChanges),
                         [](const auto &info) { return std::string(info.param.name); });

// The output's folder does not exist. makeHybrid must throw and must not create the folder.
TEST_F(Hybrid, aFolderThatCannotBeWrittenLeavesNothingBehind)
{
    const QString pdf =
        write(QStringLiteral("printed.pdf"), attachtest::printedInvoice("2025-0042"));
    const QString xmlFile =
        write(QStringLiteral("2025-0042.xml"), attachtest::projectXml("zugferd_de_DE.xml"));

    EXPECT_THROW(attach::makeHybrid(pdf, xmlFile, path("missing/2025-0042.pdf"), Now),
                 attach::AttachError);
    EXPECT_FALSE(QFileInfo::exists(path("missing")));
}

} // namespace
