#include "ciixml.h"

#include <libxml/globals.h>
#include <libxml/xpathInternals.h>

#include <algorithm>
#include <map>
#include <new>
#include <string_view>
#include <vector>

namespace validator
{

namespace
{

bool isXmlSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

QString qualifiedName(xmlNodePtr node)
{
    const QString local = QString::fromUtf8(reinterpret_cast<const char *>(node->name));
    if (node->ns && node->ns->prefix)
        return QString::fromUtf8(reinterpret_cast<const char *>(node->ns->prefix)) + u':' + local;
    return local;
}

std::string_view view(const xmlChar *text)
{
    return text ? std::string_view(reinterpret_cast<const char *>(text)) : std::string_view();
}

// While it lives, libxml2's error reports on this thread are kept here
// instead of being printed; the handler before it comes back after.
class XmlErrors
{
public:
    XmlErrors() : m_previous(xmlStructuredError), m_previousData(xmlStructuredErrorContext)
    {
        xmlSetStructuredErrorFunc(this, &XmlErrors::keep);
    }
    ~XmlErrors() { xmlSetStructuredErrorFunc(m_previousData, m_previous); }
    XmlErrors(const XmlErrors &) = delete;
    XmlErrors &operator=(const XmlErrors &) = delete;

    // The first error's message, or fallback when there was none.
    QString first(const QString &fallback) const { return m_first.isEmpty() ? fallback : m_first; }
    // Whether one of them said that memory ran out.
    bool outOfMemory() const { return m_outOfMemory; }

private:
    static void keep(void *self, xmlErrorPtr error)
    {
        auto *errors = static_cast<XmlErrors *>(self);
        if (!error)
            return;
        errors->m_outOfMemory = errors->m_outOfMemory || error->code == XML_ERR_NO_MEMORY;
        if (errors->m_first.isEmpty() && error->message)
            errors->m_first = QString::fromUtf8(error->message).trimmed();
    }

