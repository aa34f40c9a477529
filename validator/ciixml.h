#pragma once

// A Cross Industry Invoice document parsed by libxml2, with XPath queries
// under the document's prefixes (rsm, ram, udt, qdt) and exact numbers.

#include <decimal.h>

#include <QByteArray>
#include <QList>
#include <QString>

#include <libxml/tree.h>
#include <libxml/xpath.h>

#include <memory>
#include <optional>
#include <unordered_map>

namespace validator
{

using einvoice::Decimal;

// The namespaces of a Cross Industry Invoice with the prefixes used for them
// in XPath expressions and paths, in the order rsm, ram, udt, qdt.
struct CiiNamespace {
    const char *prefix;
    const char *uri;
};
inline constexpr CiiNamespace CiiNamespaces[] = {
    {"rsm", "urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100"},
    {"ram", "urn:un:unece:uncefact:data:standard:ReusableAggregateBusinessInformationEntity:100"},
    {"udt", "urn:un:unece:uncefact:data:standard:UnqualifiedDataType:100"},
    {"qdt", "urn:un:unece:uncefact:data:standard:QualifiedDataType:100"},
};

class CiiXml
{
public:
    // Parses the bytes as XML without fetching anything from the network
    // and without expanding external entities. nullptr when they are not
    // well-formed; then error holds the parser's first message.
    static std::unique_ptr<CiiXml> parse(const QByteArray &bytes, QString *error);
    ~CiiXml();
    CiiXml(const CiiXml &) = delete;
    CiiXml &operator=(const CiiXml &) = delete;

    xmlNodePtr root() const;

    // The nodes the XPath 1.0 expression selects from the context node, in
    // document order; an expression starting with "/" from the root. The
    // expression is compiled once per address of its text, so it must be a
    // string of static duration.
    QList<xmlNodePtr> nodes(xmlNodePtr context, const char *xpath) const;
    xmlNodePtr first(xmlNodePtr context, const char *xpath) const;
    bool exists(xmlNodePtr context, const char *xpath) const;
    // The whitespace-normalised string value of the first selected node;
    // empty when nothing is selected.
    QString value(xmlNodePtr context, const char *xpath) const;
    bool filled(xmlNodePtr context, const char *xpath) const;
    // The first selected node as a decimal number; nullopt when nothing is
    // selected or its text is no xs:decimal.
    std::optional<Decimal> number(xmlNodePtr context, const char *xpath) const;
    // The sum of the selected nodes that are decimal numbers.
    Decimal sum(xmlNodePtr context, const char *xpath) const;

    // The whitespace-normalised string value of a node.
    static QString text(xmlNodePtr node);
    // The node's path of qualified names from the root, a position added to
    // each element that has siblings of its name ("ram:IncludedNote[2]"),
    // "@name" at the end for an attribute.
    static QString path(xmlNodePtr node);
    // An xs:decimal in its lexical form (surrounding whitespace allowed), or
    // nullopt.
    static std::optional<Decimal> parseDecimal(const QString &text);

private:
    CiiXml(xmlDocPtr document);

    xmlDocPtr m_document;
    xmlXPathContextPtr m_context;
    mutable std::unordered_map<const char *, xmlXPathCompExprPtr> m_compiled;
};

} // namespace validator
