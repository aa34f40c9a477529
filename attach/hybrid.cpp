#include "hybrid.h"

#include "pagetext.h"
#include "pdfa.h"

#include <contenttext.h>
#include <dates.h>
#include <embedded.h>
#include <hybridcheck.h>
#include <inputfiles.h>
#include <invoicexml.h>
#include <replacefile.h>
#include <xmp.h>

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <optional>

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
    pdf.getRoot().replaceKey("/OutputIntents",
                             QPDFObjectHandle::newArray({pdf.makeIndirectObject(intent)}));
}

void embedXml(QPDF &pdf, const QByteArray &xml, const QString &xmlFile,
              const cii::GuidelineProfile &profile)
{
    const QFileInfo info(xmlFile);
    const QDateTime modified = info.lastModified();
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
    specObject.replaceKey("/AFRelationship",
                          QPDFObjectHandle::newName(std::string("/").append(profile.relationship)));
    QPDFEmbeddedFileDocumentHelper(pdf).replaceEmbeddedFile(latin(facturx::EmbeddedXmlName), spec);
    pdf.getRoot().replaceKey("/AF", QPDFObjectHandle::newArray({specObject}));
}

QString infoText(QPDFObjectHandle info, const char *key)
{
    QPDFObjectHandle value = info.getKey(key);
    return value.isString() ? QString::fromStdString(value.getUTF8Value()) : QString();
}

// The creation time the document information gives, if any.
std::optional<QDateTime> creationTime(QPDF &pdf)
{
    QPDFObjectHandle info = pdf.getTrailer().getKey("/Info");
    return info.isDictionary() ? facturx::parsePdfDate(infoText(info, "/CreationDate"))
                               : std::nullopt;
}

// Sets the creation time to the printed PDF's (else the converted one's),
// no later than now, and the modification time to now; writes both in one
// form and returns what the XMP metadata must repeat.
facturx::DocumentInfo updateInfo(QPDF &pdf, const std::optional<QDateTime> &printed,
                                 const QDateTime &now)
{
    QPDFObjectHandle trailer = pdf.getTrailer();
    QPDFObjectHandle info = trailer.getKey("/Info");
    if (!info.isDictionary()) {
        info = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
        trailer.replaceKey("/Info", info);
    }
    facturx::DocumentInfo result;
    result.title = infoText(info, "/Title");
    result.author = infoText(info, "/Author");
    result.subject = infoText(info, "/Subject");
    result.keywords = infoText(info, "/Keywords");
    result.creator = infoText(info, "/Creator");
    result.producer = infoText(info, "/Producer");
    result.created = std::min(printed.value_or(creationTime(pdf).value_or(now)), now);
    result.modified = now;
    info.replaceKey("/CreationDate",
                    QPDFObjectHandle::newString(latin(facturx::pdfDate(result.created))));
    info.replaceKey("/ModDate",
                    QPDFObjectHandle::newString(latin(facturx::pdfDate(result.modified))));
    return result;
}

void replaceMetadata(QPDF &pdf, const facturx::DocumentInfo &info,
                     const cii::GuidelineProfile &profile, const QDateTime &now)
{
    const QByteArray xmp =
        facturx::makeXmp(info,
                         {QStringLiteral("INVOICE"), facturx::EmbeddedXmlName,
                          QStringLiteral("1.0"), QString::fromLatin1(profile.conformanceLevel)},
                         now);
    QPDFObjectHandle metadata = pdf.newStream(xmp.toStdString());
    metadata.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/Metadata"));
    metadata.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/XML"));
    pdf.getRoot().replaceKey("/Metadata", metadata);
}

QByteArray written(QPDF &pdf)
{
    QPDFWriter writer(pdf);
    writer.setOutputMemory();
    writer.write();
    const std::shared_ptr<Buffer> buffer = writer.getBufferSharedPointer();
    return QByteArray(reinterpret_cast<const char *>(buffer->getBuffer()),
                      qsizetype(buffer->getSize()));
}

