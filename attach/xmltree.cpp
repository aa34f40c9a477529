/*
 * Turns XML bytes into an owned tree of XmlElement values with QXmlStreamReader. Children, paths
 * and attributes are looked up by namespace URI and local name, so the prefix a document uses does
 * not matter.
 */
#include "xmltree.h"

#include <QXmlStreamReader>

namespace attach
{

const XmlElement *XmlElement::child(const QString &uri, const QString &localName) const
{
    // The first matching child wins; later ones of the same name cannot be reached here.
    for (const XmlElement &c : children) {
        if (c.name == localName && c.namespaceUri == uri)
            return &c;
    }
    return nullptr;
}

const XmlElement *XmlElement::descendant(const QString &uri, const QStringList &path) const
{
    const XmlElement *at = this;
    // An empty path returns this element itself.
    for (const QString &step : path) {
        at = at->child(uri, step);
        if (!at)
            return nullptr;
    }
    return at;
}

std::optional<QString> XmlElement::attribute(const QString &uri, const QString &localName) const
{
    // nullopt tells a missing attribute apart from one with an empty value.
    for (const XmlAttribute &a : attributes) {
        if (a.name == localName && a.namespaceUri == uri)
            return a.value;
    }
    return std::nullopt;
}

std::optional<XmlElement> parseXml(const QByteArray &bytes, QString *error)
{
    QXmlStreamReader reader(bytes);
    XmlElement root;
    QList<XmlElement *> open; // the elements whose end is still to come
    bool haveRoot = false;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            XmlElement element;
            element.namespaceUri = reader.namespaceUri().toString();
            element.name = reader.name().toString();
            for (const QXmlStreamAttribute &a : reader.attributes())
                element.attributes.append(
                    {a.namespaceUri().toString(), a.name().toString(), a.value().toString()});
            // Only the last child of each open element is pointed to. Appending a sibling may move
            // a parent's list, but the earlier siblings are closed by then, so no pointer in open
            // goes stale.
            if (open.isEmpty()) {
                root = std::move(element);
                haveRoot = true;
                open.append(&root);
            } else {
                open.last()->children.append(std::move(element));
                open.append(&open.last()->children.last());
            }
            break;
        }
        case QXmlStreamReader::EndElement:
            open.removeLast();
            break;
        case QXmlStreamReader::Characters:
            // Text outside the root is dropped. Inside, every character run, including whitespace
            // between children, is joined into the innermost open element's text.
            if (!open.isEmpty())
                open.last()->text += reader.text();
            break;
        default:
            break;
        }
    }
    // Input without any element reports "no root element"; a parse error gives the reader's
    // message and line.
    if (reader.hasError() || !haveRoot) {
        if (error) {
            *error = reader.hasError() ? QStringLiteral("%1 (line %2)")
                                             .arg(reader.errorString())
                                             .arg(reader.lineNumber())
                                       : QStringLiteral("no root element");
        }
        return std::nullopt;
    }
    return root;
}

} // namespace attach
