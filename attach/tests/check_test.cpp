/*
 * Checks the hybrid check (facturx::checkHybridBytes and checkHybrid) against one sound hybrid and
 * many broken copies of it. attach::makeHybrid builds the sound hybrid once from a printed invoice
 * and the project's ZUGFeRD XML, and every test reads those bytes. Each row of the Faults table
 * makes its copy through qpdf: changed() parses the sound bytes, applies one edit and writes the
 * result to memory, and withCatalogUpdate() appends a hand-built incremental update instead. The
 * parameterised test then expects the row's text inside one of the report's faults. Separate tests
 * cover damaged and truncated bytes, which XML file the check compares with, a missing file, and
 * extractInvoiceXml's error.
 */
#include "attachfixtures.h"

#include <attach/hybrid.h>
#include <facturx/hybridcheck.h>
#include <tests/support/testfiles.h>

#include <QTemporaryDir>
#include <QTimeZone>

#include <qpdf/Buffer.hh>
#include <qpdf/Pl_Buffer.hh>
#include <qpdf/Pl_Flate.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFEFStreamObjectHelper.hh>
#include <qpdf/QPDFEmbeddedFileDocumentHelper.hh>
#include <qpdf/QPDFFileSpecObjectHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <functional>

namespace
{

// The number printed on the sound hybrid's pages. The sound test expects the report to give it as
// the invoice number, and the comparison test names files after it.
const QString Number = QStringLiteral("2025-0042");

// A sound hybrid of the project's ZUGFeRD document, made once.
struct SoundHybrid {
    // The project document, unchanged. It is embedded in the sound hybrid and is also passed to
    // most checks as the XML file to compare with.
    QByteArray xml = attachtest::projectXml(QStringLiteral("zugferd_de_DE.xml"));
    QByteArray pdf;

