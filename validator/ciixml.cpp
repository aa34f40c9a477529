#include "ciixml.h"

#include <libxml/globals.h>
#include <libxml/xpathInternals.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <map>
#include <new>
#include <numeric>
#include <span>
#include <string_view>
#include <vector>

namespace validator
{

namespace
{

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

// A path of child steps from the context node, or from the root with its
// first step asked of every element below the root ("//"). Each step selects the
// element children of one name, or at the end of the path the attribute of
// one name, that meet all its predicates, or the first of them only when its
// last predicate is "[1]"; a predicate holds when one of its alternatives
// does, and an alternative when its path selects a node (whose string value,
// its characters translated as XPath's translate() does when it is asked so,
// equals the literal, when it has one); its path may be the node itself
// ("."). A relative path may start with the context's parent, or its
// parent's ("../..").
struct Step;
struct StepPath {
    std::vector<Step> steps;
    bool descendants = false;
};
struct Alternative {
    StepPath path;
    std::optional<std::string> literal;
    // translate(path, from, to) = literal: from's characters replaced by
    // to's at the same place, or dropped where to is shorter.
    std::string from;
    std::string to;
};
struct Step {
    bool parent = false;
    bool attribute = false;
    // The namespace of an element step; nullptr for no namespace.
    const char *uri = nullptr;
    std::string local;
    std::vector<std::vector<Alternative>> predicates;
    bool firstOnly = false;
    // The name as the document's dictionary holds it, which is where the
    // parser took every element's and attribute's name from: names compare
    // as pointers. nullptr when no name in the document is local.
    const xmlChar *interned = nullptr;
    // The namespace declaration last found to be uri.
    mutable const xmlNs *declaration = nullptr;
    // uri's index in cii::Namespaces; -1 for no namespace.
    int ns = -1;
};

// Takes the names of the path from the document's dictionary.
void intern(StepPath &path, xmlDictPtr dictionary)
{
    for (Step &step : path.steps) {
        step.interned =
            xmlDictExists(dictionary, reinterpret_cast<const xmlChar *>(step.local.data()),
                          int(step.local.size()));
        for (std::vector<Alternative> &alternatives : step.predicates) {
            for (Alternative &alternative : alternatives)
                intern(alternative.path, dictionary);
        }
    }
}

// Reads the expressions CiiXml::nodes walks itself; nullopt for any other,
// which libxml2 evaluates, or refuses with its reason.
class StepPathReader
{
public:
    explicit StepPathReader(std::string_view text) : m_text(text) {}

    // The path and whether it starts at the root.
    std::optional<std::pair<StepPath, bool>> read()
    {
        const bool absolute = take('/');
        const bool descendants = absolute && take('/');
        std::size_t parents = 0;
        while (!absolute && m_text.substr(m_at, 3) == "../") {
            m_at += 3;
            ++parents;
        }
        std::optional<StepPath> path = readPath(true);
        if (path) {
            Step up;
            up.parent = true;
            path->steps.insert(path->steps.begin(), parents, up);
        }
        if (!path || m_at != m_text.size())
            return std::nullopt;
        // "//name[1]" asks for the first below each parent: left to libxml2.
        if (descendants && path->steps.front().firstOnly)
            return std::nullopt;
        path->descendants = descendants;
        return std::pair{std::move(*path), absolute};
    }

private:
    std::optional<StepPath> readPath(bool withPredicates)
    {
        StepPath path;
        do {
            if (!path.steps.empty() && path.steps.back().attribute)
                return std::nullopt;
            std::optional<Step> step = readStep(withPredicates);
            if (!step)
                return std::nullopt;
            path.steps.push_back(std::move(*step));
        } while (take('/'));
        return path;
    }

