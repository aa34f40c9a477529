/*
 * Joins a printed invoice PDF and its invoice XML into one hybrid PDF. makeHybrid refuses an
 * output that is one of the inputs, reads and parses the XML, opens the PDF and requires its page
 * text to hold the XML's invoice number. When the printed content shows no PDF/A-3b faults, the
 * printed PDF itself is joined; otherwise Ghostscript's conversion is joined, after its text is
 * compared with the print and the printed document information is carried over. joined adds the
 * output intent, print flags, the embedded XML with /AF entries, updated information and new XMP
 * metadata, and writes to memory; those bytes must pass the hybrid check before they replace the
 * output file.
 */
#include "hybrid.h"

#include "pdfa.h"

#include <base/boundedfile.h>
#include <base/replacefile.h>
#include <facturx/contenttext.h>
#include <facturx/dates.h>
#include <facturx/embedded.h>
#include <facturx/hybridcheck.h>
#include <facturx/inputfiles.h>
#include <facturx/invoicexml.h>
#include <facturx/pdfacontent.h>
#include <facturx/xmp.h>

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <optional>
#include <set>

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFEFStreamObjectHelper.hh>
#include <qpdf/QPDFEmbeddedFileDocumentHelper.hh>
#include <qpdf/QPDFFileSpecObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <sys/stat.h>

