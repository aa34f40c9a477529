/*
 * Checks a parsed CII document against the schema tables of schematables.inc: each element's
 * attributes, its text against a lexical type, and its element children against the declared
 * sequence or choice with their occurrence bounds. checkStructure checks the root's name and
 * namespace, then Checker::element walks down recursively, checking each child with the type index
 * its declaration gives. Each breach appends one fatal StructureRule finding at the node's path. A
 * breach ends the check of that element's remaining content, while its ancestors go on with their
 * later children.
 */
#include "structure.h"

#include "ciixml.h"

#include <QRegularExpression>
#include <QVarLengthArray>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

namespace validator
{

namespace
{

// In the order of cii::Namespaces.
enum class Namespace { Rsm, Ram, Udt, Qdt };
// Sequence: element children in declared order within their bounds; Choice: exactly one element
// child from the declarations; Simple: text only, no element children.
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

// type indexes SchemaTypes; min and max bound how many consecutive children may match this
// declaration.
struct ChildDecl {
    Namespace ns;
    const char *name;
    int type;
    int min;
    int max; // 0: unbounded
};

// fixed is null where the schema fixes no value.
struct AttributeDecl {
    const char *name;
    Lexical type;
    const char *fixed;
};

// The type's child declarations are SchemaChildren[firstChild, firstChild + childCount) and its
// attributes SchemaAttributes[firstAttribute, firstAttribute + attributeCount).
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

// Attributes in this namespace, such as a schema location, are skipped rather than checked.
const char *const SchemaInstance = "http://www.w3.org/2001/XMLSchema-instance";

QString declaredName(const ChildDecl &child)
{
    // The prefix is the one cii::Namespaces gives the declared namespace, not the one the document
    // happens to use.
    return QLatin1String(cii::Namespaces[int(child.ns)].prefix) + u':' + QLatin1String(child.name);
}

bool matches(xmlNodePtr node, const ChildDecl &child)
{
    // The name is matched by local name and namespace URI, so any prefix the document binds
    // matches, while an element in no namespace never does.
    return node->ns && std::strcmp(reinterpret_cast<const char *>(node->name), child.name) == 0 &&
           std::strcmp(reinterpret_cast<const char *>(node->ns->href),
                       cii::Namespaces[int(child.ns)].uri) == 0;
}

// Whether the text is XML white space only (space, tab, line feed, carriage
// return): what the schema lets stand between elements.
bool isBlank(const xmlChar *text)
{
    if (!text)
        return true;
    const char *characters = reinterpret_cast<const char *>(text);
    // strspn counts the leading white space; the text is blank when that count reaches the
    // terminator, as for "\n  ".
    return characters[std::strspn(characters, " \t\n\r")] == '\0';
}

// Whether text of every form passes the type, so it need not be read.
bool takesAnyText(Lexical type)
{
    // Token and AnyUri values are accepted here without reading their text.
    return type == Lexical::None || type == Lexical::String || type == Lexical::Token ||
           type == Lexical::AnyUri;
}

// The text with XML white space (space, tab, line feed, carriage return)
// collapsed as the schema's types collapse it: none at either end, one
// space for each run inside.
std::string collapsed(std::string_view text)
{
    std::string result;
    bool blank = false;
    for (const char c : text) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            // A run sets blank only once something has been kept, so leading white space is
            // dropped, and a trailing run is never written out: "  a \n b " becomes "a b".
            blank = !result.empty();
            continue;
        }
        if (blank)
            result += ' ';
        blank = false;
        result += c;
    }
    return result;
}

// xs:decimal's lexical form: a sign, digits with at most one point, at
// least one digit.
bool isDecimal(std::string_view text)
{
    if (!text.empty() && (text.front() == '+' || text.front() == '-'))
        text.remove_prefix(1);
    bool digit = false;
    bool point = false;
    for (const char c : text) {
        if (c >= '0' && c <= '9')
            digit = true;
        else if (c == '.' && !point)
            point = true;
        else
            return false;
    }
    // "-.5" and "3." pass; ".", "+" and "" fail for lack of a digit, and "1.2.3" fails at its
    // second point.
    return digit;
}

