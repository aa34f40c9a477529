#pragma once

// The XMP metadata of a hybrid invoice: written from the document
// information and the Factur-X properties, and read back for the check.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace facturx
{

inline const QString FacturXNamespace =
    QStringLiteral("urn:factur-x:pdfa:CrossIndustryDocument:invoice:1p0#");
inline const QString PdfaIdNamespace = QStringLiteral("http://www.aiim.org/pdfa/ns/id/");
inline const QString DcNamespace = QStringLiteral("http://purl.org/dc/elements/1.1/");
inline const QString XmpNamespace = QStringLiteral("http://ns.adobe.com/xap/1.0/");
inline const QString PdfNamespace = QStringLiteral("http://ns.adobe.com/pdf/1.3/");

// The texts of the document information dictionary that XMP repeats; an
// empty text or an invalid time is not in the dictionary.
struct DocumentInfo {
    QString title;
    QString author;
    QString subject;
    QString keywords;
    QString creator;
    QString producer;
    QDateTime created;
    QDateTime modified;
};

struct FacturXProperties {
    QString documentType; // "INVOICE"
    QString fileName;     // "factur-x.xml"
    QString version;      // "1.0"
    QString conformanceLevel;
};

// A complete XMP packet for PDF/A-3b with the Factur-X extension schema and
// its four properties, the document information repeated as PDF/A asks
// (dc:title, dc:creator, dc:description, pdf:Keywords, xmp:CreatorTool,
// pdf:Producer, xmp:CreateDate, xmp:ModifyDate), and xmp:MetadataDate.
QByteArray makeXmp(const DocumentInfo &info, const FacturXProperties &facturX,
                   const QDateTime &metadataDate);

// An extension schema declared in the metadata (pdfaExtension:schemas).
struct XmpSchema {
    QString namespaceUri;
    QString prefix;
    QStringList propertyNames;
};

// What the check reads of an XMP packet: the simple properties of every
// rdf:Description, by namespace and local name (a language alternative or
// an ordered array gives the text of its first item), and the extension
// schemas.
struct XmpFacts {
    QMap<std::pair<QString, QString>, QString> properties;
    QList<XmpSchema> schemas;

    std::optional<QString> property(const QString &namespaceUri, const QString &name) const;
};

// The properties of the facts in neither a schema PDF/A predefines (XMP's
// own, Dublin Core, Adobe PDF, Photoshop, Camera Raw, EXIF, TIFF, PDF/A
// identification) nor an extension schema they declare with that namespace
// and name, each as "namespace name" ("urn:example:1.0 Colour"), in order.
QStringList undeclaredProperties(const XmpFacts &facts);

// nullopt, with the reason in error, when the packet is not well-formed XML
// or holds no rdf:RDF.
std::optional<XmpFacts> readXmp(const QByteArray &packet, QString *error);

} // namespace facturx
