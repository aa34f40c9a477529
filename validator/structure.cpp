#include "structure.h"

#include "ciixml.h"

#include <QRegularExpression>

#include <cstring>

namespace validator
{

namespace
{

// In the order of cii::Namespaces.
enum class Namespace { Rsm, Ram, Udt, Qdt };
enum class Content { Sequence, Choice, Simple };
enum class Lexical {
    None,
    String,
    Token,
    Token1To3,
    Decimal,
    Base64,
    DateTime,
    Date,
    Boolean,
    AnyUri
};

struct ChildDecl {
    Namespace ns;
    const char *name;
    int type;
    int min;
    int max; // 0: unbounded
};

struct AttributeDecl {
    const char *name;
    Lexical type;
    const char *fixed;
};

struct TypeDecl {
    const char *name;
    Content content;
    Lexical text;
    int firstChild;
    int childCount;
    int firstAttribute;
    int attributeCount;
};

#include "schematables.inc"

const char *const SchemaInstance = "http://www.w3.org/2001/XMLSchema-instance";

QString declaredName(const ChildDecl &child)
{
    return QLatin1String(cii::Namespaces[int(child.ns)].prefix) + u':' + QLatin1String(child.name);
}

bool matches(xmlNodePtr node, const ChildDecl &child)
{
    return node->ns && std::strcmp(reinterpret_cast<const char *>(node->name), child.name) == 0 &&
           std::strcmp(reinterpret_cast<const char *>(node->ns->href),
                       cii::Namespaces[int(child.ns)].uri) == 0;
}

// Whether the text is XML white space only (space, tab, line feed, carriage
// return): what the schema lets stand between elements.
bool isBlank(const xmlChar *text)
{
    for (; text && *text; ++text) {
        if (*text != ' ' && *text != '\t' && *text != '\n' && *text != '\r')
            return false;
    }
    return true;
}

// Whether text of every form passes the type, so it need not be read.
bool takesAnyText(Lexical type)
{
    return type == Lexical::None || type == Lexical::String || type == Lexical::Token ||
           type == Lexical::AnyUri;
}

QString collapsed(const QString &text)
{
    return text.simplified();
}

bool isValidDate(int year, int month, int day)
{
    static const int days[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12 || day < 1 || day > days[month - 1])
        return false;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return !(month == 2 && day == 29 && !leap);
}

bool lexicalOk(Lexical type, const QString &raw)
{
    static const QRegularExpression date(
        QStringLiteral("^-?(\\d{4,})-(\\d\\d)-(\\d\\d)(Z|[+-]\\d\\d:\\d\\d)?$"));
    static const QRegularExpression dateTime(
        QStringLiteral("^-?(\\d{4,})-(\\d\\d)-(\\d\\d)T(\\d\\d):(\\d\\d):(\\d\\d)(\\.\\d+)?"
                       "(Z|[+-]\\d\\d:\\d\\d)?$"));
    static const QRegularExpression base64(QStringLiteral(
        "^(([A-Za-z0-9+/] ?){4})*(([A-Za-z0-9+/] ?){3}[A-Za-z0-9+/]|([A-Za-z0-9+/] ?){2}"
        "[AEIMQUYcgkosw048] ?=|[A-Za-z0-9+/] ?[AQgw] ?= ?=)?$"));
    const QString text = collapsed(raw);
    switch (type) {
    case Lexical::None:
    case Lexical::String:
    case Lexical::Token:
    case Lexical::AnyUri:
        return true;
    case Lexical::Token1To3:
        return text.size() >= 1 && text.size() <= 3;
    case Lexical::Decimal:
        return CiiXml::parseDecimal(text).has_value();
    case Lexical::Boolean:
        return text == u"true" || text == u"false" || text == u"1" || text == u"0";
    case Lexical::Base64:
        return base64.match(text).hasMatch();
    case Lexical::Date:
    case Lexical::DateTime: {
        const QRegularExpressionMatch m = (type == Lexical::Date ? date : dateTime).match(text);
        if (!m.hasMatch() || m.captured(1).toInt() == 0)
            return false;
        if (!isValidDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt()))
            return false;
        if (type == Lexical::DateTime) {
            const int hour = m.captured(4).toInt();
            const int minute = m.captured(5).toInt();
            const int second = m.captured(6).toInt();
            const bool midnight = hour == 24 && minute == 0 && second == 0 &&
                                  m.captured(7).remove(u'.').remove(u'0').isEmpty();
            if ((hour > 23 && !midnight) || minute > 59 || second > 59)
                return false;
        }
        return true;
    }
    }
    return false;
}

const char *lexicalName(Lexical type)
{
    switch (type) {
    case Lexical::Decimal:
        return "a decimal number";
    case Lexical::Boolean:
        return "a boolean (true, false, 1 or 0)";
    case Lexical::Base64:
        return "base64 data";
    case Lexical::Date:
        return "a date (YYYY-MM-DD)";
    case Lexical::DateTime:
        return "a date and time (YYYY-MM-DDThh:mm:ss)";
    case Lexical::Token1To3:
        return "one to three characters";
    default:
        return "text";
    }
}

class Checker
{
public:
    Checker(const CiiXml &xml, QList<Finding> &findings) : m_xml(xml), m_findings(findings) {}