// The count of characters of UTF-8 text.
qsizetype characters(std::string_view utf8)
{
    // Counts every byte that is not a continuation byte (10xxxxxx), so the two bytes of "ä" count
    // as one character.
    return std::count_if(utf8.begin(), utf8.end(),
                         [](char c) { return (uchar(c) & 0xC0) != 0x80; });
}

bool isValidDate(int year, int month, int day)
{
    static const int days[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12 || day < 1 || day > days[month - 1])
        return false;
    // 2000 is a leap year and 1900 is not, so 1900-02-29 fails here after the day table allowed
    // it.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return !(month == 2 && day == 29 && !leap);
}

// Whether the UTF-8 text, collapsed, is of the type's lexical space.
bool lexicalOk(Lexical type, std::string_view raw)
{
    // The patterns are static, so each is compiled once, on first use.
    static const QRegularExpression date(
        QStringLiteral("^-?(\\d{4,})-(\\d\\d)-(\\d\\d)(Z|[+-]\\d\\d:\\d\\d)?$"));
    static const QRegularExpression dateTime(
        QStringLiteral("^-?(\\d{4,})-(\\d\\d)-(\\d\\d)T(\\d\\d):(\\d\\d):(\\d\\d)(\\.\\d+)?"
                       "(Z|[+-]\\d\\d:\\d\\d)?$"));
    static const QRegularExpression base64(QStringLiteral(
        "^(([A-Za-z0-9+/] ?){4})*(([A-Za-z0-9+/] ?){3}[A-Za-z0-9+/]|([A-Za-z0-9+/] ?){2}"
        "[AEIMQUYcgkosw048] ?=|[A-Za-z0-9+/] ?[AQgw] ?= ?=)?$"));
    if (takesAnyText(type))
        return true;
    // Every check below reads the collapsed text, so surrounding white space is accepted as the
    // schema allows.
    const std::string text = collapsed(raw);
    switch (type) {
    case Lexical::Token1To3: {
        const qsizetype count = characters(text);
        return count >= 1 && count <= 3;
    }
    case Lexical::Decimal:
        return isDecimal(text);
    case Lexical::Boolean:
        return text == "true" || text == "false" || text == "1" || text == "0";
    case Lexical::Base64:
        return base64.match(QString::fromUtf8(text)).hasMatch();
    case Lexical::Date:
    case Lexical::DateTime: {
        const QRegularExpressionMatch m =
            (type == Lexical::Date ? date : dateTime).match(QString::fromUtf8(text));
        // The year group holds digits only, without the sign, so a year of 0000 is rejected
        // whatever the sign.
        if (!m.hasMatch() || m.captured(1).toInt() == 0)
            return false;
        if (!isValidDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt()))
            return false;
        if (type == Lexical::DateTime) {
            const int hour = m.captured(4).toInt();
            const int minute = m.captured(5).toInt();
            const int second = m.captured(6).toInt();
            // Hour 24 is allowed only as 24:00:00, with a fraction, if any, of zeros only: ".000"
            // reduces to empty and passes, while ".5" does not.
            const bool midnight = hour == 24 && minute == 0 && second == 0 &&
                                  m.captured(7).remove(u'.').remove(u'0').isEmpty();
            if ((hour > 23 && !midnight) || minute > 59 || second > 59)
                return false;
        }
        return true;
    }
    default:
        return true;
    }
}

// Whether the string value of the element or attribute is of the type's
// lexical space; the text of one text node, as nearly all are, is read in
// place.
bool textOk(Lexical type, xmlNodePtr node)
{
    if (takesAnyText(type))
        return true;
    // A value that is one text node is read in place without a copy. Several nodes, or CDATA or
    // entity nodes, go through xmlNodeGetContent, which joins all the text beneath the node; a
    // null result is checked as empty text. For an attribute, node is its xmlAttr, whose children
    // are its value's text nodes.
    const xmlNodePtr only = node->children;
    if (only && !only->next && only->type == XML_TEXT_NODE && only->content)
        return lexicalOk(type, reinterpret_cast<const char *>(only->content));
    xmlChar *content = xmlNodeGetContent(node);
    const std::string raw = content ? reinterpret_cast<const char *>(content) : "";
    xmlFree(content);
    return lexicalOk(type, raw);
}