QByteArray joined(const QByteArray &pdfa, const QString &pdfFile,
                  const std::optional<QDateTime> &printed, const QByteArray &xml,
                  const QString &xmlFile, const facturx::InvoiceXml &invoice, const QDateTime &now)
{
    const std::unique_ptr<QPDF> pdf = facturx::openPdf(pdfa, pdfFile);
    try {
        addOutputIntent(*pdf);
        embedXml(*pdf, xml, xmlFile, *invoice.profile);
        replaceMetadata(*pdf, updateInfo(*pdf, printed, now), *invoice.profile, now);
        return written(*pdf);
    } catch (const std::exception &e) {
        throw AttachError(QStringLiteral("Cannot join \"%1\" and \"%2\": %3")
                              .arg(pdfFile, xmlFile, base::errorMessage(e)));
    }
}

// Whether the two names lead to the same file on disk.
bool sameFile(const QString &a, const QString &b)
{
    struct stat first;
    struct stat second;
    return ::stat(QFile::encodeName(a).constData(), &first) == 0 &&
           ::stat(QFile::encodeName(b).constData(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// A printed PDF that already carries an invoice would give a hybrid with two.
void refuseCarriedInvoice(const QByteArray &printed, const QString &pdfFile)
{
    const std::unique_ptr<QPDF> pdf = facturx::openPdf(printed, pdfFile);
    try {
        for (const facturx::EmbeddedFile &file : facturx::embeddedFiles(*pdf)) {
            if (facturx::isInvoiceDocument(file))
                throw AttachError(QStringLiteral("\"%1\" already carries an invoice document, "
                                                 "\"%2\": a hybrid carries one invoice only")
                                      .arg(pdfFile, file.name));
        }
    } catch (const AttachError &) {
        throw;
    } catch (const std::exception &e) {
        throw AttachError(QStringLiteral("The embedded files of \"%1\" cannot be read: %2")
                              .arg(pdfFile, base::errorMessage(e)));
    }
}

} // namespace

QString makeHybrid(const QString &pdfFile, const QString &xmlFile, const QString &outFile,
                   const QDateTime &now)
{
    for (const QString &input : {pdfFile, xmlFile}) {
        if (sameFile(outFile, input))
            throw AttachError(
                QStringLiteral("The output \"%1\" is the input \"%2\": choose another name")
                    .arg(outFile, input));
    }
    const QByteArray xml = facturx::readXmlFile(xmlFile);
    const facturx::InvoiceXml invoice = facturx::readInvoiceXml(xml, xmlFile);
    const QByteArray printed = facturx::readInputFile(pdfFile);
    refuseCarriedInvoice(printed, pdfFile);
    const std::optional<QDateTime> printedAt = creationTime(*facturx::openPdf(printed, pdfFile));
    const std::optional<QString> text = pdfText(printed);
    if (!text)
        throw AttachError(QStringLiteral("The text of \"%1\" cannot be read").arg(pdfFile));
    if (!facturx::containsNumber(*text, invoice.invoiceNumber))
        throw AttachError(
            QStringLiteral("The text of \"%1\" does not hold the invoice number %2 of \"%3\"")
                .arg(pdfFile, invoice.invoiceNumber, xmlFile));

    const QByteArray hybrid =
        joined(convertToPdfA(printed, pdfFile), pdfFile, printedAt, xml, xmlFile, invoice, now);
    const facturx::HybridReport report = facturx::checkHybridBytes(hybrid, outFile, xml);
    if (!report.isSound())
        throw AttachError(QStringLiteral("The hybrid of \"%1\" fails its check: %2")
                              .arg(pdfFile, report.faults.join(u' ')));
    try {
        base::replaceFile(outFile, hybrid);
    } catch (const base::FileError &e) {
        throw AttachError(e.message());
    }
    return invoice.invoiceNumber;
}

} // namespace attach
