#include "ciixml.h"

#include <libxml/parser.h>
#include <libxml/xpathInternals.h>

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

bool sameName(xmlNodePtr a, xmlNodePtr b)
{
    if (xmlStrcmp(a->name, b->name) != 0)
        return false;
    const xmlChar *na = a->ns ? a->ns->href : nullptr;
    const xmlChar *nb = b->ns ? b->ns->href : nullptr;
    return xmlStrEqual(na, nb) != 0;
}

} // namespace

CiiXml::CiiXml(xmlDocPtr document) : m_document(document), m_context(xmlXPathNewContext(document))
{
    for (const CiiNamespace &ns : CiiNamespaces)
        xmlXPathRegisterNs(m_context, reinterpret_cast<const xmlChar *>(ns.prefix),
                           reinterpret_cast<const xmlChar *>(ns.uri));
}

CiiXml::~CiiXml()
{
    for (auto &[text, compiled] : m_compiled)
        xmlXPathFreeCompExpr(compiled);
    xmlXPathFreeContext(m_context);
    xmlFreeDoc(m_document);
}

std::unique_ptr<CiiXml> CiiXml::parse(const QByteArray &bytes, QString *error)
{
    xmlParserCtxtPtr parser = xmlNewParserCtxt();
    if (!parser) {
        if (error)
            *error = QStringLiteral("out of memory");
        return nullptr;
    }
    xmlDocPtr document =
        xmlCtxtReadMemory(parser, bytes.constData(), int(bytes.size()), nullptr, nullptr,
                          XML_PARSE_NONET | XML_PARSE_NOWARNING | XML_PARSE_NOERROR);
    if (!document) {
        const xmlError *last = xmlCtxtGetLastError(parser);
        if (error)
            *error = last && last->message ? QStringLiteral("line %1: %2")
                                                 .arg(last->line)
                                                 .arg(QString::fromUtf8(last->message).trimmed())
                                           : QStringLiteral("not well-formed XML");
        xmlFreeParserCtxt(parser);
        return nullptr;
    }
    xmlFreeParserCtxt(parser);
    return std::unique_ptr<CiiXml>(new CiiXml(document));
}

xmlNodePtr CiiXml::root() const
{
    return xmlDocGetRootElement(m_document);
}

QList<xmlNodePtr> CiiXml::nodes(xmlNodePtr context, const char *xpath) const
{
    auto found = m_compiled.find(xpath);
    if (found == m_compiled.end())
        found = m_compiled.emplace(xpath, xmlXPathCompile(reinterpret_cast<const xmlChar *>(xpath)))
                    .first;
    QList<xmlNodePtr> result;
    if (!found->second)
        return result;
    m_context->node = context ? context : reinterpret_cast<xmlNodePtr>(m_document);
    xmlXPathObjectPtr object = xmlXPathCompiledEval(found->second, m_context);
    if (object && object->type == XPATH_NODESET && object->nodesetval) {
        for (int i = 0; i < object->nodesetval->nodeNr; ++i)
            result.append(object->nodesetval->nodeTab[i]);
    }
    xmlXPathFreeObject(object);
    return result;
}

xmlNodePtr CiiXml::first(xmlNodePtr context, const char *xpath) const
{
    const QList<xmlNodePtr> found = nodes(context, xpath);
    return found.isEmpty() ? nullptr : found.first();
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

QString CiiXml::path(xmlNodePtr node)
{
    QStringList parts;
    if (node && node->type == XML_ATTRIBUTE_NODE) {
        parts.prepend(u'@' + qualifiedName(node));
        node = node->parent;
    }
    for (; node && node->type == XML_ELEMENT_NODE; node = node->parent) {
        int position = 0;
        int count = 0;
        for (xmlNodePtr sibling = node->parent ? node->parent->children : node; sibling;
             sibling = sibling->next) {
            if (sibling->type != XML_ELEMENT_NODE || !sameName(sibling, node))
                continue;
            ++count;
            if (sibling == node)
                position = count;
        }
        QString part = qualifiedName(node);
        if (count > 1)
            part += QStringLiteral("[%1]").arg(position);
        parts.prepend(part);
    }
    return u'/' + parts.join(u'/');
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
    return einvoice::decimalFromDigits(negative, digits, -fraction);
}

} // namespace validator
