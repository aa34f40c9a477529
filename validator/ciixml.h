#pragma once

// A Cross Industry Invoice document read by cii::readXml, with XPath queries
// under the prefixes of cii::Namespaces (rsm, ram, udt, qdt) and exact
// numbers.

#include <base/error.h>
#include <cii/decimal.h>
#include <cii/namespaces.h>
#include <cii/xmlreader.h>

#include <QByteArray>
#include <QList>
#include <QString>

#include <libxml/tree.h>
#include <libxml/xpath.h>

#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace validator
{

using cii::Decimal;

// The checking itself failed: libxml2 refused an XPath expression or could
// not finish evaluating it (its node-set limit, the operation limit below,
// memory). The message says why; the document has not been checked.
class CheckError : public base::Error
{
public:
    using base::Error::Error;
};

// The steps (libxml2's XPath operations) one evaluation may take, a bound on
// its time. A step is about one node or attribute visited; the largest
// document the reader takes (cii::MaxXmlBytes) has fewer than 32 million of
// them, and no rule's expression visits one more than about twice.
inline constexpr unsigned long MaxXPathOperations = 100'000'000;

class CiiXml
{
public:
    // Parses the bytes with cii::readXml: nothing fetched from the network,
    // no DOCTYPE (so no entity), bounded depth and size. nullptr when the
    // reader refuses them or they are not well-formed; then error holds the
    // reader's reason. Throws std::bad_alloc when libxml2 runs out of
    // memory on the way, which is no fault of the document. Each XPath
    // evaluation may take at most xpathOperations steps.
    static std::unique_ptr<CiiXml> parse(const QByteArray &bytes, QString *error,
                                         unsigned long xpathOperations = MaxXPathOperations);
    ~CiiXml();
    CiiXml(const CiiXml &) = delete;
    CiiXml &operator=(const CiiXml &) = delete;

    xmlNodePtr root() const;

    // The nodes the XPath 1.0 expression selects from the context node, in
    // document order; an expression starting with "/" from the root. The
    // expression is compiled once per address of its text, so it must be a
    // string of static duration. A path of child steps (after "//", the
    // first step is asked of every element), each an element of
    // the four prefixes or at its end an attribute, each step with
    // predicates that test a path of the same kind for being there or for
    // one of its nodes being equal to a literal ("a:B[c:D/@e='x' or
    // c:F]/@g"), is walked here, in time linear in the nodes it visits;
    // anything else libxml2 evaluates. Either way at most xpathOperations
    // nodes are visited (CiiXml::parse). Throws CheckError when libxml2 cannot
    // compile the expression, cannot evaluate it (an unknown prefix or
    // function, its node-set limit, the operation limit, memory) or gives
    // no node set; so do the queries below. libxml2's messages on the way
    // are taken into the error, not printed.
    QList<xmlNodePtr> nodes(xmlNodePtr context, const char *xpath) const;
    // The same appended to nodes.
    void appendNodes(xmlNodePtr context, const char *xpath, QList<xmlNodePtr> &nodes) const;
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
    // The node's string value as a decimal number; nullopt when it is none.
    static std::optional<Decimal> numberOf(xmlNodePtr node);

    // Every element in document order.
    const QList<xmlNodePtr> &everyElement() const;
    // The elements of the qualified name ("ram:ID", a prefix of
    // cii::Namespaces), in document order; none for another prefix.
    const std::vector<xmlNodePtr> &elements(std::string_view qualifiedName) const;

    // The whitespace-normalised string value of a node.
    static QString text(xmlNodePtr node);
    // The node's path of qualified names from the root, a position added to
    // each element that has siblings of its name ("ram:IncludedNote[2]"),
    // "@name" at the end for an attribute. The positions of all children of
    // a parent are found in one pass over them, the first time one of them
    // is asked for, and kept: paths of all n children of one parent cost
    // time linear in n.
    QString path(xmlNodePtr node) const;
    // How many element children the path positions have been found of so
    // far: each child of each parent asked for is counted once.
    qsizetype siblingsVisited() const { return m_siblingsVisited; }
    // An xs:decimal in its lexical form (surrounding whitespace allowed), or
    // nullopt.
    static std::optional<Decimal> parseDecimal(const QString &text);

private:
    CiiXml(cii::XmlDocument document, unsigned long xpathOperations);
    void findPositions(xmlNodePtr parent) const;

    cii::XmlDocument m_document;
    xmlXPathContextPtr m_context;
    unsigned long m_xpathOperations;
    // An expression as nodes() runs it: a walk or libxml2's compiled form.
    struct Compiled;
    const Compiled &compiled(const char *xpath) const;
    QList<xmlNodePtr> evaluate(const Compiled &compiled, xmlNodePtr context,
                               const char *xpath) const;
    // Whether the expression is a walk below the context node, which is
    // walked anew each time.
    static bool walksBelow(const Compiled &compiled, xmlNodePtr context);

    mutable std::unordered_map<const char *, std::unique_ptr<Compiled>> m_compiled;
    // The elements by their namespace and name, found in one walk over the
    // document the first time a query asks.
    struct Index;
    const Index &index() const;
    mutable std::unique_ptr<Index> m_index;
    // Each element's position among the siblings of its name, 0 when it has
    // none, for the children of every parent findPositions has seen.
    mutable std::unordered_map<const xmlNode *, qsizetype> m_positions;
    mutable qsizetype m_siblingsVisited = 0;
};

} // namespace validator
