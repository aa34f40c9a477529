/*
 * Writes the XMP packet of a Factur-X invoice as literal text, and reads a packet back into flat
 * facts for the check. makeXmp joins three rdf:Description blocks: the PDF/A identification with
 * the document information, the Factur-X extension schema declaration, and the four fx properties.
 * Each property with an empty value or an invalid time is left out. readXmp parses through
 * parseXml and finds the first rdf:RDF at any depth. From each rdf:Description it puts
 * attribute-form and element-form properties into one map keyed by namespace and local name, and
 * turns pdfaExtension:schemas into XmpSchema records that undeclaredProperties then matches the
 * properties against.
 */
#include "xmp.h"

#include "dates.h"
#include "xmltree.h"

namespace facturx
{

namespace
{

const QString RdfNamespace = QStringLiteral("http://www.w3.org/1999/02/22-rdf-syntax-ns#");
const QString ExtensionNamespace = QStringLiteral("http://www.aiim.org/pdfa/ns/extension/");
const QString SchemaNamespace = QStringLiteral("http://www.aiim.org/pdfa/ns/schema#");
const QString PropertyNamespace = QStringLiteral("http://www.aiim.org/pdfa/ns/property#");

QString escaped(const QString &text)
{
    // Escapes <, >, & and the double quote, so that any value stays well-formed inside an element:
    // "A & B" becomes "A &amp; B".
    return text.toHtmlEscaped();
}

struct FacturXField {
    const char *name;
    const char *description;
};

// These names are declared in the schema and written as fx elements by makeXmp, so the fx
// properties of a packet made here count as declared.
const FacturXField FacturXFields[] = {
    {"DocumentFileName", "The name of the embedded XML document"},
    {"DocumentType", "The type of the hybrid document in capital letters, e.g. INVOICE or ORDER"},
    {"Version", "The actual version of the standard applying to the embedded XML document"},
    {"ConformanceLevel", "The conformance level of the embedded XML document"},
};

QString facturXSchema()
{
    QString fields;
    for (const FacturXField &f : FacturXFields) {
        fields +=
            QStringLiteral("            <rdf:li rdf:parseType=\"Resource\">\n"
                           "             <pdfaProperty:name>%1</pdfaProperty:name>\n"
                           "             <pdfaProperty:valueType>Text</pdfaProperty:valueType>\n"
                           "             <pdfaProperty:category>external</pdfaProperty:category>\n"
                           "             <pdfaProperty:description>%2</pdfaProperty:description>\n"
                           "            </rdf:li>\n")
                .arg(QLatin1String(f.name), QLatin1String(f.description));
    }
    // The schema's namespaceURI is FacturXNamespace, the same URI the fx Description binds, which
    // is what ties the properties to this declaration.
    return QStringLiteral(
               "  <rdf:Description rdf:about=\"\"\n"
               "    xmlns:pdfaExtension=\"http://www.aiim.org/pdfa/ns/extension/\"\n"
               "    xmlns:pdfaSchema=\"http://www.aiim.org/pdfa/ns/schema#\"\n"
               "    xmlns:pdfaProperty=\"http://www.aiim.org/pdfa/ns/property#\">\n"
               "   <pdfaExtension:schemas>\n"
               "    <rdf:Bag>\n"
               "     <rdf:li rdf:parseType=\"Resource\">\n"
               "      <pdfaSchema:schema>Factur-X PDFA Extension Schema</pdfaSchema:schema>\n"
               "      <pdfaSchema:namespaceURI>%1</pdfaSchema:namespaceURI>\n"
               "      <pdfaSchema:prefix>fx</pdfaSchema:prefix>\n"
               "      <pdfaSchema:property>\n"
               "       <rdf:Seq>\n"
               "%2"
               "       </rdf:Seq>\n"
               "      </pdfaSchema:property>\n"
               "     </rdf:li>\n"
               "    </rdf:Bag>\n"
               "   </pdfaExtension:schemas>\n"
               "  </rdf:Description>\n")
        .arg(FacturXNamespace, fields);
}

QString element(const QString &name, const QString &value)
{
    // An empty value writes nothing, so an empty field is absent from the packet rather than
    // written as an empty element.
    return value.isEmpty() ? QString()
                           : QStringLiteral("   <%1>%2</%1>\n").arg(name, escaped(value));
}

QString container(const QString &name, const QString &kind, const QString &value,
                  bool languageAlternative)
{
    if (value.isEmpty())
        return {};
    // The language alternatives (dc:title, dc:description) give their single item
    // xml:lang="x-default"; the ordered dc:creator does not.
    const QString lang =
        languageAlternative ? QStringLiteral(" xml:lang=\"x-default\"") : QString();
    return QStringLiteral("   <%1><rdf:%2><rdf:li%3>%4</rdf:li></rdf:%2></%1>\n")
        .arg(name, kind, lang, escaped(value));
}

QString dateElement(const QString &name, const QDateTime &time)
{
    // An invalid time is left out, as an empty text is in element.
    return time.isValid() ? element(name, xmpDate(time)) : QString();
}

// The text of a property element: its own text, or that of the first item
// of an rdf:Alt, rdf:Seq or rdf:Bag inside it.
QString propertyText(const XmlElement &property)
{
    // The first child in the RDF namespace that holds an rdf:li decides, whatever its array kind;
    // children in other namespaces are skipped. <rdf:Alt><rdf:li>Invoice</rdf:li></rdf:Alt> gives
    // "Invoice".
    for (const XmlElement &array : property.children) {
        if (array.namespaceUri != RdfNamespace)
            continue;
        if (const XmlElement *item = array.child(RdfNamespace, QStringLiteral("li")))
            return item->text.trimmed();
    }
    return property.text.trimmed();
}

// The fields of a structured value: the children of an rdf:li with
// rdf:parseType="Resource", or those of an rdf:Description inside it.
const XmlElement &resourceFields(const XmlElement &item)
{
    const XmlElement *description = item.child(RdfNamespace, QStringLiteral("Description"));
    return description ? *description : item;
}

QString fieldText(const XmlElement &fields, const QString &uri, const QString &name)
{
    // A field may be written as a child element or as an attribute of the item; the element wins,
    // and with neither the text is empty.
    if (const XmlElement *e = fields.child(uri, name))
        return e->text.trimmed();
    return fields.attribute(uri, name).value_or(QString()).trimmed();
}

void readSchemas(const XmlElement &schemas, QList<XmpSchema> &into)
{
    // The levels under pdfaExtension:schemas are taken by position, not by name: every child
    // counts as a bag and every grandchild as a schema item.
    for (const XmlElement &bag : schemas.children) {
        for (const XmlElement &item : bag.children) {
            const XmlElement &fields = resourceFields(item);
            XmpSchema schema;
            schema.namespaceUri =
                fieldText(fields, SchemaNamespace, QStringLiteral("namespaceURI"));
            schema.prefix = fieldText(fields, SchemaNamespace, QStringLiteral("prefix"));
            if (const XmlElement *property =
                    fields.child(SchemaNamespace, QStringLiteral("property"))) {
                for (const XmlElement &seq : property->children) {
                    for (const XmlElement &p : seq.children)
                        schema.propertyNames.append(fieldText(resourceFields(p), PropertyNamespace,
                                                              QStringLiteral("name")));
                }
            }
            // A schema is kept even when its namespace or prefix read empty.
            into.append(schema);
        }
    }
}

const XmlElement *findRdf(const XmlElement &e)
{
    // Depth-first in document order, so the x:xmpmeta wrapper may be present or not.
    if (e.namespaceUri == RdfNamespace && e.name == QStringLiteral("RDF"))
        return &e;
    for (const XmlElement &c : e.children) {
        if (const XmlElement *found = findRdf(c))
            return found;
    }
    return nullptr;
}

// The namespaces of the schemas PDF/A takes without an extension schema.
const char *const PredefinedNamespaces[] = {
    "http://purl.org/dc/elements/1.1/",
    "http://ns.adobe.com/xap/1.0/",
    "http://ns.adobe.com/xap/1.0/rights/",
    "http://ns.adobe.com/xap/1.0/mm/",
    "http://ns.adobe.com/xap/1.0/bj/",
    "http://ns.adobe.com/xap/1.0/t/pg/",
    "http://ns.adobe.com/xmp/1.0/DynamicMedia/",
    "http://ns.adobe.com/pdf/1.3/",
    "http://ns.adobe.com/photoshop/1.0/",
    "http://ns.adobe.com/camera-raw-settings/1.0/",
    "http://ns.adobe.com/exif/1.0/",
    "http://ns.adobe.com/exif/1.0/aux/",
    "http://ns.adobe.com/tiff/1.0/",
    "http://www.aiim.org/pdfa/ns/id/",
};

} // namespace

QStringList undeclaredProperties(const XmpFacts &facts)
{
    QStringList undeclared;
    // QMap keeps its keys sorted, so the list comes in namespace order and then name order, not in
    // the packet's order.
    for (auto it = facts.properties.constBegin(); it != facts.properties.constEnd(); ++it) {
        const auto &[uri, name] = it.key();
        bool declared = false;
        for (const char *predefined : PredefinedNamespaces)
            declared = declared || uri == QLatin1String(predefined);
        for (const XmpSchema &schema : facts.schemas)
            declared =
                declared || (schema.namespaceUri == uri && schema.propertyNames.contains(name));
        if (!declared)
            undeclared.append(uri + u' ' + name);
    }
    return undeclared;
}

QByteArray makeXmp(const DocumentInfo &info, const FacturXProperties &facturX,
                   const QDateTime &metadataDate)
{
    QString xmp;
    // The begin attribute holds the byte order mark U+FEFF, and end="w" at the close marks the
    // packet writable.
    xmp += QStringLiteral("<?xpacket begin=\"\uFEFF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
                          "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
                          " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
                          "  <rdf:Description rdf:about=\"\"\n"
                          "    xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\"\n"
                          "    xmlns:dc=\"http://purl.org/dc/elements/1.1/\"\n"
                          "    xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"\n"
                          "    xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\">\n"
                          "   <pdfaid:part>3</pdfaid:part>\n"
                          "   <pdfaid:conformance>B</pdfaid:conformance>\n"
                          "   <dc:format>application/pdf</dc:format>\n");
    xmp += container(QStringLiteral("dc:title"), QStringLiteral("Alt"), info.title, true);
    xmp += container(QStringLiteral("dc:creator"), QStringLiteral("Seq"), info.author, false);
    xmp += container(QStringLiteral("dc:description"), QStringLiteral("Alt"), info.subject, true);
    xmp += element(QStringLiteral("pdf:Keywords"), info.keywords);
    xmp += element(QStringLiteral("xmp:CreatorTool"), info.creator);
    xmp += element(QStringLiteral("pdf:Producer"), info.producer);
    xmp += dateElement(QStringLiteral("xmp:CreateDate"), info.created);
    xmp += dateElement(QStringLiteral("xmp:ModifyDate"), info.modified);
    xmp += dateElement(QStringLiteral("xmp:MetadataDate"), metadataDate);
    xmp += QStringLiteral("  </rdf:Description>\n");
    // The extension schema is declared in its own Description before the fx properties that use
    // it.
    xmp += facturXSchema();
    xmp += QStringLiteral("  <rdf:Description rdf:about=\"\" xmlns:fx=\"%1\">\n")
               .arg(FacturXNamespace);
    xmp += element(QStringLiteral("fx:DocumentType"), facturX.documentType);
    xmp += element(QStringLiteral("fx:DocumentFileName"), facturX.fileName);
    xmp += element(QStringLiteral("fx:Version"), facturX.version);
    xmp += element(QStringLiteral("fx:ConformanceLevel"), facturX.conformanceLevel);
    xmp += QStringLiteral("  </rdf:Description>\n"
                          " </rdf:RDF>\n"
                          "</x:xmpmeta>\n"
                          "<?xpacket end=\"w\"?>");
    // In UTF-8 the byte order mark in the header takes three bytes.
    return xmp.toUtf8();
}

std::optional<QString> XmpFacts::property(const QString &namespaceUri, const QString &name) const
{
    const auto found = properties.constFind({namespaceUri, name});
    if (found == properties.constEnd())
        return std::nullopt;
    return *found;
}

std::optional<XmpFacts> readXmp(const QByteArray &packet, QString *error)
{
    const std::optional<XmlElement> root = parseXml(packet, error);
    if (!root)
        return std::nullopt;
    const XmlElement *rdf = findRdf(*root);
    if (!rdf) {
        if (error)
            *error = QStringLiteral("no rdf:RDF element");
        return std::nullopt;
    }
    XmpFacts facts;
    // Only rdf:Description children are read, and a namespace and name repeated in a later
    // Description replaces the earlier value, since QMap::insert overwrites.
    for (const XmlElement &description : rdf->children) {
        if (description.namespaceUri != RdfNamespace ||
            description.name != QStringLiteral("Description"))
            continue;
        for (const XmlAttribute &a : description.attributes) {
            // rdf:about and unqualified attributes are skipped; any other attribute is a simple
            // property in attribute form, such as pdfaid:part="3".
            if (a.namespaceUri != RdfNamespace && !a.namespaceUri.isEmpty())
                facts.properties.insert({a.namespaceUri, a.name}, a.value.trimmed());
        }
        for (const XmlElement &property : description.children) {
            // Every other child is a property, and propertyText reduces an array value to its
            // first item.
            if (property.namespaceUri == ExtensionNamespace &&
                property.name == QStringLiteral("schemas"))
                readSchemas(property, facts.schemas);
            else
                facts.properties.insert({property.namespaceUri, property.name},
                                        propertyText(property));
        }
    }
    return facts;
}

} // namespace facturx
