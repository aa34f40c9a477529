/*
 * Checks whether PDF bytes form a PDF/A-3 hybrid invoice whose name tree embeds the invoice XML
 * under one of EmbeddedNames. checkHybridBytes opens the PDF and runs its checks in turn, each
 * appending messages to the report's one list of faults. Most checks run inside guarded, so an
 * exception thrown while qpdf reads a damaged object becomes a fault instead of ending the run.
 * The structure check's result decides whether the page text is searched. The attachment found in
 * the name tree feeds the attachment, metadata and further-file checks, and the invoice parsed
 * from it supplies the profile and the invoice number. checkHybrid and extractInvoiceXml read a
 * file first and hand its bytes on.
 */
#include "hybridcheck.h"

#include "contenttext.h"
#include "dates.h"
#include "embedded.h"
#include "inputfiles.h"
#include "invoicexml.h"
#include "pdfacontent.h"
#include "xmp.h"

#include <base/boundedfile.h>
#include <cii/xmlreader.h>

#include <QDir>
#include <QFileInfo>

#include <qpdf/Buffer.hh>
#include <qpdf/Pl_Discard.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFEFStreamObjectHelper.hh>
#include <qpdf/QPDFEmbeddedFileDocumentHelper.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFFileSpecObjectHelper.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <functional>
#include <optional>
#include <set>