    xmlStructuredErrorFunc m_previous;
    void *m_previousData;
    QString m_first;
    bool m_outOfMemory = false;
};

struct XPathObjectFree {
    void operator()(xmlXPathObjectPtr object) const { xmlXPathFreeObject(object); }
};

} // namespace

CiiXml::CiiXml(cii::XmlDocument document, unsigned long xpathOperations)
    : m_document(std::move(document)), m_context(xmlXPathNewContext(m_document.get())),
      m_xpathOperations(xpathOperations)
{
    for (const cii::Namespace &ns : cii::Namespaces)
        xmlXPathRegisterNs(m_context, reinterpret_cast<const xmlChar *>(ns.prefix),
                           reinterpret_cast<const xmlChar *>(ns.uri));
}

CiiXml::~CiiXml()
{
    for (auto &[text, compiled] : m_compiled)
        xmlXPathFreeCompExpr(compiled);
    xmlXPathFreeContext(m_context);
}

std::unique_ptr<CiiXml> CiiXml::parse(const QByteArray &bytes, QString *error,
                                      unsigned long xpathOperations)
{
    const XmlErrors errors;
    cii::XmlDocument document = cii::readXml(bytes, error);
    // The reader's refusal would read as a fault of the document.
    if (errors.outOfMemory())
        throw std::bad_alloc();
    if (!document)
        return nullptr;
    return std::unique_ptr<CiiXml>(new CiiXml(std::move(document), xpathOperations));
}

xmlNodePtr CiiXml::root() const
{
    return xmlDocGetRootElement(m_document.get());
}

xmlXPathObjectPtr CiiXml::evaluate(xmlNodePtr context, const char *xpath) const
{
    const XmlErrors errors;
    auto found = m_compiled.find(xpath);
    if (found == m_compiled.end()) {
        xmlXPathCompExprPtr compiled =
            xmlXPathCtxtCompile(m_context, reinterpret_cast<const xmlChar *>(xpath));
        if (!compiled)
            throw CheckError(
                QStringLiteral("libxml2 cannot compile the XPath expression \"%1\": %2")
                    .arg(QString::fromUtf8(xpath),
                         errors.first(QStringLiteral("no reason given"))));
        found = m_compiled.emplace(xpath, compiled).first;
    }
    m_context->node = context ? context : reinterpret_cast<xmlNodePtr>(m_document.get());
    m_context->opLimit = m_xpathOperations;
    m_context->opCount = 0;
    xmlResetError(&m_context->lastError);
    std::unique_ptr<xmlXPathObject, XPathObjectFree> object(
        xmlXPathCompiledEval(found->second, m_context));
    // A result with an error beside it is no more to be trusted than none.
    if (!object || m_context->lastError.code != XML_ERR_OK || object->type != XPATH_NODESET)
        throw CheckError(QStringLiteral("libxml2 cannot evaluate the XPath expression \"%1\": %2")
                             .arg(QString::fromUtf8(xpath),
                                  object && m_context->lastError.code == XML_ERR_OK
                                      ? QStringLiteral("it gives no node set")
                                      : errors.first(QStringLiteral("no reason given"))));
    return object.release();
}

QList<xmlNodePtr> CiiXml::nodes(xmlNodePtr context, const char *xpath) const
{
    const std::unique_ptr<xmlXPathObject, XPathObjectFree> object(evaluate(context, xpath));
    QList<xmlNodePtr> result;
    if (object->nodesetval) {
        result.reserve(object->nodesetval->nodeNr);
        for (int i = 0; i < object->nodesetval->nodeNr; ++i)
            result.append(object->nodesetval->nodeTab[i]);
    }
    return result;
}

xmlNodePtr CiiXml::first(xmlNodePtr context, const char *xpath) const
{
    const std::unique_ptr<xmlXPathObject, XPathObjectFree> object(evaluate(context, xpath));
    const xmlNodeSetPtr found = object->nodesetval;
    return found && found->nodeNr > 0 ? found->nodeTab[0] : nullptr;
}

bool CiiXml::exists(xmlNodePtr context, const char *xpath) const
{
    return first(context, xpath) != nullptr;
}

QString CiiXml::value(xmlNodePtr context, const char *xpath) const
{
    const xmlNodePtr node = first(context, xpath);
    return node ? text(node) : QString();
}

bool CiiXml::filled(xmlNodePtr context, const char *xpath) const
{
    return !value(context, xpath).isEmpty();
}

std::optional<Decimal> CiiXml::number(xmlNodePtr context, const char *xpath) const
{
    const xmlNodePtr node = first(context, xpath);
    return node ? parseDecimal(text(node)) : std::nullopt;
}

Decimal CiiXml::sum(xmlNodePtr context, const char *xpath) const
{
    Decimal total;
    for (xmlNodePtr node : nodes(context, xpath))
        total += parseDecimal(text(node)).value_or(Decimal());
    return total;
}

QString CiiXml::text(xmlNodePtr node)
{
    xmlChar *content = xmlNodeGetContent(node);
    const QString raw = QString::fromUtf8(reinterpret_cast<const char *>(content));
    xmlFree(content);
    return raw.simplified();
}

QString CiiXml::path(xmlNodePtr node) const
{
    QStringList parts;
    if (node && node->type == XML_ATTRIBUTE_NODE) {
        parts.append(u'@' + qualifiedName(node));
        node = node->parent;
    }
    for (; node && node->type == XML_ELEMENT_NODE; node = node->parent) {
        auto found = m_positions.find(node);
        if (found == m_positions.end()) {
            findPositions(node->parent);
            found = m_positions.find(node);
        }
        QString part = qualifiedName(node);
        if (found != m_positions.end() && found->second > 0)
            part += QStringLiteral("[%1]").arg(found->second);
        parts.append(part);
    }
    std::reverse(parts.begin(), parts.end());
    return u'/' + parts.join(u'/');
}

void CiiXml::findPositions(xmlNodePtr parent) const
{
    if (!parent)
        return;
    // The element children of each name (namespace and local name), in order.
    std::map<std::pair<std::string_view, std::string_view>, std::vector<xmlNodePtr>> byName;
    for (xmlNodePtr child = parent->children; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE)
            continue;
        ++m_siblingsVisited;
        byName[{view(child->ns ? child->ns->href : nullptr), view(child->name)}].push_back(child);
    }
    for (const auto &[name, children] : byName) {
        for (std::size_t i = 0; i < children.size(); ++i)
            m_positions[children[i]] = children.size() > 1 ? qsizetype(i) + 1 : 0;
    }
}

std::optional<Decimal> CiiXml::parseDecimal(const QString &input)
{
    qsizetype begin = 0;
    qsizetype end = input.size();
    while (begin < end && isXmlSpace(input.at(begin)))
        ++begin;
    while (end > begin && isXmlSpace(input.at(end - 1)))
        --end;
    bool negative = false;
    if (begin < end && (input.at(begin) == u'+' || input.at(begin) == u'-')) {
        negative = input.at(begin) == u'-';
        ++begin;
    }
    QByteArray digits;
    int fraction = 0;
    bool point = false;
    for (qsizetype i = begin; i < end; ++i) {
        const QChar c = input.at(i);
        if (c >= u'0' && c <= u'9') {
            digits.append(char(c.unicode()));
            fraction += point ? 1 : 0;
        } else if (c == u'.' && !point) {
            point = true;
        } else {
            return std::nullopt;
        }
    }
    if (digits.isEmpty())
        return std::nullopt;
    return cii::decimalFromDigits(negative, digits, -fraction);
}

} // namespace validator
