/*
 * Copies the document read by the bounded cii reader into a tree of XmlElement values, then
 * answers lookups by namespace URI and local name on that copy. parseXml takes the root element
 * and builds the tree with element(), which recurses over child elements, keeps each attribute
 * with its namespace, and joins text and CDATA found directly inside an element; nodes of other
 * types are dropped. child, descendant and attribute each return the first match in document
 * order.
 */
#include "xmltree.h"

#include <cii/xmlreader.h>

namespace facturx
{

namespace
{

QString utf8(const xmlChar *text)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(text));
}

QString namespaceOf(const xmlNs *ns)
{
    // An unqualified name gets an empty URI, so a lookup for it passes an empty namespace.
    return ns ? utf8(ns->href) : QString();
}

// The reader bounds the depth, so the recursion is bounded too.
XmlElement element(const xmlNode *node)
{
    XmlElement result{namespaceOf(node->ns), utf8(node->name), {}, {}, {}};
    for (const xmlAttr *a = node->properties; a; a = a->next) {
        // For an attribute node this gives the attribute's value as a newly allocated string,
        // freed once it has been copied.
        xmlChar *value = xmlNodeGetContent(reinterpret_cast<const xmlNode *>(a));
        result.attributes.append({namespaceOf(a->ns), utf8(a->name), utf8(value)});
        xmlFree(value);
    }
    for (const xmlNode *child = node->children; child; child = child->next) {
        // Text on both sides of a child element is joined: "a<b/>c" gives the text "ac".
        if (child->type == XML_ELEMENT_NODE)
            result.children.append(element(child));
        else if (child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE)
            result.text += utf8(child->content);
    }
    return result;
}

} // namespace

const XmlElement *XmlElement::child(const QString &uri, const QString &localName) const
{
    for (const XmlElement &c : children) {
        if (c.name == localName && c.namespaceUri == uri)
            return &c;
    }
    return nullptr;
}

const XmlElement *XmlElement::descendant(const QString &uri, const QStringList &path) const
{
    // An empty path returns this element itself.
    const XmlElement *at = this;
    for (const QString &step : path) {
        at = at->child(uri, step);
        if (!at)
            return nullptr;
    }
    return at;
}

std::optional<QString> XmlElement::attribute(const QString &uri, const QString &localName) const
{
    for (const XmlAttribute &a : attributes) {
        if (a.name == localName && a.namespaceUri == uri)
            return a.value;
    }
    return std::nullopt;
}

std::optional<XmlElement> parseXml(const QByteArray &bytes, QString *error)
{
    const cii::XmlDocument document = cii::readXml(bytes, error);
    if (!document)
        return std::nullopt;
    const xmlNode *root = xmlDocGetRootElement(document.get());
    if (!root) {
        if (error)
            *error = QStringLiteral("no root element");
        return std::nullopt;
    }
    return element(root);
}

} // namespace facturx
