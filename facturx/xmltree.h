#pragma once

// A small read-only element tree of an XML document, for the few lookups the
// hybrid invoice's tools make in an invoice XML and in XMP metadata.

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace facturx
{

struct XmlAttribute {
    QString namespaceUri;
    QString name; // local name
    QString value;
};

struct XmlElement {
    QString namespaceUri;
    QString name; // local name
    QList<XmlAttribute> attributes;
    QString text; // the character data directly inside the element
    QList<XmlElement> children;

    // The first child of that namespace and local name, or nullptr.
    const XmlElement *child(const QString &namespaceUri, const QString &name) const;
    // Follows a path of children in one namespace; nullptr when a step is missing.
    const XmlElement *descendant(const QString &namespaceUri, const QStringList &path) const;
    std::optional<QString> attribute(const QString &namespaceUri, const QString &name) const;
};

// Parses a well-formed document with namespaces into its root element,
// through the bounded reader of cii/xmlreader.h. Returns nullopt and sets
// error (the reader's reason and the line) when the bytes are not a
// well-formed XML document or are refused (a DOCTYPE, too deep, too large).
std::optional<XmlElement> parseXml(const QByteArray &bytes, QString *error);

} // namespace facturx