    std::optional<Step> readStep(bool withPredicates)
    {
        Step step;
        step.attribute = take('@');
        std::string_view first = readName();
        if (first.empty())
            return std::nullopt;
        if (take(':')) {
            const std::string_view local = readName();
            const auto ns =
                std::find_if(std::begin(cii::Namespaces), std::end(cii::Namespaces),
                             [&](const cii::Namespace &n) { return n.prefix == first; });
            // Attributes of a namespace do not occur in an invoice; an
            // unknown prefix is libxml2's to refuse.
            if (local.empty() || step.attribute || ns == std::end(cii::Namespaces))
                return std::nullopt;
            step.uri = ns->uri;
            step.ns = int(ns - std::begin(cii::Namespaces));
            first = local;
        }
        step.local = first;
        while (withPredicates && !step.firstOnly && take('[')) {
            if (!step.attribute && takeWord("1]")) {
                step.firstOnly = true;
                continue;
            }
            std::vector<Alternative> alternatives;
            do {
                const bool translated = takeWord("translate(");
                // "." is the node itself: a path of no steps.
                const bool self = m_text.substr(m_at, 2) != ".." && take('.');
                std::optional<StepPath> path = self ? StepPath() : readPath(false);
                if (!path)
                    return std::nullopt;
                Alternative alternative{std::move(*path), std::nullopt, {}, {}};
                if (translated) {
                    std::optional<std::string> from, to;
                    if (!takeWord(",") || !(from = readLiteral()) || !takeWord(",") ||
                        !(to = readLiteral()) || !take(')') || !isAscii(*from) || !isAscii(*to))
                        return std::nullopt;
                    alternative.from = std::move(*from);
                    alternative.to = std::move(*to);
                    skipSpace();
                    if (m_at >= m_text.size() || m_text[m_at] != '=')
                        return std::nullopt;
                }
                skipSpace();
                if (take('=')) {
                    skipSpace();
                    alternative.literal = readLiteral();
                    if (!alternative.literal)
                        return std::nullopt;
                }
                alternatives.push_back(std::move(alternative));
                skipSpace();
            } while (takeWord("or "));
            if (!take(']'))
                return std::nullopt;
            step.predicates.push_back(std::move(alternatives));
        }
        return step;
    }

    std::string_view readName()
    {
        // A name starts with a letter or "_"; digits, "-" and "." may follow.
        const std::size_t begin = m_at;
        const auto nameCharacter = [&](char c) {
            return std::isalpha(static_cast<unsigned char>(c)) || c == '_' ||
                   (m_at > begin &&
                    (std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '.'));
        };
        while (m_at < m_text.size() && nameCharacter(m_text[m_at]))
            ++m_at;
        return m_text.substr(begin, m_at - begin);
    }

    static bool isAscii(std::string_view text)
    {
        return std::all_of(text.begin(), text.end(), [](char c) { return uchar(c) < 0x80; });
    }

    std::optional<std::string> readLiteral()
    {
        if (m_at >= m_text.size() || (m_text[m_at] != '\'' && m_text[m_at] != '"'))
            return std::nullopt;
        const char quote = m_text[m_at++];
        const std::size_t end = m_text.find(quote, m_at);
        if (end == std::string_view::npos)
            return std::nullopt;
        std::string literal(m_text.substr(m_at, end - m_at));
        m_at = end + 1;
        return literal;
    }

    bool take(char c)
    {
        if (m_at < m_text.size() && m_text[m_at] == c) {
            ++m_at;
            return true;
        }
        return false;
    }

    bool takeWord(std::string_view word)
    {
        if (m_text.substr(m_at, word.size()) != word)
            return false;
        m_at += word.size();
        skipSpace();
        return true;
    }

    void skipSpace()
    {
        while (m_at < m_text.size() && m_text[m_at] == ' ')
            ++m_at;
    }

    std::string_view m_text;
    std::size_t m_at = 0;
};

// The elements by their namespace and name.
struct ElementIndex {
    struct Key {
        int ns;              // an index into cii::Namespaces
        const xmlChar *name; // as the document's dictionary holds it
        bool operator==(const Key &) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key &key) const
        {
            return std::hash<const void *>()(key.name) ^ std::size_t(key.ns);
        }
    };
    struct Named {
        std::vector<xmlNodePtr> elements;
        // Whether one of them lies inside another.
        bool nested = false;
        int open = 0;
    };