// Completes the "is not %2" messages of the Checker.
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

// An element's element children, held on the stack where there are few.
using Children = QVarLengthArray<xmlNodePtr, 16>;

class Checker
{
public:
    Checker(const CiiXml &xml, QList<Finding> &findings) : m_xml(xml), m_findings(findings) {}

    void element(xmlNodePtr node, int typeIndex)
    {
        const TypeDecl &type = SchemaTypes[typeIndex];
        // An element with a bad attribute gets no check of its content, so it yields one finding.
        if (!attributes(node, type))
            return;
        if (type.content == Content::Simple) {
            for (xmlNodePtr child = node->children; child; child = child->next) {
                if (child->type == XML_ELEMENT_NODE) {
                    // Both names are the last step of each node's path, so the message reads as
                    // the document spells them.
                    fail(child, QStringLiteral("Element %1 is not allowed here; %2 holds only "
                                               "text.")
                                    .arg(m_xml.path(child).section(u'/', -1),
                                         m_xml.path(node).section(u'/', -1)));
                    return;
                }
            }
            if (!textOk(type.text, node))
                fail(node, QStringLiteral("\"%1\" is not %2.")
                               .arg(CiiXml::text(node), lexicalName(type.text)));
            return;
        }
        Children children;
        // Comments and processing instructions are neither element nor text nodes, so they pass
        // unchecked; only non-blank text or CDATA is a breach.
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
        // Every structure finding is fatal and carries the node's path; the two trailing fields
        // stay empty.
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
            // The loop does not stop at a match, so the last declaration of that name wins.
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
            // An attribute whose type takes any text and that has no fixed value needs no reading.
            if (takesAnyText(declared->type) && !declared->fixed)
                continue;
            const QString value = CiiXml::text(asNode);
            if (!textOk(declared->type, asNode)) {
                fail(asNode,
                     QStringLiteral("\"%1\" is not %2.").arg(value, lexicalName(declared->type)));
                return false;
            }
            // The fixed value is compared with the attribute's value as written, not collapsed.
            if (declared->fixed && value != QLatin1String(declared->fixed)) {
                fail(asNode, QStringLiteral("The attribute must be \"%1\".")
                                 .arg(QLatin1String(declared->fixed)));
                return false;
            }
        }
        return true;
    }

    void sequence(xmlNodePtr node, const TypeDecl &type, const Children &children)
    {
        // A single greedy pass: each declaration in turn takes the consecutive children that match
        // it, and at only moves forward. With A (1..1), B (0..unbounded) and C (1..1) against A B
        // B D, A and both Bs are taken and checked, then C counts 0 and the finding reads "C is
        // missing before D".
        qsizetype at = 0;
        for (int i = 0; i < type.childCount; ++i) {
            const ChildDecl &declared = SchemaChildren[type.firstChild + i];
            int count = 0;
            while (at < children.size() && matches(children[at], declared)) {
                // The child one beyond max is the one reported.
                if (declared.max != 0 && count == declared.max) {
                    fail(children[at], QStringLiteral("%1 may occur at most %2 times here.")
                                           .arg(declaredName(declared))
                                           .arg(declared.max));
                    return;
                }
                // Each child is checked as it is taken, so its findings come before any its parent
                // adds later.
                element(children[at], declared.type);
                ++count;
                ++at;
            }
            if (count < declared.min) {
                // The missing element has no node, so the finding's path is where it was expected:
                // the parent's path plus its declared name.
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
        // Children left over after every declaration was tried are reported at the first of them.
        if (at < children.size())
            fail(children[at], QStringLiteral("This element is not allowed here."));
    }

    void choice(xmlNodePtr node, const TypeDecl &type, const Children &children)
    {
        if (children.size() != 1) {
            // With no element child the element itself is reported; with several, the second one
            // is.
            fail(children.isEmpty() ? node : children[1],
                 children.isEmpty() ? QStringLiteral("One of its child elements is missing.")
                                    : QStringLiteral("This element is not allowed here."));
            return;
        }
        // Only the first declaration that matches is used to check the child.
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
    // min and max play no part here, since matches reads only the namespace and name.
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
