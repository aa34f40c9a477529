#include "attachfixtures.h"

#include <hybrid.h>
#include <hybridcheck.h>
#include <testfiles.h>

#include <QTemporaryDir>
#include <QTimeZone>

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFEmbeddedFileDocumentHelper.hh>
#include <qpdf/QPDFFileSpecObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <functional>

namespace
{

const QString Number = QStringLiteral("2025-0042");

// A sound hybrid of the project's ZUGFeRD document, made once.
struct SoundHybrid {
    QByteArray xml = attachtest::projectXml(QStringLiteral("zugferd_de_DE.xml"));
    QByteArray pdf;

    SoundHybrid()
    {
        QTemporaryDir dir;
        testsupport::writeBytes(dir.filePath("printed.pdf"), attachtest::printedInvoice(Number));
        testsupport::writeBytes(dir.filePath("invoice.xml"), xml);
        attach::makeHybrid(dir.filePath("printed.pdf"), dir.filePath("invoice.xml"),
                           dir.filePath("hybrid.pdf"),
                           QDateTime(QDate(2026, 2, 5), QTime(9, 30), QTimeZone(3600)));
        pdf = testsupport::readBytes(dir.filePath("hybrid.pdf"));
    }
};

const SoundHybrid &soundHybrid()
{
    static const SoundHybrid hybrid;
    return hybrid;
}

QPDFObjectHandle embeddedFileSpec(QPDF &pdf)
{
    return QPDFEmbeddedFileDocumentHelper(pdf).getEmbeddedFile("factur-x.xml")->getObjectHandle();
}

QPDFObjectHandle embeddedStream(QPDF &pdf)
{
    return QPDFFileSpecObjectHelper(embeddedFileSpec(pdf)).getEmbeddedFileStream();
}

QByteArray changed(const std::function<void(QPDF &)> &change, bool encrypt = false)
{
    const QByteArray &sound = soundHybrid().pdf;
    QPDF pdf;
    pdf.processMemoryFile("hybrid.pdf", sound.constData(), size_t(sound.size()));
    change(pdf);
    QPDFWriter writer(pdf);
    writer.setOutputMemory();
    if (encrypt)
        writer.setR6EncryptionParameters("", "owner", true, true, true, true, true, true,
                                         qpdf_r3p_full, true);
    writer.write();
    const std::shared_ptr<Buffer> buffer = writer.getBufferSharedPointer();
    return QByteArray(reinterpret_cast<const char *>(buffer->getBuffer()),
                      qsizetype(buffer->getSize()));
}

QByteArray withXmp(const QByteArray &xmp)
{
    return changed([&](QPDF &pdf) {
        pdf.getRoot()
            .getKey("/Metadata")
            .replaceStreamData(xmp.toStdString(), QPDFObjectHandle::newNull(),
                               QPDFObjectHandle::newNull());
    });
}

QByteArray soundXmp()
{
    QPDF pdf;
    const QByteArray &sound = soundHybrid().pdf;
    pdf.processMemoryFile("hybrid.pdf", sound.constData(), size_t(sound.size()));
    const std::shared_ptr<Buffer> data =
        pdf.getRoot().getKey("/Metadata").getStreamData(qpdf_dl_all);
    return QByteArray(reinterpret_cast<const char *>(data->getBuffer()),
                      qsizetype(data->getSize()));
}

TEST(HybridCheck, aSoundHybridHasNoFault)
{
    const attach::HybridReport report =
        attach::checkHybridBytes(soundHybrid().pdf, "hybrid.pdf", soundHybrid().xml);
    EXPECT_TRUE(report.isSound()) << report.faults.join(u'\n').toStdString();
    EXPECT_EQ(report.xml, soundHybrid().xml);
    EXPECT_EQ(report.invoiceNumber, Number);
}

struct Fault {
    const char *name;
    std::function<QByteArray()> make;
    const char *fault;
};

void PrintTo(const Fault &row, std::ostream *os)
{
    *os << row.name;
}

const Fault Faults[] = {
    {"printedPdfItself", [] { return attachtest::printedInvoice(Number); },
     "The font Helvetica is not embedded."},
    {"printedPdfHasNoOutputIntent", [] { return attachtest::printedInvoice(Number); },
     "It has no PDF/A output intent"},
    {"printedPdfCarriesNoXml", [] { return attachtest::printedInvoice(Number); },
     "It carries no embedded factur-x.xml"},
    {"notAPdf", [] { return QByteArray("%PDF-1.7\nnothing more"); }, "is not a PDF file"},
    {"encrypted", [] { return changed([](QPDF &) {}, true); }, "is encrypted"},
    {"wrongCrossReference",
     [] {
         QByteArray pdf = soundHybrid().pdf;
         const qsizetype at = pdf.lastIndexOf("startxref\n") + 10;
         pdf.replace(at, pdf.indexOf('\n', at) - at, "1234");
         return pdf;
     },
     "qpdf's check warns"},
    {"javaScript",
     [] {
         return changed([](QPDF &pdf) {
             pdf.getRoot().replaceKey(
                 "/OpenAction", QPDFObjectHandle::parse("<< /S /JavaScript /JS (app.alert(1)) >>"));
         });
     },
     "It holds JavaScript."},
    {"noOutputIntent",
     [] { return changed([](QPDF &pdf) { pdf.getRoot().removeKey("/OutputIntents"); }); },
     "It has no PDF/A output intent"},
    {"damagedColourProfile",
     [] {
         return changed([](QPDF &pdf) {
             pdf.getRoot()
                 .getKey("/OutputIntents")
                 .getArrayItem(0)
                 .getKey("/DestOutputProfile")
                 .replaceStreamData(std::string(3000, 'x'), QPDFObjectHandle::newNull(),
                                    QPDFObjectHandle::newNull());
         });
     },
     "Its output intent's ICC profile is damaged."},
    {"noAssociatedFiles", [] { return changed([](QPDF &pdf) { pdf.getRoot().removeKey("/AF"); }); },
     "The catalog's /AF array does not list factur-x.xml."},
    {"relationshipData",
     [] {
         return changed([](QPDF &pdf) {
             embeddedFileSpec(pdf).replaceKey("/AFRelationship",
                                              QPDFObjectHandle::newName("/Data"));
         });
     },
     "/AFRelationship is not /Alternative."},
    {"noUnicodeName",
     [] { return changed([](QPDF &pdf) { embeddedFileSpec(pdf).removeKey("/UF"); }); },
     "The Filespec dictionary's UF is not \"factur-x.xml\"."},
    {"notInTheNameTree",
     [] { return changed([](QPDF &pdf) { pdf.getRoot().removeKey("/Names"); }); },
     "It carries no embedded factur-x.xml in its name tree."},
    {"wrongSubtype",
     [] {
         return changed([](QPDF &pdf) {
             embeddedStream(pdf).getDict().replaceKey("/Subtype",
                                                      QPDFObjectHandle::newName("/text#2Fplain"));
         });
     },
     "The embedded file's /Subtype is not text/xml."},
    {"noModificationDate",
     [] {
         return changed([](QPDF &pdf) {
             embeddedStream(pdf).getDict().getKey("/Params").removeKey("/ModDate");
         });
     },
     "The embedded file has no /ModDate."},
    {"noCreationDate",
     [] {
         return changed([](QPDF &pdf) {
             embeddedStream(pdf).getDict().getKey("/Params").removeKey("/CreationDate");
         });
     },
     "The embedded file has no /CreationDate."},
    {"wrongSize",
     [] {
         return changed([](QPDF &pdf) {
             embeddedStream(pdf).getDict().getKey("/Params").replaceKey(
                 "/Size", QPDFObjectHandle::newInteger(100));
         });
     },
     "The embedded file's /Size is not its length"},
    {"anotherXml",
     [] {
         return changed([](QPDF &pdf) {
             const QByteArray other =
                 attachtest::withInvoiceNumber(soundHybrid().xml, QStringLiteral("2025-0043"));
             embeddedStream(pdf).replaceStreamData(other.toStdString(), QPDFObjectHandle::newNull(),
                                                   QPDFObjectHandle::newNull());
             embeddedStream(pdf).getDict().getKey("/Params").replaceKey(
                 "/Size", QPDFObjectHandle::newInteger(other.size()));
         });
     },
     "The embedded XML is not byte for byte the XML file."},
    {"anotherXmlWhoseNumberIsNotPrinted",
     [] {
         return changed([](QPDF &pdf) {
             const QByteArray other =
                 attachtest::withInvoiceNumber(soundHybrid().xml, QStringLiteral("2025-0043"));
             embeddedStream(pdf).replaceStreamData(other.toStdString(), QPDFObjectHandle::newNull(),
                                                   QPDFObjectHandle::newNull());
         });
     },
     "The invoice number 2025-0043 is not in the text of its pages."},
    {"xmlNotWellFormed",
     [] {
         return changed([](QPDF &pdf) {
             embeddedStream(pdf).replaceStreamData("<rsm:CrossIndustryInvoice",
                                                   QPDFObjectHandle::newNull(),
                                                   QPDFObjectHandle::newNull());
         });
     },
     "The XML file \"factur-x.xml\" is not well-formed"},
    {"noMetadata", [] { return changed([](QPDF &pdf) { pdf.getRoot().removeKey("/Metadata"); }); },
     "It has no XMP metadata."},
    {"metadataOfPdfA2",
     [] {
         return withXmp(
             soundXmp().replace("<pdfaid:part>3</pdfaid:part>", "<pdfaid:part>2</pdfaid:part>"));
     },
     "Its XMP metadata do not name PDF/A part 3."},
    {"metadataWithoutConformance",
     [] { return withXmp(soundXmp().replace("<pdfaid:conformance>B</pdfaid:conformance>", "")); },
     "Its XMP metadata name no PDF/A conformance level."},
    {"metadataWithoutExtensionSchema",
     [] {
         return withXmp(soundXmp().replace("urn:factur-x:pdfa:CrossIndustryDocument:invoice:1p0#<",
                                           "urn:example<"));
     },
     "do not declare the Factur-X extension schema"},
    {"metadataOfAnotherLevel",
     [] {
         return withXmp(
             soundXmp().replace("<fx:ConformanceLevel>EN 16931<", "<fx:ConformanceLevel>BASIC<"));
     },
     "do not give fx:ConformanceLevel as \"EN 16931\""},
    {"metadataOfAnOrder",
     [] {
         return withXmp(soundXmp().replace("<fx:DocumentType>INVOICE<", "<fx:DocumentType>ORDER<"));
     },
     "do not give fx:DocumentType as \"INVOICE\""},
    {"metadataWithoutVersion",
     [] { return withXmp(soundXmp().replace("<fx:Version>1.0</fx:Version>", "")); },
     "do not give fx:Version as \"1.0\""},
    {"metadataNotWellFormed", [] { return withXmp("<x:xmpmeta>"); },
     "Its XMP metadata do not read"},
    {"titleNotRepeated",
     [] {
         return changed([](QPDF &pdf) {
             pdf.getTrailer().getKey("/Info").replaceKey(
                 "/Title", QPDFObjectHandle::newUnicodeString("Rechnung 2025-0042"));
         });
     },
     "The document information's Title is not repeated in the XMP metadata."},
    {"modificationTimeNotRepeated",
     [] {
         return changed([](QPDF &pdf) {
             pdf.getTrailer().getKey("/Info").replaceKey(
                 "/ModDate", QPDFObjectHandle::newString("D:20260205093001+01'00'"));
         });
     },
     "The document information's ModDate is not repeated in the XMP metadata."},
};

class HybridFault : public testing::TestWithParam<Fault>
{
};

TEST_P(HybridFault, isReported)
{
    const attach::HybridReport report =
        attach::checkHybridBytes(GetParam().make(), "hybrid.pdf", soundHybrid().xml);
    EXPECT_FALSE(report.isSound());
    bool found = false;
    for (const QString &fault : report.faults)
        found = found || fault.contains(QLatin1String(GetParam().fault));
    EXPECT_TRUE(found) << report.faults.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Checks, HybridFault, testing::ValuesIn(Faults),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(HybridCheck, damagedBytesAreFaultsNeverErrors)
{
    const QByteArray &sound = soundHybrid().pdf;
    for (int part = 1; part < 20; ++part) {
        QByteArray damaged = sound;
        const qsizetype at = sound.size() * part / 20;
        damaged.replace(at, 300, QByteArray(300, part % 2 ? '\0' : '('));
        attach::HybridReport report;
        // Damage inside a font program passes qpdf's check as it passes
        // ours; what counts here is that a damaged file never throws.
        EXPECT_NO_THROW(report = attach::checkHybridBytes(damaged, "hybrid.pdf", soundHybrid().xml))
            << "damaged at " << at;
    }
    for (int part = 1; part < 10; ++part)
        EXPECT_FALSE(
            attach::checkHybridBytes(sound.left(sound.size() * part / 10), "hybrid.pdf", {})
                .isSound());
}

TEST(HybridCheck, comparesWithTheXmlBesideItOrSaysItCouldNot)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(Number + ".pdf");
    testsupport::writeBytes(pdf, soundHybrid().pdf);

    const attach::HybridReport alone = attach::checkHybrid(pdf);
    EXPECT_TRUE(alone.isSound());
    EXPECT_EQ(alone.notes.size(), 1);

    testsupport::writeBytes(dir.filePath(Number + ".xml"), soundHybrid().xml + "\r\n");
    const attach::HybridReport differing = attach::checkHybrid(pdf);
    EXPECT_EQ(differing.faults,
              QStringList(QStringLiteral("The embedded XML is not byte for byte the file \"%1\".")
                              .arg(dir.filePath(Number + ".xml"))));

    testsupport::writeBytes(dir.filePath("other.xml"), soundHybrid().xml);
    EXPECT_TRUE(attach::checkHybrid(pdf, dir.filePath("other.xml")).isSound());
}

TEST(HybridCheck, aMissingFileIsOneFault)
{
    const attach::HybridReport report = attach::checkHybrid("/nonexistent/hybrid.pdf");
    EXPECT_EQ(report.faults, QStringList("The file \"/nonexistent/hybrid.pdf\" does not exist"));
}

TEST(ExtractInvoiceXml, failsClearlyOnAPdfWithoutOne)
{
    QTemporaryDir dir;
    testsupport::writeBytes(dir.filePath("printed.pdf"), attachtest::printedInvoice(Number));
    try {
        attach::extractInvoiceXml(dir.filePath("printed.pdf"));
        ADD_FAILURE() << "no error";
    } catch (const attach::AttachError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("\"%1\" carries no embedded factur-x.xml")
                                   .arg(dir.filePath("printed.pdf")));
    }
}

} // namespace