    QList<xmlNodePtr> every;
    std::unordered_map<Key, Named, KeyHash> named;
    const xmlNs *lastNs = nullptr;
    int lastIndex = -1;

    // The index of the namespace in cii::Namespaces, -1 for another.
    static int namespaceIndex(std::string_view uri)
    {
        for (std::size_t i = 0; i < std::size(cii::Namespaces); ++i) {
            if (uri == cii::Namespaces[i].uri)
                return int(i);
        }
        return -1;
    }

    // The element and every element below it, in document order (the
    // reader bounds the depth).
    void add(xmlNodePtr element)
    {
        every.append(element);
        Named *of = nullptr;
        if (element->ns) {
            if (element->ns != lastNs) {
                lastNs = element->ns;
                lastIndex = namespaceIndex(view(element->ns->href));
            }
            if (lastIndex >= 0)
                of = &named[{lastIndex, element->name}];
        }
        if (of) {
            of->nested = of->nested || of->open > 0;
            of->elements.push_back(element);
            ++of->open;
        }
        for (xmlNodePtr child = element->children; child; child = child->next) {
            if (child->type == XML_ELEMENT_NODE)
                add(child);
        }
        if (of)
            --of->open;
    }

    // The elements of the namespace and the name as the dictionary holds it
    // (nullptr: no element has it); nullptr for none.
    const Named *find(int ns, const xmlChar *name) const
    {
        const auto found = named.find({ns, name});
        return name && found != named.end() ? &found->second : nullptr;
    }
};

// Walks step paths, counting the nodes it visits against a bound.
class Walker
{
public:
    // index, when given, holds every element of the document.
    Walker(unsigned long limit, const char *xpath, const ElementIndex *index = nullptr)
        : m_limit(limit), m_xpath(xpath), m_index(index)
    {
    }

    // Appends the nodes the steps from the step from select below each
    // context, in document order, until selected holds limit nodes: all
    // nodes one path selects lie at one depth below contexts of one depth,
    // so no two are the same or one inside the other, and a walk depth
    // first meets them in document order.
    template <typename Nodes>
    void select(const StepPath &path, std::span<const xmlNodePtr> contexts, Nodes &selected,
                std::size_t from = 0, std::size_t limit = SIZE_MAX)
    {
        for (xmlNodePtr context : contexts) {
            if (std::size_t(selected.size()) >= limit)
                return;
            walk(path, from, context, selected, limit);
        }
    }