    // The temporary directory is removed when the constructor returns, so only the bytes are kept.
    // The creation time is fixed, 2026-02-05 09:30 at +01:00 (QTimeZone takes seconds east of
    // UTC), so the hybrid does not depend on when the tests run.
    SoundHybrid()
    {
        QTemporaryDir dir;
        testsupport::writeBytes(dir.filePath("printed.pdf"), attachtest::printedInvoice(Number));
        testsupport::writeBytes(dir.filePath("invoice.xml"), xml);
        // The arguments are the printed PDF, the XML, the output path and the time to record.
        attach::makeHybrid(dir.filePath("printed.pdf"), dir.filePath("invoice.xml"),
                           dir.filePath("hybrid.pdf"),
                           QDateTime(QDate(2026, 2, 5), QTime(9, 30), QTimeZone(3600)));
        pdf = testsupport::readBytes(dir.filePath("hybrid.pdf"));
    }
};

// A function-local static, so the hybrid is built on the first call, with C++11's guarded
// initialisation, and then shared by every test and every row. The slow steps (printing and
// attaching) therefore run once per test binary.
const SoundHybrid &soundHybrid()
{
    static const SoundHybrid hybrid;
    return hybrid;
}

// Looks up "factur-x.xml" in the document's embedded-file name tree. Callers use it only on copies
// of the sound hybrid, which carry that entry.
QPDFObjectHandle embeddedFileSpec(QPDF &pdf)
{
    return QPDFEmbeddedFileDocumentHelper(pdf).getEmbeddedFile("factur-x.xml")->getObjectHandle();
}

// The /EF stream of that file specification: the embedded XML bytes with their /Params dictionary.
QPDFObjectHandle embeddedStream(QPDF &pdf)
{
    return QPDFFileSpecObjectHelper(embeddedFileSpec(pdf)).getEmbeddedFileStream();
}

// Parses a fresh copy of the sound bytes for each call, so edits never reach the shared hybrid.
// The edit runs before the writer is made, so the writer serialises the changed objects.
QByteArray changed(const std::function<void(QPDF &)> &change, bool encrypt = false)
{
    const QByteArray &sound = soundHybrid().pdf;
    QPDF pdf;
    pdf.processMemoryFile("hybrid.pdf", sound.constData(), size_t(sound.size()));
    change(pdf);
    QPDFWriter writer(pdf);
    writer.setOutputMemory();
    // The streams as they are: a stream made to inflate stays deflated.
    writer.setDecodeLevel(qpdf_dl_none);
    // R6 encryption with an owner password and all permissions granted. The result is still an
    // encrypted file, which is what the "encrypted" row needs.
    if (encrypt)
        writer.setR6EncryptionParameters("", "owner", true, true, true, true, true, true,
                                         qpdf_r3p_full, true);
    writer.write();
    // The writer hands over its output buffer, and its bytes are copied into the returned
    // QByteArray.
    const std::shared_ptr<Buffer> buffer = writer.getBufferSharedPointer();
    return QByteArray(reinterpret_cast<const char *>(buffer->getBuffer()),
                      qsizetype(buffer->getSize()));
}

// Replaces the catalog's /Metadata stream. The null filter and null decode parameters store the
// given bytes as they are, with no compression.
QByteArray withXmp(const QByteArray &xmp)
{
    return changed([&](QPDF &pdf) {
        pdf.getRoot()
            .getKey("/Metadata")
            .replaceStreamData(xmp.toStdString(), QPDFObjectHandle::newNull(),
                               QPDFObjectHandle::newNull());
    });
}

// Reads the metadata fully decoded (qpdf_dl_all), so the rows can edit it as plain XML text with
// QByteArray::replace. If a replaced text is not found, the copy stays sound and that row fails
// because its fault is missing.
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

// Zeros deflated: a few kilobytes of stream that decode to that many bytes.
QByteArray deflatedZeros(qint64 bytes)
{
    // Feeds zeros through a deflating pipeline into a buffer, 1 MiB at a time, and the last chunk
    // is cut to what is left. For 64 << 20 bytes that is 64 full chunks; for 600 << 20 it is 600.
    Pl_Buffer compressed("compressed");
    Pl_Flate deflate("deflate", &compressed, Pl_Flate::a_deflate);
    const std::string chunk(1 << 20, '\0');
    for (qint64 left = bytes; left > 0; left -= qint64(chunk.size()))
        deflate.write(reinterpret_cast<const unsigned char *>(chunk.data()),
                      size_t(qMin<qint64>(left, qint64(chunk.size()))));
    // finish() flushes the compressor. Only then does the buffer hold the complete deflated data.
    deflate.finish();
    // Pl_Buffer::getBuffer returns a newly allocated Buffer that the caller owns, so unique_ptr
    // frees it.
    const std::unique_ptr<Buffer> data(compressed.getBuffer());
    return QByteArray(reinterpret_cast<const char *>(data->getBuffer()),
                      qsizetype(data->getSize()));
}

// The hybrid with the embedded XML's data replaced, as given or deflated.
QByteArray withEmbeddedData(const QByteArray &data, bool deflated = false)
{
    // With deflated set, the stream is marked /FlateDecode, so a reader must inflate it; otherwise
    // the bytes are stored raw. Either way the /Params /Size entry is left as it was.
    return changed([&](QPDF &pdf) {
        embeddedStream(pdf).replaceStreamData(data.toStdString(),
                                              deflated ? QPDFObjectHandle::newName("/FlateDecode")
                                                       : QPDFObjectHandle::newNull(),
                                              QPDFObjectHandle::newNull());
    });
}

// The hybrid with one more embedded file in its name tree.
QByteArray withAttachment(const char *name, const QByteArray &data)
{
    // The file is added to the name tree only. It is not appended to the catalog's /AF array, and
    // the attachmentOutsideAssociatedFiles row relies on that.
    return changed([&](QPDF &pdf) {
        QPDFEmbeddedFileDocumentHelper(pdf).replaceEmbeddedFile(
            name,
            QPDFFileSpecObjectHelper::createFileSpec(
                pdf, name, QPDFEFStreamObjectHelper::createEFStream(pdf, data.toStdString())));
    });
}

// The hybrid as it was, with an incremental update appended that gives the
// catalog one more entry: what a tool that edits in place would write.
QByteArray withCatalogUpdate(const QByteArray &entry)
{
    // Builds the update by hand rather than with QPDFWriter, which would rewrite the whole file.
    // The original bytes stay untouched in front, and a new catalog, xref section and trailer are
    // appended.
    const QByteArray &sound = soundHybrid().pdf;
    QPDF pdf;
    pdf.processMemoryFile("hybrid.pdf", sound.constData(), size_t(sound.size()));
    QPDFObjectHandle root = pdf.getTrailer().getKey("/Root");
    // A shallow copy unparses as the catalog's own dictionary text, with indirect objects written
    // as references ("n g R"), so it can be copied into the new object as it stands.
    const QByteArray catalog = QByteArray::fromStdString(root.shallowCopy().unparse());
    const qsizetype startxref = sound.lastIndexOf("startxref");
    // The offset after the last "startxref" (9 characters) is the sound file's cross-reference
    // position. It becomes the update's /Prev.
    const QByteArray previous = sound.mid(startxref + 9).trimmed().split('\n').first().trimmed();

    QByteArray update = sound;
    // Makes sure the new object starts on its own line.
    if (!update.endsWith('\n'))
        update += '\n';
    // The byte offset where the new catalog object begins, which the xref entry must give exactly.
    const qsizetype objectAt = update.size();
    // Same object number as the old catalog, generation 0. The old dictionary text is cut before
    // its final ">>", and the entry and a closing ">>" are appended, so "<< /Type /Catalog ... >>"
    // becomes "<< /Type /Catalog ... /OpenAction ... >>". Callers' entries start with a space to
    // keep the tokens apart.
    update += QByteArray::number(root.getObjectID()) + " 0 obj\n" +
              catalog.left(catalog.lastIndexOf(">>")) + entry + " >>\nendobj\n";
    const qsizetype xrefAt = update.size();
    // Two subsections: the free head of object 0, then just the catalog's number. Its entry is 20
    // bytes: a 10-digit offset, generation 00000, "n", a space and a newline. An offset of 51234,
    // for example, gives "0000051234 00000 n ".
    update += "xref\n0 1\n0000000000 65535 f \n" + QByteArray::number(root.getObjectID()) + " 1\n" +
              QByteArray::number(objectAt).rightJustified(10, '0') + " 00000 n \n";
    // The trailer repeats /Size, /Root and /Info, and links to the earlier xref through /Prev, so
    // objects not in this section still resolve. startxref points to the new section.
    update += "trailer\n<< /Size " +
              QByteArray::fromStdString(pdf.getTrailer().getKey("/Size").unparse()) + " /Root " +
              QByteArray::fromStdString(root.unparse()) + " /Info " +
              QByteArray::fromStdString(pdf.getTrailer().getKey("/Info").unparse()) + " /Prev " +
              previous + " >>\nstartxref\n" + QByteArray::number(xrefAt) + "\n%%EOF\n";
    return update;
}

// The hybrid with one more content stream on its first page, painting
// nothing visible.
QByteArray withPageContent(const QByteArray &data)
{
    // Passing false appends the stream after the page's existing contents. The stream is stored
    // unfiltered.
    return changed([&](QPDF &pdf) {
        QPDFPageObjectHelper(pdf.getAllPages().front())
            .addPageContents(pdf.newStream(data.toStdString()), false);
    });
}

// The hybrid with that annotation on its first page.
QByteArray withAnnotation(const char *annotation)
{
    // Replaces any existing /Annots with a one-element array holding the parsed annotation as a
    // direct object.
    return changed([&](QPDF &pdf) {
        QPDFObjectHandle page = pdf.getAllPages().front();
        page.replaceKey("/Annots",
                        QPDFObjectHandle::newArray({QPDFObjectHandle::parse(annotation)}));
    });
}

// The sound hybrid must pass with no faults. The report must also give back the embedded XML
// unchanged and the printed invoice number.
TEST(HybridCheck, aSoundHybridHasNoFault)
{
    const facturx::HybridReport report =
        facturx::checkHybridBytes(soundHybrid().pdf, "hybrid.pdf", soundHybrid().xml);
    EXPECT_TRUE(report.isSound()) << report.faults.join(u'\n').toStdString();
    EXPECT_EQ(report.xml, soundHybrid().xml);
    EXPECT_EQ(report.invoiceNumber, Number);
}

// name becomes the gtest test name, so it must stay an identifier. make builds the bytes lazily
// when the row runs. fault is a piece of text that must appear in some reported fault.
struct Fault {
    const char *name;
    std::function<QByteArray()> make;
    const char *fault;
};

// Lets gtest print a row by its name instead of dumping the struct's bytes.
void PrintTo(const Fault &row, std::ostream *os)
{
    *os << row.name;
}

// Every row is checked against the sound XML. The first three rows give one input, the bare
// printed invoice, and expect three of its faults. Many expected texts are only the start of a
// message, because the test matches by substring.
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
         // 10 is the length of "startxref\n". The number after it, the last xref offset, is
         // overwritten with 1234.
         const qsizetype at = pdf.lastIndexOf("startxref\n") + 10;
         pdf.replace(at, pdf.indexOf('\n', at) - at, "1234");
         return pdf;
     },
     "qpdf's check warns"},
    {"javaScript",
     [] {
         // A direct JavaScript action set as the catalog's /OpenAction.
         return changed([](QPDF &pdf) {
             pdf.getRoot().replaceKey(
                 "/OpenAction", QPDFObjectHandle::parse("<< /S /JavaScript /JS (app.alert(1)) >>"));
         });
     },
     "It holds JavaScript."},
    {"launchActionAddedByAnUpdate",
     [] { return withCatalogUpdate(" /OpenAction << /S /Launch /F (calc) >>"); },
     "It holds a Launch action, which PDF/A forbids."},
    {"submitFormBehindALink",
     [] {
         // The SubmitForm action sits behind a printable Link annotation (/F 4), not in the
         // catalog, so the check has to look inside annotations.
         return changed([](QPDF &pdf) {
             QPDFObjectHandle page = pdf.getAllPages().front();
             page.replaceKey("/Annots",
                             QPDFObjectHandle::parse("[<< /Type /Annot /Subtype /Link /F 4 "
                                                     "/Rect [0 0 10 10] /A << /S /SubmitForm "
                                                     "/F (http://127.0.0.1/) >> >>]"));
         });
     },
     "It holds a SubmitForm action, which PDF/A forbids."},
    {"importDataOnOpening",
     [] { return withCatalogUpdate(" /OpenAction << /S /ImportData /F (data.fdf) >>"); },
     "It holds a ImportData action"},
    {"aSecondCrossIndustryInvoice",
     [] {
         // The second document is the project XML with another number, attached under another
         // name.
         return withAttachment("invoice.xml", attachtest::withInvoiceNumber(
                                                  soundHybrid().xml, QStringLiteral("2025-0099")));
     },
     "It carries a further invoice document, \"invoice.xml\": a hybrid carries one invoice "
     "only."},
    {"aUblInvoiceBeside",
     [] {
         // A UBL root element, not Cross Industry Invoice, which must still count as a further
         // invoice document.
         return withAttachment(
             "ubl.xml", "<?xml version=\"1.0\"?>\n<!-- the real one -->\n<Invoice "
                        "xmlns=\"urn:oasis:names:specification:ubl:schema:xsd:Invoice-2\"/>");
     },
     "It carries a further invoice document, \"ubl.xml\""},
    {"embeddedXmlNestedAMillionDeep",
     [] {
         // One million nested elements, about 7 MB of text. The expected fault names the check's
         // 64-level depth bound.
         return withEmbeddedData(QByteArray("<a>").repeated(1000000) +
                                 QByteArray("</a>").repeated(1000000));
     },
     "nested deeper than 64 elements"},
    {"embeddedXmlWithEntities",
     [] {
         // The fault is expected for the DOCTYPE declaration itself, whatever the entity would
         // expand to.
         return withEmbeddedData("<!DOCTYPE a [<!ENTITY b \"bbbbbbbbbbbbbbbbbbbbbbbbbbbbb\">]>"
                                 "<rsm:CrossIndustryInvoice>&b;</rsm:CrossIndustryInvoice>");
     },
     "declares a DOCTYPE"},
    {"embeddedXmlInflatesBeyondItsBound",
     [] { return withEmbeddedData(deflatedZeros(64 << 20), true); },
     "The embedded file factur-x.xml is larger than 32 MiB after decompression."},
    {"streamsInflateBeyondTheirBound",
     [] {
         // /PieceInfo gets a stream whose stored bytes are 600 MiB of deflated zeros. That is
         // above the 512 MiB total the expected fault names.
         return changed([](QPDF &pdf) {
             // newStream stores the data as given. Adding /Filter afterwards only declares it
             // FlateDecode, without compressing it a second time.
             pdf.getRoot().replaceKey("/PieceInfo",
                                      pdf.newStream(deflatedZeros(600 << 20).toStdString()));
             pdf.getRoot()
                 .getKey("/PieceInfo")
                 .getDict()
                 .replaceKey("/Filter", QPDFObjectHandle::newName("/FlateDecode"));
         });
     },
     "Its streams decode to more than 512 MiB."},
    {"noOutputIntent",
     [] { return changed([](QPDF &pdf) { pdf.getRoot().removeKey("/OutputIntents"); }); },
     "It has no PDF/A output intent"},
    {"damagedColourProfile",
     [] {
         // The output intent's ICC profile is replaced by 3000 'x' bytes.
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
         // Changes the file specification's /AFRelationship from the value the check requires.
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
         // The name #2F escape is the PDF name syntax for '/', so the subtype reads text/plain.
         return changed([](QPDF &pdf) {
             embeddedStream(pdf).getDict().replaceKey("/Subtype",
                                                      QPDFObjectHandle::newName("/text#2Fplain"));
         });
     },
     "The embedded file's /Subtype is not text/xml."},
    {"noModificationDate",
     [] {
         // Only /ModDate is removed from /Params; the creation date stays.
         return changed([](QPDF &pdf) {
             embeddedStream(pdf).getDict().getKey("/Params").removeKey("/ModDate");
         });
     },
     "The embedded file has no /ModDate."},
    {"noCreationDate",
     [] {
         // Only /CreationDate is removed from /Params.
         return changed([](QPDF &pdf) {
             embeddedStream(pdf).getDict().getKey("/Params").removeKey("/CreationDate");
         });
     },
     "The embedded file has no /CreationDate."},
    {"wrongSize",
     [] {
         // 100 differs from the embedded XML's length.
         return changed([](QPDF &pdf) {
             embeddedStream(pdf).getDict().getKey("/Params").replaceKey(
                 "/Size", QPDFObjectHandle::newInteger(100));
         });
     },
     "The embedded file's /Size is not its length"},
    {"anotherXml",
     [] {
         // The number is changed and /Size is updated to the new length. The expected fault is the
         // byte comparison with the XML file given.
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
         // The same edit, but /Size is not updated. The row expects only the fault that the new
         // number is not in the page text.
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
         // Ends inside a start tag, so the XML parser must reject it.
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
         // Changes the PDF/A part declared in XMP from 3 to 2.
         return withXmp(
             soundXmp().replace("<pdfaid:part>3</pdfaid:part>", "<pdfaid:part>2</pdfaid:part>"));
     },
     "Its XMP metadata do not name PDF/A part 3."},
    {"metadataWithoutConformance",
     [] { return withXmp(soundXmp().replace("<pdfaid:conformance>B</pdfaid:conformance>", "")); },
     "Its XMP metadata name no PDF/A conformance level."},
    {"metadataWithoutExtensionSchema",
     [] {
         // The trailing "#<" matches the URI only where it is element text, followed by '<'. The
         // xmlns declaration ends in a quote and keeps the fx prefix bound, so only the schema
         // declaration changes.
         return withXmp(soundXmp().replace("urn:factur-x:pdfa:CrossIndustryDocument:invoice:1p0#<",
                                           "urn:example<"));
     },
     "do not declare the Factur-X extension schema"},
    {"metadataOfAnotherLevel",
     [] {
         // The trailing '<' anchors the match to the element's text.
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
         // Changes the Title in the document information dictionary only, so it no longer matches
         // the XMP metadata.
         return changed([](QPDF &pdf) {
             pdf.getTrailer().getKey("/Info").replaceKey(
                 "/Title", QPDFObjectHandle::newUnicodeString("Rechnung 2025-0042"));
         });
     },
     "The document information's Title is not repeated in the XMP metadata."},
    {"linkNotMarkedForPrinting",
     [] {
         // /F 0 lacks the Print flag (bit value 4).
         return withAnnotation("<< /Type /Annot /Subtype /Link /Rect [0 0 10 10] /F 0 "
                               "/A << /S /URI /URI (https://example.com/) >> >>");
     },
     "The Link annotation on page 1 is not marked for printing."},
    {"hiddenNote",
     [] { return withAnnotation("<< /Type /Annot /Subtype /Text /Rect [0 0 10 10] /F 6 >>"); },
     "The Text annotation on page 1 is hidden, which PDF/A forbids."},
    {"soundAnnotation",
     [] { return withAnnotation("<< /Type /Annot /Subtype /Sound /Rect [0 0 10 10] /F 4 >>"); },
     "Its page 1 holds a Sound annotation, which PDF/A forbids."},
    {"launchBehindALink",
     [] {
         // A printable Link whose action is Launch. The check must find it behind an annotation as
         // well as in the catalog.
         return withAnnotation("<< /Type /Annot /Subtype /Link /Rect [0 0 10 10] /F 4 "
                               "/A << /S /Launch /F (calc) >> >>");
     },
     "It holds a Launch action, which PDF/A forbids."},
    {"openActionPrinting",
     [] {
         // Unlike the other rows, the action here is an indirect object, so the check has to
         // resolve the reference.
         return changed([](QPDF &pdf) {
             // makeIndirectObject adds the parsed dictionary to the file and returns a reference
             // to it.
             pdf.getRoot().replaceKey("/OpenAction", pdf.makeIndirectObject(QPDFObjectHandle::parse(
                                                         "<< /S /Named /N /Print >>")));
         });
     },
     "It holds a Named Print action, which PDF/A forbids."},
    {"catalogAdditionalActions",
     [] { return withCatalogUpdate(" /AA << /WC << /S /GoTo /D [0 /Fit] >> >>"); },
     "Its catalog has additional actions (/AA), which PDF/A forbids."},
    {"lzwCompressedContent", [] { return attachtest::withLzwContent(soundHybrid().pdf); },
     "It holds an LZW-compressed stream, which PDF/A forbids."},
    {"cmykColours", [] { return withPageContent("q 0 0 0 1 k Q\n"); },
     "It paints in DeviceCMYK colours, which its output intent does not describe."},
    {"outputProfileOfAScanner",
     [] {
         // Takes the first output intent's profile and reads it decoded.
         return changed([](QPDF &pdf) {
             QPDFObjectHandle profile = pdf.getRoot()
                                            .getKey("/OutputIntents")
                                            .getArrayItem(0)
                                            .getKey("/DestOutputProfile");
             const std::shared_ptr<Buffer> bytes = profile.getStreamData(qpdf_dl_all);
             std::string data(reinterpret_cast<const char *>(bytes->getBuffer()), bytes->getSize());
             // The four bytes at offset 12 of an ICC header are the profile's device class. They
             // are overwritten with "scnr".
             data.replace(12, 4, "scnr");
             // Stored back unfiltered, so the edited bytes are exactly what the check decodes.
             profile.replaceStreamData(data, QPDFObjectHandle::newNull(),
                                       QPDFObjectHandle::newNull());
         });
     },
     "Its output intent's ICC profile is of the class \"scnr\", neither an output device's nor "
     "a display's."},
    {"undeclaredXmpProperty",
     [] {
         // Inserts a property of an undeclared namespace just before fx:Version, inside the same
         // description.
         return withXmp(soundXmp().replace(
             "<fx:Version>",
             "<ex:Colour xmlns:ex=\"urn:example:1.0\">red</ex:Colour><fx:Version>"));
     },
     "Its XMP property urn:example:1.0 Colour is neither predefined nor declared in an extension "
     "schema."},
    {"attachmentOutsideAssociatedFiles",
     [] { return withAttachment("delivery.txt", "Delivery note 4711"); },
     "The embedded file \"delivery.txt\" is not listed in an /AF array."},
    {"attachmentWithoutRelationship",
     [] {
         // Unlike withAttachment, the file is also appended to /AF and has a subtype. Only
         // /AFRelationship is missing, so that is the one fault expected for it.
         return changed([](QPDF &pdf) {
             QPDFFileSpecObjectHelper spec = QPDFFileSpecObjectHelper::createFileSpec(
                 pdf, "delivery.txt",
                 QPDFEFStreamObjectHelper::createEFStream(pdf, std::string("Delivery note"))
                     .setSubtype("text/plain"));
             QPDFEmbeddedFileDocumentHelper(pdf).replaceEmbeddedFile("delivery.txt", spec);
             // Appends to the catalog's existing /AF array, which the sound hybrid carries.
             pdf.getRoot().getKey("/AF").appendItem(spec.getObjectHandle());
         });
     },
     "The embedded file \"delivery.txt\" has no /AFRelationship."},
    {"modificationTimeNotRepeated",
     [] {
         // Writes a ModDate into the document information dictionary that differs from the one in
         // the XMP metadata.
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

// On failure, all reported faults are printed, to show which texts the check gave instead.
TEST_P(HybridFault, isReported)
{
    const facturx::HybridReport report =
        facturx::checkHybridBytes(GetParam().make(), "hybrid.pdf", soundHybrid().xml);
    EXPECT_FALSE(report.isSound());
    bool found = false;
    // One match is enough; other faults the same edit causes are allowed.
    for (const QString &fault : report.faults)
        found = found || fault.contains(QLatin1String(GetParam().fault));
    EXPECT_TRUE(found) << report.faults.join(u'\n').toStdString();
}

// Each test instance is named after its row's name.
INSTANTIATE_TEST_SUITE_P(Checks, HybridFault, testing::ValuesIn(Faults),
                         [](const auto &info) { return std::string(info.param.name); });

// Overwrites 300 bytes at each twentieth of the file (part 5 of a 100,000-byte file starts at
// 25,000), alternately with NUL and '('. The only requirement is that the check reports rather
// than throws. The second loop cuts the file to its first tenth, two tenths and so on up to nine
// tenths, each of which must not pass.
TEST(HybridCheck, damagedBytesAreFaultsNeverErrors)
{
    const QByteArray &sound = soundHybrid().pdf;
    for (int part = 1; part < 20; ++part) {
        QByteArray damaged = sound;
        // Multiplying before dividing keeps the offset exact.
        const qsizetype at = sound.size() * part / 20;
        damaged.replace(at, 300, QByteArray(300, part % 2 ? '\0' : '('));
        facturx::HybridReport report;
        // Damage inside a font program passes qpdf's check as it passes
        // ours; what counts here is that a damaged file never throws.
        EXPECT_NO_THROW(report =
                            facturx::checkHybridBytes(damaged, "hybrid.pdf", soundHybrid().xml))
            << "damaged at " << at;
    }
    for (int part = 1; part < 10; ++part)
        EXPECT_FALSE(
            facturx::checkHybridBytes(sound.left(sound.size() * part / 10), "hybrid.pdf", {})
                .isSound());
}

// The check reads the PDF and the XML file named, nothing else: an XML file
// beside the PDF named after the number inside it is not looked at.
TEST(HybridCheck, comparesWithTheXmlNamedOnlyOrSaysItCouldNot)
{
    // Writes beside the hybrid an XML named after the invoice number, with "\r\n" added so it
    // differs from the embedded XML by two bytes.
    QTemporaryDir dir;
    const QString pdf = dir.filePath(Number + ".pdf");
    testsupport::writeBytes(pdf, soundHybrid().pdf);
    testsupport::writeBytes(dir.filePath(Number + ".xml"), soundHybrid().xml + "\r\n");

    // With no XML file named, the check is sound and gives exactly one note, even though a file
    // named after the number lies beside the PDF.
    const facturx::HybridReport alone = facturx::checkHybrid(pdf);
    EXPECT_TRUE(alone.isSound());
    EXPECT_EQ(alone.notes,
              QStringList(QStringLiteral("No XML file named to compare the embedded XML with: the "
                                         "comparison was left out.")));

    // Naming that file gives exactly one fault: the byte comparison, with the path in quotes.
    const facturx::HybridReport differing =
        facturx::checkHybrid(pdf, dir.filePath(Number + ".xml"));
    EXPECT_EQ(differing.faults,
              QStringList(QStringLiteral("The embedded XML is not byte for byte the file \"%1\".")
                              .arg(dir.filePath(Number + ".xml"))));

    // An exact copy under an unrelated name compares equal, so the file name plays no part.
    testsupport::writeBytes(dir.filePath("other.xml"), soundHybrid().xml);
    EXPECT_TRUE(facturx::checkHybrid(pdf, dir.filePath("other.xml")).isSound());
}

TEST(HybridCheck, aMissingFileIsOneFault)
{
    // A path that does not exist gives exactly this one fault and nothing else.
    const facturx::HybridReport report = facturx::checkHybrid("/nonexistent/hybrid.pdf");
    EXPECT_EQ(report.faults, QStringList("The file \"/nonexistent/hybrid.pdf\" does not exist"));
}

TEST(ExtractInvoiceXml, failsClearlyOnAPdfWithoutOne)
{
    QTemporaryDir dir;
    testsupport::writeBytes(dir.filePath("printed.pdf"), attachtest::printedInvoice(Number));
    // The call must throw AttachError. Returning normally records a failure, and another exception
    // type would escape the test.
    try {
        facturx::extractInvoiceXml(dir.filePath("printed.pdf"));
        ADD_FAILURE() << "no error";
    } catch (const attach::AttachError &e) {
        // The message gives the path in double quotes.
        EXPECT_EQ(e.message(), QStringLiteral("\"%1\" carries no embedded factur-x.xml")
                                   .arg(dir.filePath("printed.pdf")));
    }
}

} // namespace