namespace attach
{

namespace
{

std::string latin(const QString &text)
{
    return text.toStdString();
}

void addOutputIntent(QPDF &pdf)
{
    // The sRGB ICC profile becomes the output intent; /N 3 gives its three colour components.
    const QByteArray profile = facturx::readInputFile(SrgbProfileFile);
    QPDFObjectHandle icc = pdf.newStream(profile.toStdString());
    icc.getDict().replaceKey("/N", QPDFObjectHandle::newInteger(3));
    QPDFObjectHandle intent = QPDFObjectHandle::newDictionary();
    intent.replaceKey("/Type", QPDFObjectHandle::newName("/OutputIntent"));
    intent.replaceKey("/S", QPDFObjectHandle::newName("/GTS_PDFA1"));
    intent.replaceKey("/OutputConditionIdentifier", QPDFObjectHandle::newString("sRGB"));
    intent.replaceKey("/Info", QPDFObjectHandle::newString("sRGB IEC61966-2.1"));
    intent.replaceKey("/RegistryName", QPDFObjectHandle::newString("http://www.color.org"));
    intent.replaceKey("/DestOutputProfile", icc);
    // Replaces any output intents the PDF had with this single one.
    pdf.getRoot().replaceKey("/OutputIntents",
                             QPDFObjectHandle::newArray({pdf.makeIndirectObject(intent)}));
}

// The catalog's /AF array with every file the PDF carries listed in it,
// each with a relationship and a MIME type.
QPDFObjectHandle associatedFiles(QPDF &pdf, const QString &pdfFile)
{
    // Starts from a copy of any existing /AF array so its entries stay, and remembers their
    // objects so a file is not listed twice.
    QPDFObjectHandle listed = pdf.getRoot().getKey("/AF");
    QPDFObjectHandle files = listed.isArray()
                                 ? QPDFObjectHandle::newArray(listed.getArrayAsVector())
                                 : QPDFObjectHandle::newArray();
    std::set<QPDFObjGen> seen;
    for (QPDFObjectHandle &file : files.aitems()) {
        if (file.isIndirect())
            seen.insert(file.getObjGen());
    }
    for (const facturx::EmbeddedFile &file : facturx::embeddedFiles(pdf)) {
        QPDFObjectHandle spec = file.fileSpec;
        // /AF must refer to the file specification as an object of its own, which needs it to be
        // indirect.
        if (!spec.isIndirect())
            throw AttachError(QStringLiteral("\"%1\" carries the file \"%2\" inside another "
                                             "object, where /AF cannot list it")
                                  .arg(pdfFile, file.name));
        // The relationship and the stream's MIME subtype are filled in only where missing, so
        // values already present stay.
        if (!spec.getKey("/AFRelationship").isName())
            spec.replaceKey("/AFRelationship", QPDFObjectHandle::newName("/Unspecified"));
        QPDFEFStreamObjectHelper stream(file.stream);
        if (stream.getSubtype().empty())
            stream.setSubtype("application/octet-stream");
        // insert().second is false for a specification already in /AF, so each one is appended
        // once.
        if (seen.insert(spec.getObjGen()).second)
            files.appendItem(spec);
    }
    return files;
}

void embedXml(QPDF &pdf, QPDFObjectHandle associated, const QByteArray &xml, const QString &xmlFile,
              const cii::GuidelineProfile &profile)
{
    const QFileInfo info(xmlFile);
    const QDateTime modified = info.lastModified();
    // Falls back to the modification time where the file system reports no birth time.
    const QDateTime created = info.birthTime().isValid() ? info.birthTime() : modified;

    QPDFEFStreamObjectHelper stream = QPDFEFStreamObjectHelper::createEFStream(
        pdf, std::string(xml.constData(), size_t(xml.size())));
    stream.setSubtype("text/xml")
        .setCreationDate(latin(facturx::pdfDate(created)))
        .setModDate(latin(facturx::pdfDate(modified)));
    QPDFFileSpecObjectHelper spec =
        QPDFFileSpecObjectHelper::createFileSpec(pdf, latin(facturx::EmbeddedXmlName), stream);
    spec.setDescription("Factur-X invoice");
    QPDFObjectHandle specObject = spec.getObjectHandle();
    // The profile's relationship gets a leading slash to become a PDF name.
    specObject.replaceKey("/AFRelationship",
                          QPDFObjectHandle::newName(std::string("/").append(profile.relationship)));
    // Stored under the fixed embedded name, replacing any earlier file of that name, and added to
    // the /AF list, which is then set on the catalog.
    QPDFEmbeddedFileDocumentHelper(pdf).replaceEmbeddedFile(latin(facturx::EmbeddedXmlName), spec);
    associated.appendItem(specObject);
    pdf.getRoot().replaceKey("/AF", associated);
}

void markForPrinting(QPDF &pdf)
{
    facturx::forEachAnnotation(pdf, [](QPDFObjectHandle annotation, int) {
        // Popup annotations are left alone; every other one gets the print flag ORed into its
        // flags, taken as 0 when it has none.
        if (annotation.getKey("/Subtype").isNameAndEquals("/Popup"))
            return;
        QPDFObjectHandle flags = annotation.getKey("/F");
        annotation.replaceKey(
            "/F", QPDFObjectHandle::newInteger((flags.isInteger() ? flags.getIntValue() : 0) |
                                               facturx::PrintFlag));
    });
}

QString infoText(QPDFObjectHandle info, const char *key)
{
    QPDFObjectHandle value = info.getKey(key);
    // Any value that is not a string reads as empty.
    return value.isString() ? QString::fromStdString(value.getUTF8Value()) : QString();
}

QPDFObjectHandle documentInfo(QPDF &pdf)
{
    QPDFObjectHandle trailer = pdf.getTrailer();
    QPDFObjectHandle info = trailer.getKey("/Info");
    // Creates an indirect /Info dictionary when the trailer has none or holds something else, so
    // callers can always write into it.
    if (!info.isDictionary()) {
        info = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
        trailer.replaceKey("/Info", info);
    }
    return info;
}

// What Ghostscript's conversion drops or replaces of the printed document
// information, carried over as printed.
void keepPrintedInfo(QPDF &printed, QPDF &converted)
{
    QPDFObjectHandle from = printed.getTrailer().getKey("/Info");
    // Nothing is carried over when the printed file has no information dictionary.
    if (!from.isDictionary())
        return;
    QPDFObjectHandle into = documentInfo(converted);
    for (const char *key :
         {"/Title", "/Author", "/Subject", "/Keywords", "/Creator", "/CreationDate"}) {
        QPDFObjectHandle value = from.getKey(key);
        if (value.isString())
            into.replaceKey(key, QPDFObjectHandle::newString(value.getStringValue()));
    }
}

// Keeps the creation time where it reads and is no later than now (else
// sets it to now) and sets the modification time to now; returns what the
// XMP metadata must repeat.
facturx::DocumentInfo updateInfo(QPDF &pdf, const QDateTime &now)
{
    QPDFObjectHandle info = documentInfo(pdf);
    facturx::DocumentInfo result;
    result.title = infoText(info, "/Title");
    result.author = infoText(info, "/Author");
    result.subject = infoText(info, "/Subject");
    result.keywords = infoText(info, "/Keywords");
    result.creator = infoText(info, "/Creator");
    result.producer = infoText(info, "/Producer");
    // A missing or unreadable date gives no value; one later than now is treated the same. A
    // printed date of tomorrow becomes now, while one from a minute ago is kept.
    const std::optional<QDateTime> created = facturx::parsePdfDate(infoText(info, "/CreationDate"));
    const bool kept = created && *created <= now;
    result.created = kept ? *created : now;
    result.modified = now;
    if (!kept)
        info.replaceKey("/CreationDate",
                        QPDFObjectHandle::newString(latin(facturx::pdfDate(result.created))));
    info.replaceKey("/ModDate",
                    QPDFObjectHandle::newString(latin(facturx::pdfDate(result.modified))));
    return result;
}

void replaceMetadata(QPDF &pdf, const facturx::DocumentInfo &info,
                     const cii::GuidelineProfile &profile, const QDateTime &now)
{
    // The XMP carries the document type INVOICE, the embedded file name, version 1.0 and the
    // profile's conformance level, and repeats the information values so both agree.
    const QByteArray xmp =
        facturx::makeXmp(info,
                         {QStringLiteral("INVOICE"), facturx::EmbeddedXmlName,
                          QStringLiteral("1.0"), QString::fromLatin1(profile.conformanceLevel)},
                         now);
    QPDFObjectHandle metadata = pdf.newStream(xmp.toStdString());
    metadata.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/Metadata"));
    metadata.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/XML"));
    // Any earlier metadata stream is replaced.
    pdf.getRoot().replaceKey("/Metadata", metadata);
}

QByteArray written(QPDF &pdf)
{
    QPDFWriter writer(pdf);
    writer.setOutputMemory();
    // PDF/A-3 builds on PDF 1.7, so the version is raised to at least that.
    writer.setMinimumPDFVersion("1.7");
    // LZW data, which PDF/A forbids, are written deflated.
    writer.setDecodeLevel(qpdf_dl_generalized);
    writer.setCompressStreams(true);
    writer.write();
    const std::shared_ptr<Buffer> buffer = writer.getBufferSharedPointer();
    return QByteArray(reinterpret_cast<const char *>(buffer->getBuffer()),
                      qsizetype(buffer->getSize()));
}

QByteArray joined(QPDF &pdf, const QString &pdfFile, const QByteArray &xml, const QString &xmlFile,
                  const facturx::InvoiceXml &invoice, const QDateTime &now)
{
    try {
        // Every step changes the PDF in place. associatedFiles runs before embedXml appends the
        // XML, and updateInfo runs before replaceMetadata, so the XMP repeats the information just
        // written.
        addOutputIntent(pdf);
        markForPrinting(pdf);
        // LibreOffice's checksum of the printed file, which the join makes untrue.
        pdf.getTrailer().removeKey("/DocChecksum");
        embedXml(pdf, associatedFiles(pdf, pdfFile), xml, xmlFile, *invoice.profile);
        replaceMetadata(pdf, updateInfo(pdf, now), *invoice.profile, now);
        return written(pdf);
    } catch (const AttachError &) {
        throw;
    } catch (const std::exception &e) {
        throw AttachError(QStringLiteral("Cannot join \"%1\" and \"%2\": %3")
                              .arg(pdfFile, xmlFile, base::errorMessage(e)));
    }
}

// Whether the two names lead to the same file on disk.
bool sameFile(const QString &a, const QString &b)
{
    // Comparing device and inode catches one file under two names; a name that does not exist yet
    // never matches, so a new output passes.
    struct stat first;
    struct stat second;
    return ::stat(QFile::encodeName(a).constData(), &first) == 0 &&
           ::stat(QFile::encodeName(b).constData(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// What the printed PDF is, as far as the join asks: its text page by page
// and why its content cannot stay in a PDF/A-3b. Throws AttachError when it
// decodes beyond its bound, already carries an invoice document (a hybrid
// with two) or cannot be read.
struct Printed {
    QStringList pages;
    QStringList contentFaults;
};

Printed readPrinted(QPDF &pdf, const QString &pdfFile)
{
    try {
        // Checked before any text or content is read from the streams.
        if (!facturx::decodesWithin(pdf))
            throw AttachError(QStringLiteral("The streams of \"%1\" decode to more than %2")
                                  .arg(pdfFile, base::sizeText(facturx::MaxDecodedBytes)));
        for (const facturx::EmbeddedFile &file : facturx::embeddedFiles(pdf)) {
            // Any embedded invoice document refuses the PDF outright.
            if (facturx::isInvoiceDocument(file))
                throw AttachError(QStringLiteral("\"%1\" already carries an invoice document, "
                                                 "\"%2\": a hybrid carries one invoice only")
                                      .arg(pdfFile, file.name));
        }
        Printed printed{facturx::pageTexts(pdf), {}};
        // A failure to inspect the content becomes a content fault, so makeHybrid converts such a
        // PDF instead of refusing it.
        try {
            printed.contentFaults = facturx::contentFaults(pdf);
        } catch (const std::exception &e) {
            printed.contentFaults = QStringList(
                QStringLiteral("Its content cannot be read: %1").arg(base::errorMessage(e)));
        }
        return printed;
    } catch (const AttachError &) {
        throw;
    } catch (const std::exception &e) {
        throw AttachError(
            QStringLiteral("\"%1\" cannot be read: %2").arg(pdfFile, base::errorMessage(e)));
    }
}

} // namespace

HybridMade makeHybrid(const QString &pdfFile, const QString &xmlFile, const QString &outFile,
                      const QDateTime &now)
{
    // Done first, before any input is read.
    for (const QString &input : {pdfFile, xmlFile}) {
        if (sameFile(outFile, input))
            throw AttachError(
                QStringLiteral("The output \"%1\" is the input \"%2\": choose another name")
                    .arg(outFile, input));
    }
    const QByteArray xml = facturx::readXmlFile(xmlFile);
    // The XML is parsed before the PDF is opened, so a bad XML is reported first.
    const facturx::InvoiceXml invoice = facturx::readInvoiceXml(xml, xmlFile);
    const QByteArray printedBytes = facturx::readInputFile(pdfFile);
    const std::unique_ptr<QPDF> printedPdf = facturx::openPdf(printedBytes, pdfFile);
    const Printed printed = readPrinted(*printedPdf, pdfFile);
    // The number is searched in the text of all pages joined by newlines.
    if (!facturx::containsNumber(printed.pages.join(u'\n'), invoice.invoiceNumber))
        throw AttachError(
            QStringLiteral("The text of \"%1\" does not hold the invoice number %2 of \"%3\"")
                .arg(pdfFile, invoice.invoiceNumber, xmlFile));

    QByteArray hybrid;
    // Without content faults the printed PDF is joined as it is; otherwise its original bytes are
    // converted.
    if (printed.contentFaults.isEmpty()) {
        hybrid = joined(*printedPdf, pdfFile, xml, xmlFile, invoice, now);
    } else {
        // The reason for the conversion belongs to each of its failures.
        const QString why = madeHow({invoice.invoiceNumber, printed.contentFaults});
        try {
            // Converts the original bytes, not the parsed printedPdf.
            const QByteArray pdfa = convertToPdfA(printedBytes, pdfFile);
            const std::unique_ptr<QPDF> converted = facturx::openPdf(pdfa, pdfFile);
            try {
                // The converted pages must still carry the printed text; then the printed title,
                // author and the rest replace what the conversion set.
                requireTextKept(printed.pages, facturx::pageTexts(*converted), pdfFile);
                keepPrintedInfo(*printedPdf, *converted);
            } catch (const AttachError &) {
                throw;
            } catch (const std::exception &e) {
                throw AttachError(QStringLiteral("Ghostscript's PDF/A of \"%1\" cannot be read: %2")
                                      .arg(pdfFile, base::errorMessage(e)));
            }
            hybrid = joined(*converted, pdfFile, xml, xmlFile, invoice, now);
        } catch (const AttachError &e) {
            // Every AttachError on this path gets the reason appended, as in "<message> (converted
            // by Ghostscript: <faults>)".
            throw AttachError(QStringLiteral("%1 (%2)").arg(e.message(), why));
        }
    }
    // The finished bytes are checked together with the XML before anything reaches disk.
    const facturx::HybridReport report = facturx::checkHybridBytes(hybrid, outFile, xml);
    if (!report.isSound())
        throw AttachError(QStringLiteral("The hybrid of \"%1\" fails its check: %2")
                              .arg(pdfFile, report.faults.join(u' ')));
    try {
        // Written only once the check passes; a file error becomes AttachError, so callers catch
        // one type.
        base::replaceFile(outFile, hybrid);
    } catch (const base::FileError &e) {
        throw AttachError(e.message());
    }
    // convertedFor stays empty when the printed PDF was kept.
    return {invoice.invoiceNumber, printed.contentFaults};
}

QString madeHow(const HybridMade &made)
{
    // With no faults this reads "its pages kept as printed"; with faults A and B it reads
    // "converted by Ghostscript: A B".
    return made.convertedFor.isEmpty()
               ? QStringLiteral("its pages kept as printed")
               : QStringLiteral("converted by Ghostscript: %1").arg(made.convertedFor.join(u' '));
}

} // namespace attach