    // The same for a path whose first step is asked of every element below
    // the document node. Its nodes come in document order too, unless one
    // node the first step selects lies inside another: then the path's nodes
    // are put in that order.
    // selected starts empty.
    // When the elements the first step names are known (candidates, in
    // document order, and whether one of them lies inside another), only
    // they are asked.
    void selectBelow(const StepPath &path, xmlNodePtr document, std::vector<xmlNodePtr> &selected,
                     const std::vector<xmlNodePtr> *candidates = nullptr,
                     bool candidatesNested = false)
    {
        std::vector<xmlNodePtr> first;
        bool nested = false;
        if (candidates) {
            for (xmlNodePtr candidate : *candidates) {
                visit();
                if (meets(path.steps[0], candidate))
                    first.push_back(candidate);
            }
            nested = candidatesNested;
        } else {
            descend(path.steps[0], document, false, first, nested);
        }
        select(path, std::span<const xmlNodePtr>(first), selected, 1);
        if (nested && path.steps.size() > 1)
            std::sort(selected.begin(), selected.end(),
                      [](xmlNodePtr a, xmlNodePtr b) { return xmlXPathCmpNodes(a, b) == 1; });
    }

private:
    template <typename Nodes>
    void walk(const StepPath &path, std::size_t s, xmlNodePtr node, Nodes &selected,
              std::size_t limit)
    {
        if (s == path.steps.size()) {
            selected.push_back(node);
            return;
        }
        const Step &step = path.steps[s];
        if (step.parent) {
            visit();
            if (node->parent &&
                (node->parent->type == XML_ELEMENT_NODE || node->parent->type == XML_DOCUMENT_NODE))
                walk(path, s + 1, node->parent, selected, limit);
            return;
        }
        if (step.attribute) {
            attributesOf(step, node, selected);
            return;
        }
        // No element has the name: nothing to walk.
        if (!step.interned)
            return;
        // Of a name only a few elements have, those below the node are
        // looked up: a step from the transaction to its header need not
        // pass every line item.
        if (const std::vector<xmlNodePtr> *few = fewNamed(step)) {
            for (xmlNodePtr element : *few) {
                if (std::size_t(selected.size()) >= limit)
                    return;
                visit();
                if (element->parent == node && meets(step, element)) {
                    walk(path, s + 1, element, selected, limit);
                    if (step.firstOnly)
                        return;
                }
            }
            return;
        }
        for (xmlNodePtr child = node->children; child && std::size_t(selected.size()) < limit;
             child = child->next) {
            visit();
            if (matches(step, child)) {
                walk(path, s + 1, child, selected, limit);
                if (step.firstOnly)
                    return;
            }
        }
    }

    // The elements of the step's name in document order, when the index
    // knows them and they are few; nullptr when the children are to be
    // walked.
    const std::vector<xmlNodePtr> *fewNamed(const Step &step) const
    {
        constexpr std::size_t Few = 16;
        static const std::vector<xmlNodePtr> none;
        if (!m_index || step.ns < 0)
            return nullptr;
        const ElementIndex::Named *named = m_index->find(step.ns, step.interned);
        if (!named)
            return &none;
        return named->elements.size() <= Few ? &named->elements : nullptr;
    }

    // Every element below node, in document order: its attributes the step
    // selects, or itself when the step selects it.
    void descend(const Step &step, xmlNodePtr node, bool insideMatch,
                 std::vector<xmlNodePtr> &found, bool &nested)
    {
        for (xmlNodePtr child = node->children; child; child = child->next) {
            visit();
            if (child->type != XML_ELEMENT_NODE)
                continue;
            const bool match = !step.attribute && matches(step, child);
            if (step.attribute)
                attributesOf(step, child, found);
            else if (match)
                found.push_back(child);
            nested = nested || (match && insideMatch);
            descend(step, child, insideMatch || match, found, nested);
        }
    }

    template <typename Nodes> void attributesOf(const Step &step, xmlNodePtr element, Nodes &found)
    {
        if (element->type != XML_ELEMENT_NODE)
            return;
        for (xmlAttrPtr attribute = element->properties; attribute; attribute = attribute->next) {
            visit();
            if (!attribute->ns && attribute->name == step.interned)
                found.push_back(reinterpret_cast<xmlNodePtr>(attribute));
        }
    }

    bool matches(const Step &step, xmlNodePtr node)
    {
        return node->type == XML_ELEMENT_NODE && node->name == step.interned &&
               inNamespace(step, node->ns) && meets(step, node);
    }

    static bool inNamespace(const Step &step, const xmlNs *ns)
    {
        if (!step.uri || !ns)
            return !step.uri && !ns;
        if (ns == step.declaration)
            return true;
        if (view(ns->href) != step.uri)
            return false;
        step.declaration = ns;
        return true;
    }

    bool meets(const Step &step, xmlNodePtr node)
    {
        return std::all_of(step.predicates.begin(), step.predicates.end(), [&](const auto &any) {
            return std::any_of(any.begin(), any.end(), [&](const Alternative &alternative) {
                std::vector<xmlNodePtr> found;
                select(alternative.path, std::span<const xmlNodePtr>(&node, 1), found);
                return alternative.literal
                           ? std::any_of(found.begin(), found.end(),
                                         [&](xmlNodePtr n) { return equals(n, alternative); })
                           : !found.empty();
            });
        });
    }