    void element(xmlNodePtr node, int typeIndex)
    {
        const TypeDecl &type = SchemaTypes[typeIndex];
        if (!attributes(node, type))
            return;
        if (type.content == Content::Simple) {
            for (xmlNodePtr child = node->children; child; child = child->next) {
                if (child->type == XML_ELEMENT_NODE) {
                    fail(child, QStringLiteral("Element %1 is not allowed here; %2 holds only "
                                               "text.")
                                    .arg(m_xml.path(child).section(u'/', -1),
                                         m_xml.path(node).section(u'/', -1)));
                    return;
                }
            }
            if (takesAnyText(type.text))
                return;
            xmlChar *content = xmlNodeGetContent(node);
            const QString raw = QString::fromUtf8(reinterpret_cast<const char *>(content));
            xmlFree(content);
            if (!lexicalOk(type.text, raw))
                fail(node, QStringLiteral("\"%1\" is not %2.")
                               .arg(CiiXml::text(node), lexicalName(type.text)));
            return;
        }
        QList<xmlNodePtr> children;
        for (xmlNodePtr child = node->children; child; child = child->next) {
            if (child->type == XML_ELEMENT_NODE) {
                children.append(child);
            } else if ((child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) &&
                       !isBlank(child->content)) {
                fail(node, QStringLiteral("Text is not allowed in this element."));
                return;
            }
        }
        if (type.content == Content::Sequence)
            sequence(node, type, children);
        else
            choice(node, type, children);
    }

private:
    void fail(xmlNodePtr node, const QString &message)
    {
        m_findings.append({StructureRule, Severity::Fatal, m_xml.path(node), message, {}, {}});
    }

    bool attributes(xmlNodePtr node, const TypeDecl &type)
    {
        for (xmlAttrPtr attribute = node->properties; attribute; attribute = attribute->next) {
            const xmlNodePtr asNode = reinterpret_cast<xmlNodePtr>(attribute);
            if (attribute->ns) {
                if (std::strcmp(reinterpret_cast<const char *>(attribute->ns->href),
                                SchemaInstance) == 0)
                    continue;
                fail(asNode, QStringLiteral("This attribute is not allowed."));
                return false;
            }
            const AttributeDecl *declared = nullptr;
            for (int i = 0; i < type.attributeCount; ++i) {
                const AttributeDecl &candidate = SchemaAttributes[type.firstAttribute + i];
                if (std::strcmp(candidate.name, reinterpret_cast<const char *>(attribute->name)) ==
                    0)
                    declared = &candidate;
            }
            if (!declared) {
                fail(asNode, QStringLiteral("This attribute is not allowed."));
                return false;
            }
            if (takesAnyText(declared->type) && !declared->fixed)
                continue;
            const QString value = CiiXml::text(asNode);
            if (!lexicalOk(declared->type, value)) {
                fail(asNode,
                     QStringLiteral("\"%1\" is not %2.").arg(value, lexicalName(declared->type)));
                return false;
            }
            if (declared->fixed && value != QLatin1String(declared->fixed)) {
                fail(asNode, QStringLiteral("The attribute must be \"%1\".")
                                 .arg(QLatin1String(declared->fixed)));
                return false;
            }
        }
        return true;
    }

    void sequence(xmlNodePtr node, const TypeDecl &type, const QList<xmlNodePtr> &children)
    {
        qsizetype at = 0;
        for (int i = 0; i < type.childCount; ++i) {
            const ChildDecl &declared = SchemaChildren[type.firstChild + i];
            int count = 0;
            while (at < children.size() && matches(children[at], declared)) {
                if (declared.max != 0 && count == declared.max) {
                    fail(children[at], QStringLiteral("%1 may occur at most %2 times here.")
                                           .arg(declaredName(declared))
                                           .arg(declared.max));
                    return;
                }
                element(children[at], declared.type);
                ++count;
                ++at;
            }
            if (count < declared.min) {
                const QString expected = m_xml.path(node) + u'/' + declaredName(declared);
                m_findings.append(
                    {StructureRule,
                     Severity::Fatal,
                     expected,
                     at < children.size()
                         ? QStringLiteral("%1 is missing before %2.")
                               .arg(declaredName(declared),
                                    m_xml.path(children[at]).section(u'/', -1))
                         : QStringLiteral("%1 is missing.").arg(declaredName(declared)),
                     {},
                     {}});
                return;
            }
        }
        if (at < children.size())
            fail(children[at], QStringLiteral("This element is not allowed here."));
    }

    void choice(xmlNodePtr node, const TypeDecl &type, const QList<xmlNodePtr> &children)
    {
        if (children.size() != 1) {
            fail(children.isEmpty() ? node : children[1],
                 children.isEmpty() ? QStringLiteral("One of its child elements is missing.")
                                    : QStringLiteral("This element is not allowed here."));
            return;
        }
        for (int i = 0; i < type.childCount; ++i) {
            const ChildDecl &declared = SchemaChildren[type.firstChild + i];
            if (matches(children[0], declared)) {
                element(children[0], declared.type);
                return;
            }
        }
        fail(children[0], QStringLiteral("This element is not allowed here."));
    }

    const CiiXml &m_xml;
    QList<Finding> &m_findings;
};

} // namespace

void checkStructure(const CiiXml &xml, QList<Finding> &findings)
{
    const xmlNodePtr root = xml.root();
    const ChildDecl rootDecl{Namespace::Rsm, "CrossIndustryInvoice", RootType, 1, 1};
    if (!root || !matches(root, rootDecl)) {
        findings.append({StructureRule,
                         Severity::Fatal,
                         root ? xml.path(root) : QStringLiteral("/"),
                         QStringLiteral("The root element must be rsm:CrossIndustryInvoice."),
                         {},
                         {}});
        return;
    }
    Checker(xml, findings).element(root, RootType);
}

} // namespace validator