namespace facturx
{

namespace
{

// findAttachment tries these names in this order, and the first with an embedded file stream wins.
const char *const EmbeddedNames[] = {"factur-x.xml", "xrechnung.xml"};

QString text(const std::string &s)
{
    return QString::fromStdString(s);
}

// Parser callbacks that ignore every token: the page content is parsed only to see whether parsing
// throws.
class DiscardContents : public QPDFObjectHandle::ParserCallbacks
{
public:
    void handleObject(QPDFObjectHandle) override {}
    void handleEOF() override {}
};

// What `qpdf --check` does: the linearization hints when there are any,
// every object read and every stream decoded (within MaxDecodedBytes in
// all), and every page's content parsed; any warning on the way is a fault
// too. False when the streams decode to more than the bound: the rest of
// the check does not decode them again.
bool checkStructure(QPDF &pdf, QStringList &faults)
{
    bool bounded = true;
    try {
        if (pdf.isLinearized() && !pdf.checkLinearization())
            faults.append(QStringLiteral("Its linearization data are wrong."));
        // The decoding runs before the page parse, so a PDF whose streams exceed the bound skips
        // the parse. The parse would decode the page contents again without any bound.
        bounded = decodesWithin(pdf);
        if (!bounded) {
            faults.append(QStringLiteral("Its streams decode to more than %1.")
                              .arg(base::sizeText(MaxDecodedBytes)));
        } else {
            DiscardContents contents;
            int number = 0;
            for (QPDFPageObjectHelper &page : QPDFPageDocumentHelper(pdf).getAllPages()) {
                // Pages are numbered from 1 in the messages.
                ++number;
                // A page that fails to parse is reported, and the loop goes on with the next page.
                try {
                    page.parseContents(&contents);
                } catch (const std::exception &e) {
                    faults.append(QStringLiteral("The content of page %1 does not parse: %2")
                                      .arg(number)
                                      .arg(base::errorMessage(e)));
                }
            }
        }
    } catch (const std::exception &e) {
        faults.append(QStringLiteral("qpdf's check fails: %1").arg(base::errorMessage(e)));
    }
    // Warnings are read after the try block, so the warnings qpdf recorded before an exception are
    // still reported. Only the first warning is quoted, together with the total count.
    const std::vector<QPDFExc> warnings = pdf.getWarnings();
    if (!warnings.empty())
        faults.append(QStringLiteral("qpdf's check warns: %1 (%2 warnings)")
                          .arg(text(warnings.front().what()))
                          .arg(warnings.size()));
    return bounded;
}

// Why the bytes are no ICC profile an output intent may give: not one of
// RGB, grey or CMYK colours whose header gives their length, with as many
// components as the stream says, or one of another class than an output
// device's ("prtr") or a display's ("mntr"). Empty when they are one.
QString iccProfileFault(const QByteArray &profile, QPDFObjectHandle components)
{
    const QString damaged = QStringLiteral("Its output intent's ICC profile is damaged.");
    // ICC header layout: bytes 0-3 hold the profile size (big-endian), 12-15 the device class,
    // 16-19 the colour space and 36-39 the signature "acsp". 132 bytes is the 128-byte header plus
    // the tag count.
    if (profile.size() < 132 || profile.mid(36, 4) != "acsp")
        return damaged;
    // Reads the size big-endian. For example, bytes 00 00 0C 48 give 3144, which must equal the
    // decoded stream's length.
    const quint32 size = (quint32(uchar(profile[0])) << 24) | (quint32(uchar(profile[1])) << 16) |
                         (quint32(uchar(profile[2])) << 8) | quint32(uchar(profile[3]));
    const QByteArray space = profile.mid(16, 4);
    // n is the component count the colour space implies (RGB 3, grey 1, CMYK 4), which the
    // stream's /N must equal.
    const int n = space == "RGB " ? 3 : space == "GRAY" ? 1 : space == "CMYK" ? 4 : 0;
    if (size != quint32(profile.size()) || !components.isInteger() || components.getIntValue() != n)
        return damaged;
    const QByteArray deviceClass = profile.mid(12, 4);
    if (deviceClass != "prtr" && deviceClass != "mntr")
        return QStringLiteral("Its output intent's ICC profile is of the class \"%1\", neither an "
                              "output device's nor a display's.")
            .arg(QString::fromLatin1(deviceClass.toPercentEncoding()));
    return {};
}

// Only the first intent whose /S is /GTS_PDFA1 is examined. The return after it skips the closing
// message. A profile stream that is too large or does not decode makes streamBytes throw, and the
// caller's guard turns that into a fault.
void checkOutputIntent(QPDF &pdf, QStringList &faults)
{
    QPDFObjectHandle intents = pdf.getRoot().getKey("/OutputIntents");
    if (intents.isArray()) {
        for (QPDFObjectHandle &intent : intents.aitems()) {
            if (!intent.isDictionary() || !intent.getKey("/S").isNameAndEquals("/GTS_PDFA1"))
                continue;
            QPDFObjectHandle profile = intent.getKey("/DestOutputProfile");
            const QString fault =
                profile.isStream()
                    ? iccProfileFault(
                          streamBytes(profile, QStringLiteral("Its output intent's ICC profile")),
                          profile.getDict().getKey("/N"))
                    : QStringLiteral("Its output intent's ICC profile is damaged.");
            if (!fault.isEmpty())
                faults.append(fault);
            return;
        }
    }
    faults.append(QStringLiteral("It has no PDF/A output intent with an ICC profile."));
}

// The invoice XML found by name in the name tree, with its decoded bytes kept for parsing, the
// report and the comparison.
struct Attachment {
    QString name;
    QPDFObjectHandle fileSpec;
    QPDFObjectHandle stream;
    QByteArray bytes;
};

// Looks the names up in the embedded-files name tree instead of walking all objects. streamBytes
// throws when the data exceed cii::MaxXmlBytes or do not decode, and each caller catches that.
std::optional<Attachment> findAttachment(QPDF &pdf)
{
    QPDFEmbeddedFileDocumentHelper files(pdf);
    for (const char *name : EmbeddedNames) {
        const std::shared_ptr<QPDFFileSpecObjectHelper> spec = files.getEmbeddedFile(name);
        if (!spec)
            continue;
        QPDFObjectHandle stream = spec->getEmbeddedFileStream();
        if (!stream.isStream())
            continue;
        return Attachment{
            QString::fromLatin1(name), spec->getObjectHandle(), stream,
            streamBytes(stream, QStringLiteral("The embedded file %1").arg(QLatin1String(name)),
                        cii::MaxXmlBytes)};
    }
    return std::nullopt;
}

void checkAttachment(QPDF &pdf, const Attachment &attachment, const cii::GuidelineProfile &profile,
                     QStringList &faults)
{
    QPDFObjectHandle spec = attachment.fileSpec;
    // Both /F and /UF must equal the name the attachment was found under. key + 1 drops the
    // leading slash for the message.
    for (const char *key : {"/F", "/UF"}) {
        QPDFObjectHandle name = spec.getKey(key);
        if (!name.isString() || text(name.getUTF8Value()) != attachment.name)
            faults.append(QStringLiteral("The Filespec dictionary's %1 is not \"%2\".")
                              .arg(QLatin1String(key + 1), attachment.name));
    }
    // The profile gives the relationship without a slash, so one is prefixed to compare it as a
    // PDF name.
    if (!spec.getKey("/AFRelationship")
             .isNameAndEquals(std::string("/").append(profile.relationship)))
        faults.append(QStringLiteral("The Filespec dictionary's /AFRelationship is not /%1.")
                          .arg(QLatin1String(profile.relationship)));

    bool listed = false;
    QPDFObjectHandle associated = pdf.getRoot().getKey("/AF");
    // Only an indirect Filespec can be matched by object number, so a direct one always counts as
    // unlisted.
    if (associated.isArray() && spec.isIndirect()) {
        for (QPDFObjectHandle &item : associated.aitems())
            listed = listed || (item.isIndirect() && item.getObjGen() == spec.getObjGen());
    }
    if (!listed)
        faults.append(
            QStringLiteral("The catalog's /AF array does not list %1.").arg(attachment.name));

    QPDFEFStreamObjectHelper stream(attachment.stream);
    if (stream.getSubtype() != "text/xml")
        faults.append(QStringLiteral("The embedded file's /Subtype is not text/xml."));
    if (!parsePdfDate(text(stream.getCreationDate())))
        faults.append(QStringLiteral("The embedded file has no /CreationDate."));
    if (!parsePdfDate(text(stream.getModDate())))
        faults.append(QStringLiteral("The embedded file has no /ModDate."));
    // An empty attachment is a fault even when its /Size is 0.
    if (qsizetype(stream.getSize()) != attachment.bytes.size() || attachment.bytes.isEmpty())
        faults.append(QStringLiteral("The embedded file's /Size is not its length of %1 bytes.")
                          .arg(attachment.bytes.size()));
}

// The Filespec dictionaries that an /AF array lists, wherever it stands
// (the catalog, a page, an annotation).
std::set<QPDFObjGen> associatedFiles(QPDF &pdf)
{
    std::set<QPDFObjGen> listed;
    // Only indirect entries are recorded, since a direct entry has no object number to match a
    // Filespec against.
    forEachDictionary(pdf, [&](QPDFObjectHandle dictionary) {
        QPDFObjectHandle files = dictionary.getKey("/AF");
        if (!files.isArray())
            return;
        for (QPDFObjectHandle &file : files.aitems()) {
            if (file.isIndirect())
                listed.insert(file.getObjGen());
        }
    });
    return listed;
}

// What PDF/A-3 asks of an embedded file beside the invoice: associated
// through an /AF array, with its relationship and its MIME type.
QStringList furtherFileFaults(const EmbeddedFile &file, const std::set<QPDFObjGen> &associated)
{
    QPDFObjectHandle spec = file.fileSpec;
    QPDFObjectHandle stream = file.stream;
    QStringList faults;
    // Membership is tested by object number, so a direct Filespec dictionary is always reported as
    // unlisted.
    if (!spec.isIndirect() || !associated.count(spec.getObjGen()))
        faults.append(QStringLiteral("The embedded file \"%1\" is not listed in an /AF array.")
                          .arg(file.name));
    // Any name is accepted here; only the invoice attachment must carry its profile's
    // relationship.
    if (!spec.getKey("/AFRelationship").isName())
        faults.append(
            QStringLiteral("The embedded file \"%1\" has no /AFRelationship.").arg(file.name));
    if (!stream.getDict().getKey("/Subtype").isName())
        faults.append(
            QStringLiteral("The embedded file \"%1\" has no MIME type (/Subtype).").arg(file.name));
    return faults;
}

std::optional<QString> infoText(QPDFObjectHandle info, const char *key)
{
    // nullopt when the key is absent or is not a string. A present but empty string comes back
    // empty, and the text comparison below skips it.
    QPDFObjectHandle value = info.getKey(key);
    if (!value.isString())
        return std::nullopt;
    return text(value.getUTF8Value());
}

void checkInfoRepeated(QPDF &pdf, const XmpFacts &xmp, QStringList &faults)
{
    QPDFObjectHandle info = pdf.getTrailer().getKey("/Info");
    if (!info.isDictionary())
        return;
    // Pairs each Info key with the XMP namespace and property that must carry the same text.
    struct TextEntry {
        const char *key;
        const QString &namespaceUri;
        const char *property;
    };
    const TextEntry texts[] = {
        {"/Title", DcNamespace, "title"},          {"/Author", DcNamespace, "creator"},
        {"/Subject", DcNamespace, "description"},  {"/Keywords", PdfNamespace, "Keywords"},
        {"/Creator", XmpNamespace, "CreatorTool"}, {"/Producer", PdfNamespace, "Producer"},
    };
    for (const TextEntry &entry : texts) {
        const std::optional<QString> value = infoText(info, entry.key);
        // The optional is compared with the value, so an absent XMP property fails the comparison
        // too.
        if (value && !value->isEmpty() &&
            xmp.property(entry.namespaceUri, QLatin1String(entry.property)) != *value)
            faults.append(
                QStringLiteral("The document information's %1 is not repeated in the XMP metadata.")
                    .arg(QLatin1String(entry.key + 1)));
    }
    const std::pair<const char *, const char *> dates[] = {{"/CreationDate", "CreateDate"},
                                                           {"/ModDate", "ModifyDate"}};
    for (const auto &[key, property] : dates) {
        const std::optional<QString> value = infoText(info, key);
        if (!value)
            continue;
        const std::optional<QDateTime> inInfo = parsePdfDate(*value);
        const std::optional<QString> inXmp = xmp.property(XmpNamespace, QLatin1String(property));
        const std::optional<QDateTime> inXmpTime = inXmp ? parseXmpDate(*inXmp) : std::nullopt;
        // The dates are compared as instants, so "D:20260205093000+01'00'" matches
        // "2026-02-05T08:30:00Z". An Info date or XMP date that does not parse is itself a fault.
        if (!inInfo || !inXmpTime || *inInfo != *inXmpTime)
            faults.append(
                QStringLiteral("The document information's %1 is not repeated in the XMP metadata.")
                    .arg(QLatin1String(key + 1)));
    }
}

void checkMetadata(QPDF &pdf, const QString &embeddedName, const cii::GuidelineProfile *profile,
                   QStringList &faults)
{
    QPDFObjectHandle metadata = pdf.getRoot().getKey("/Metadata");
    if (!metadata.isStream()) {
        faults.append(QStringLiteral("It has no XMP metadata."));
        return;
    }
    QString reason;
    const std::optional<XmpFacts> xmp =
        readXmp(streamBytes(metadata, QStringLiteral("Its XMP metadata")), &reason);
    if (!xmp) {
        faults.append(QStringLiteral("Its XMP metadata do not read: %1").arg(reason));
        return;
    }
    // The part must be exactly the text "3".
    if (xmp->property(PdfaIdNamespace, QStringLiteral("part")) != QStringLiteral("3"))
        faults.append(QStringLiteral("Its XMP metadata do not name PDF/A part 3."));
    const QString conformance =
        xmp->property(PdfaIdNamespace, QStringLiteral("conformance")).value_or(QString());
    if (conformance != QStringLiteral("A") && conformance != QStringLiteral("B") &&
        conformance != QStringLiteral("U"))
        faults.append(QStringLiteral("Its XMP metadata name no PDF/A conformance level."));

    const QStringList names = {QStringLiteral("DocumentFileName"), QStringLiteral("DocumentType"),
                               QStringLiteral("Version"), QStringLiteral("ConformanceLevel")};
    bool declared = false;
    for (const XmpSchema &schema : xmp->schemas) {
        // The schema must have the Factur-X namespace URI and the prefix "fx" and must name all
        // four properties. Properties spread over several schemas do not count as declared.
        bool all = schema.namespaceUri == FacturXNamespace && schema.prefix == QStringLiteral("fx");
        for (const QString &name : names)
            all = all && schema.propertyNames.contains(name);
        declared = declared || all;
    }
    if (!declared)
        faults.append(QStringLiteral("Its XMP metadata do not declare the Factur-X extension "
                                     "schema and its properties."));

    // Without a readable invoice profile, the expected conformance level is empty, so only the
    // presence of fx:ConformanceLevel is checked.
    const std::pair<QString, QString> expected[] = {
        {QStringLiteral("DocumentType"), QStringLiteral("INVOICE")},
        {QStringLiteral("DocumentFileName"), embeddedName},
        {QStringLiteral("Version"), QStringLiteral("1.0")},
        {QStringLiteral("ConformanceLevel"),
         profile ? QString::fromLatin1(profile->conformanceLevel) : QString()},
    };
    for (const auto &[name, value] : expected) {
        const std::optional<QString> actual = xmp->property(FacturXNamespace, name);
        if (!actual || (!value.isEmpty() && *actual != value))
            faults.append(value.isEmpty()
                              ? QStringLiteral("Its XMP metadata do not give fx:%1.").arg(name)
                              : QStringLiteral("Its XMP metadata do not give fx:%1 as \"%2\".")
                                    .arg(name, value));
    }
    // Each property the XMP data use without a predefined or declared schema gives one fault.
    for (const QString &property : undeclaredProperties(*xmp))
        faults.append(QStringLiteral("Its XMP property %1 is neither predefined nor declared in "
                                     "an extension schema.")
                          .arg(property));
    checkInfoRepeated(pdf, *xmp, faults);
}

// Runs one check; a damaged object that qpdf cannot read on the way is a
// fault of the check, not an error of the caller.
void guarded(QStringList &faults, const QString &check, const std::function<void()> &run)
{
    // The check's name goes into the message, e.g. "The output intent cannot be checked: …".
    // Faults the check appended before throwing stay in the list.
    try {
        run();
    } catch (const std::exception &e) {
        faults.append(
            QStringLiteral("The %1 cannot be checked: %2").arg(check, base::errorMessage(e)));
    }
}

} // namespace

HybridReport checkHybridBytes(const QByteArray &bytes, const QString &fileName,
                              const QByteArray &expectedXml)
{
    HybridReport report;
    std::unique_ptr<QPDF> pdf;
    try {
        // A PDF that cannot be opened ends the check with that single fault.
        pdf = openPdf(bytes, fileName);
    } catch (const HybridError &e) {
        report.faults.append(e.message());
        return report;
    }
    QStringList &faults = report.faults;
    // The structure check runs first. It alone decodes every stream, and its result later decides
    // whether the page text is read.
    const bool decodable = checkStructure(*pdf, faults);
    guarded(faults, QStringLiteral("content"), [&] { faults.append(contentFaults(*pdf)); });
    guarded(faults, QStringLiteral("compression and annotations"), [&] {
        faults.append(compressionFaults(*pdf));
        faults.append(unprintedAnnotations(*pdf));
    });
    guarded(faults, QStringLiteral("output intent"), [&] { checkOutputIntent(*pdf, faults); });

    std::optional<Attachment> attachment;
    // findAttachment runs outside guarded, so its failure gets a message of its own and leaves
    // attachment empty. Everything after then runs as for a missing attachment, so the "carries no
    // embedded" fault follows too.
    try {
        attachment = findAttachment(*pdf);
    } catch (const std::exception &e) {
        faults.append(
            QStringLiteral("Its embedded file cannot be read: %1").arg(base::errorMessage(e)));
    }
    guarded(faults, QStringLiteral("embedded files"), [&] {
        // The /AF lists are gathered once and shared by every further file's check.
        const std::set<QPDFObjGen> associated = associatedFiles(*pdf);
        for (const EmbeddedFile &file : embeddedFiles(*pdf)) {
            // The invoice attachment is skipped by its stream's object number, so it never counts
            // as a further invoice document.
            if (attachment && file.stream.getObjGen() == attachment->stream.getObjGen())
                continue;
            if (isInvoiceDocument(file))
                faults.append(QStringLiteral("It carries a further invoice document, \"%1\": a "
                                             "hybrid carries one invoice only.")
                                  .arg(file.name));
            // Every further file is checked for association, relationship and MIME type, whether
            // or not it is an invoice.
            faults.append(furtherFileFaults(file, associated));
        }
    });
    std::optional<InvoiceXml> invoice;
    if (!attachment) {
        faults.append(
            QStringLiteral("It carries no embedded %1 in its name tree.").arg(EmbeddedXmlName));
    } else {
        // The bytes go into the report before parsing, so XML that does not read can still be
        // extracted and compared.
        report.xml = attachment->bytes;
        try {
            invoice = readInvoiceXml(attachment->bytes, attachment->name);
            // When readInvoiceXml throws, invoice stays empty, so the page-text search is skipped
            // and the metadata check gets no profile.
            report.invoiceNumber = invoice->invoiceNumber;
        } catch (const HybridError &e) {
            faults.append(e.message());
        }
        // Without a readable profile the relationship is checked against
        // the one an EN 16931 invoice asks for.
        guarded(faults, QStringLiteral("embedded file"), [&] {
            checkAttachment(
                *pdf, *attachment,
                invoice ? *invoice->profile : *cii::profileOf(u"urn:cen.eu:en16931:2017"), faults);
        });
    }
    guarded(faults, QStringLiteral("XMP metadata"), [&] {
        // Without an attachment, the name expected in fx:DocumentFileName falls back to
        // EmbeddedXmlName.
        checkMetadata(*pdf, attachment ? attachment->name : EmbeddedXmlName,
                      invoice ? invoice->profile : nullptr, faults);
    });

    // The text would decode the streams again, without the bound.
    if (invoice && decodable &&
        !containsNumber(pageTexts(*pdf).join(u'\n'), invoice->invoiceNumber))
        faults.append(QStringLiteral("The invoice number %1 is not in the text of its pages.")
                          .arg(invoice->invoiceNumber));
    // A null expectedXml means no comparison here. checkHybrid passes a null array and compares
    // the bytes itself, so its message can name the XML file.
    if (!expectedXml.isNull() && attachment && attachment->bytes != expectedXml)
        faults.append(QStringLiteral("The embedded XML is not byte for byte the XML file."));
    return report;
}

HybridReport checkHybrid(const QString &pdfFile, const QString &xmlFile)
{
    QByteArray bytes;
    try {
        bytes = readInputFile(pdfFile);
    } catch (const HybridError &e) {
        // A PDF that cannot be read gets no further checks.
        return HybridReport{{e.message()}, {}, {}, {}};
    }
    HybridReport report = checkHybridBytes(bytes, pdfFile, QByteArray());
    // With no embedded XML, or an empty one, there is nothing to compare the XML file with.
    if (report.xml.isEmpty())
        return report;

    if (xmlFile.isEmpty()) {
        // The missing XML file is a note, not a fault, so it alone does not fail the check.
        report.notes.append(QStringLiteral(
            "No XML file named to compare the embedded XML with: the comparison was left out."));
        return report;
    }
    try {
        // readXmlFile's errors become faults of the report instead of escaping to the caller.
        if (readXmlFile(xmlFile) != report.xml)
            report.faults.append(
                QStringLiteral("The embedded XML is not byte for byte the file \"%1\".")
                    .arg(xmlFile));
    } catch (const HybridError &e) {
        report.faults.append(e.message());
    }
    return report;
}

QByteArray extractInvoiceXml(const QString &pdfFile)
{
    // Errors from reading or opening the file propagate as readInputFile and openPdf throw them.
    // Only failures in the name tree or in decoding are rethrown with the file's name.
    const QByteArray bytes = readInputFile(pdfFile);
    const std::unique_ptr<QPDF> pdf = openPdf(bytes, pdfFile);
    try {
        if (const std::optional<Attachment> attachment = findAttachment(*pdf))
            return attachment->bytes;
    } catch (const std::exception &e) {
        throw HybridError(QStringLiteral("The embedded XML of \"%1\" cannot be read: %2")
                              .arg(pdfFile, base::errorMessage(e)));
    }
    throw HybridError(
        QStringLiteral("\"%1\" carries no embedded %2").arg(pdfFile, EmbeddedXmlName));
}

} // namespace facturx