    static bool equals(xmlNodePtr node, const Alternative &alternative)
    {
        xmlChar *content = xmlNodeGetContent(node);
        std::string value(view(content));
        xmlFree(content);
        if (!alternative.from.empty()) {
            std::string translated;
            for (const char c : value) {
                const std::size_t at = alternative.from.find(c);
                if (at == std::string::npos)
                    translated += c;
                else if (at < alternative.to.size())
                    translated += alternative.to[at];
            }
            value = std::move(translated);
        }
        return value == *alternative.literal;
    }

    void visit()
    {
        if (++m_visited > m_limit)
            overLimit();
    }

    [[noreturn]] void overLimit() const
    {
        throw CheckError(QStringLiteral("cannot evaluate the XPath expression \"%1\": "
                                        "Operation limit exceeded")
                             .arg(QString::fromUtf8(m_xpath)));
    }

    unsigned long m_limit;
    const char *m_xpath;
    const ElementIndex *m_index;
    unsigned long m_visited = 0;
};

} // namespace

struct CiiXml::Index : ElementIndex {
};

struct CiiXml::Compiled {
    std::optional<std::pair<StepPath, bool>> walk;
    // What a walk from the root selected, once it has: the document does not
    // change, and rules asked of each line item look up the header often.
    mutable std::optional<QList<xmlNodePtr>> fromRoot;
    xmlXPathCompExprPtr expression = nullptr;

    ~Compiled() { xmlXPathFreeCompExpr(expression); }
};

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

const CiiXml::Compiled &CiiXml::compiled(const char *xpath) const
{
    auto found = m_compiled.find(xpath);
    if (found != m_compiled.end())
        return *found->second;
    auto compiled = std::make_unique<Compiled>();
    compiled->walk = StepPathReader(xpath).read();
    if (compiled->walk && !m_document->dict)
        compiled->walk.reset();
    if (compiled->walk) {
        intern(compiled->walk->first, m_document->dict);
    } else {
        const XmlErrors errors;
        compiled->expression =
            xmlXPathCtxtCompile(m_context, reinterpret_cast<const xmlChar *>(xpath));
        if (!compiled->expression)
            throw CheckError(
                QStringLiteral("libxml2 cannot compile the XPath expression \"%1\": %2")
                    .arg(QString::fromUtf8(xpath),
                         errors.first(QStringLiteral("no reason given"))));
    }
    return *m_compiled.emplace(xpath, std::move(compiled)).first->second;
}

QList<xmlNodePtr> CiiXml::nodes(xmlNodePtr context, const char *xpath) const
{
    return evaluate(compiled(xpath), context, xpath);
}

QList<xmlNodePtr> CiiXml::evaluate(const Compiled &compiled, xmlNodePtr context,
                                   const char *xpath) const
{
    const xmlNodePtr document = reinterpret_cast<xmlNodePtr>(m_document.get());
    if (compiled.walk) {
        const auto &[path, absolute] = *compiled.walk;
        const bool fromRoot = absolute || !context;
        if (fromRoot && compiled.fromRoot)
            return *compiled.fromRoot;
        Walker walker(m_xpathOperations, xpath, &index());
        QList<xmlNodePtr> result;
        if (path.descendants) {
            std::vector<xmlNodePtr> selected;
            // An element of the four namespaces is looked up, not walked to.
            const Step &step = path.steps.front();
            const int ns = step.attribute ? -1 : step.ns;
            if (ns >= 0) {
                static const std::vector<xmlNodePtr> none;
                const Index::Named *named = index().find(ns, step.interned);
                walker.selectBelow(path, document, selected, named ? &named->elements : &none,
                                   named && named->nested);
            } else {
                walker.selectBelow(path, document, selected);
            }
            result = QList<xmlNodePtr>(selected.begin(), selected.end());
        } else {
            walker.select(path, std::span<const xmlNodePtr>(fromRoot ? &document : &context, 1),
                          result);
        }
        if (fromRoot)
            compiled.fromRoot = result;
        return result;
    }
    const XmlErrors errors;
    m_context->node = context ? context : document;
    m_context->opLimit = m_xpathOperations;
    m_context->opCount = 0;
    xmlResetError(&m_context->lastError);
    const std::unique_ptr<xmlXPathObject, XPathObjectFree> object(
        xmlXPathCompiledEval(compiled.expression, m_context));
    // A result with an error beside it is no more to be trusted than none.
    if (!object || m_context->lastError.code != XML_ERR_OK || object->type != XPATH_NODESET)
        throw CheckError(QStringLiteral("libxml2 cannot evaluate the XPath expression \"%1\": %2")
                             .arg(QString::fromUtf8(xpath),
                                  object && m_context->lastError.code == XML_ERR_OK
                                      ? QStringLiteral("it gives no node set")
                                      : errors.first(QStringLiteral("no reason given"))));
    QList<xmlNodePtr> result;
    if (object->nodesetval) {
        result.reserve(object->nodesetval->nodeNr);
        for (int i = 0; i < object->nodesetval->nodeNr; ++i)
            result.append(object->nodesetval->nodeTab[i]);
    }
    return result;
}

const CiiXml::Index &CiiXml::index() const
{
    if (!m_index) {
        if (!m_document->dict)
            throw CheckError(QStringLiteral("The document was read without a name dictionary."));
        auto index = std::make_unique<Index>();
        index->add(root());
        m_index = std::move(index);
    }
    return *m_index;
}

const QList<xmlNodePtr> &CiiXml::everyElement() const
{
    return index().every;
}

const std::vector<xmlNodePtr> &CiiXml::elements(std::string_view qualifiedName) const
{
    static const std::vector<xmlNodePtr> none;
    const Index &all = index();
    const std::size_t colon = qualifiedName.find(':');
    const auto ns = std::find_if(
        std::begin(cii::Namespaces), std::end(cii::Namespaces),
        [&](const cii::Namespace &n) { return qualifiedName.substr(0, colon) == n.prefix; });
    if (colon == std::string_view::npos || ns == std::end(cii::Namespaces))
        return none;
    const std::string_view local = qualifiedName.substr(colon + 1);
    const xmlChar *name = xmlDictExists(
        m_document->dict, reinterpret_cast<const xmlChar *>(local.data()), int(local.size()));
    const Index::Named *named = all.find(int(ns - std::begin(cii::Namespaces)), name);
    return named ? named->elements : none;
}

void CiiXml::appendNodes(xmlNodePtr context, const char *xpath, QList<xmlNodePtr> &nodes) const
{
    const Compiled &compiled = this->compiled(xpath);
    if (walksBelow(compiled, context))
        Walker(m_xpathOperations, xpath, &index())
            .select(compiled.walk->first, std::span<const xmlNodePtr>(&context, 1), nodes);
    else
        nodes += evaluate(compiled, context, xpath);
}

bool CiiXml::walksBelow(const Compiled &compiled, xmlNodePtr context)
{
    return compiled.walk && context && !compiled.walk->second && !compiled.walk->first.descendants;
}

xmlNodePtr CiiXml::first(xmlNodePtr context, const char *xpath) const
{
    const Compiled &compiled = this->compiled(xpath);
    // A walk below a node ends at the first node it selects.
    if (walksBelow(compiled, context)) {
        // At most one node: no list to allocate.
        struct {
            xmlNodePtr node = nullptr;
            std::size_t size() const { return node ? 1 : 0; }
            void push_back(xmlNodePtr found) { node = node ? node : found; }
        } selected;
        Walker(m_xpathOperations, xpath, &index())
            .select(compiled.walk->first, std::span<const xmlNodePtr>(&context, 1), selected, 0, 1);
        return selected.node;
    }
    const QList<xmlNodePtr> found = evaluate(compiled, context, xpath);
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

Decimal CiiXml::sum(xmlNodePtr context, const char *xpath) const
{
    Decimal total;
    for (xmlNodePtr node : nodes(context, xpath))
        total += numberOf(node).value_or(Decimal());
    return total;
}

QString CiiXml::text(xmlNodePtr node)
{
    // An element or attribute of one text node, as nearly all are, is read
    // in place.
    const xmlNodePtr only = node->type == XML_ELEMENT_NODE || node->type == XML_ATTRIBUTE_NODE
                                ? node->children
                                : nullptr;
    if (only && !only->next && only->type == XML_TEXT_NODE)
        return QString::fromUtf8(reinterpret_cast<const char *>(only->content)).simplified();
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

namespace
{

char32_t codeUnit(QChar c)
{
    return c.unicode();
}

char32_t codeUnit(char c)
{
    return uchar(c);
}

// xs:decimal's lexical form in the code units of input (UTF-16 or UTF-8:
// every character it allows is ASCII), as CiiXml::parseDecimal promises.
template <typename Text> std::optional<Decimal> readDecimal(const Text &input)
{
    const auto at = [&](qsizetype i) { return codeUnit(input[i]); };
    const auto isSpace = [](char32_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    qsizetype begin = 0;
    auto end = qsizetype(input.size());
    while (begin < end && isSpace(at(begin)))
        ++begin;
    while (end > begin && isSpace(at(end - 1)))
        --end;
    bool negative = false;
    if (begin < end && (at(begin) == '+' || at(begin) == '-')) {
        negative = at(begin) == '-';
        ++begin;
    }
    int digits = 0;
    int fraction = 0;
    bool point = false;
    long whole = 0; // the first 18 digits, which fit a long
    for (qsizetype i = begin; i < end; ++i) {
        const char32_t c = at(i);
        if (c >= '0' && c <= '9') {
            if (digits < 18)
                whole = whole * 10 + long(c - '0');
            ++digits;
            fraction += point ? 1 : 0;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            return std::nullopt;
        }
    }
    if (digits == 0)
        return std::nullopt;
    // The common amounts need no digit string, and are brought to lowest
    // terms with machine integers: at most 18 digits fit a long.
    if (digits <= 18) {
        long denominator = 1;
        for (int i = 0; i < fraction; ++i)
            denominator *= 10;
        const long divisor = std::gcd(whole, denominator);
        std::optional<Decimal> value(std::in_place);
        mpz_set_si(value->get_num_mpz_t(), (negative ? -whole : whole) / divisor);
        mpz_set_si(value->get_den_mpz_t(), denominator / divisor);
        return value;
    }
    QByteArray all;
    for (qsizetype i = begin; i < end; ++i) {
        if (at(i) != '.')
            all.append(char(at(i)));
    }
    return cii::decimalFromDigits(negative, all, -fraction);
}

} // namespace

std::optional<Decimal> CiiXml::parseDecimal(const QString &input)
{
    return readDecimal(QStringView(input));
}

std::optional<Decimal> CiiXml::number(xmlNodePtr context, const char *xpath) const
{
    const xmlNodePtr node = first(context, xpath);
    return node ? numberOf(node) : std::nullopt;
}

std::optional<Decimal> CiiXml::numberOf(xmlNodePtr node)
{
    // The text of one text node is read in place, as UTF-8.
    const xmlNodePtr only = node->type == XML_ELEMENT_NODE || node->type == XML_ATTRIBUTE_NODE
                                ? node->children
                                : nullptr;
    if (only && !only->next && only->type == XML_TEXT_NODE && only->content)
        return readDecimal(std::string_view(reinterpret_cast<const char *>(only->content)));
    return parseDecimal(text(node));
}

} // namespace validator
