#include "syntaxrules.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace validator
{

namespace syntax
{

namespace
{
class Document;
} // namespace

// A test term asked of an element, an index into Document's elements.
class Term
{
public:
    virtual ~Term() = default;
    virtual bool holds(Document &document, int element) const = 0;
    // Whether the term holds at every element of the namespace and local
    // name (the element's own name, its number in localNames()), when they
    // alone decide it; nullopt when it depends on more.
    virtual std::optional<bool> byName(int, int, std::string_view) const { return std::nullopt; }

    // The child a term's path starts with, the number of its local name,
    // when the term is whenNone at every element without a child of that
    // name; local is -1 for a term that depends on more. When the path
    // names a grandchild next (grandchild is not -1), the term is whenNone
    // as well where no child of that name has a child of that one.
    struct FirstChild {
        int local = -1;
        int grandchild = -1;
        bool whenNone = true;
    };
    virtual FirstChild firstChild() const { return {}; }
};

namespace
{

// How a count or a number of values is compared with a whole number.
enum class Compare { Equal, NotEqual, Less, AtMost, Greater, AtLeast };

inline bool compared(std::size_t value, Compare compare, std::size_t number)
{
    switch (compare) {
    case Compare::Equal:
        return value == number;
    case Compare::NotEqual:
        return value != number;
    case Compare::Less:
        return value < number;
    case Compare::AtMost:
        return value <= number;
    case Compare::Greater:
        return value > number;
    case Compare::AtLeast:
        return value >= number;
    }
    return false;
}

// The local names the rules use, each with its number. Filled while the
// tables are built, before main; only read afterwards. The names are views
// into the tables' string literals.
std::unordered_map<std::string_view, int> &localNames()
{
    static std::unordered_map<std::string_view, int> &names =
        *new std::unordered_map<std::string_view, int>;
    return names;
}

// The number of a local name no rule uses.
constexpr int UnknownName = -2;
// The namespace of an element outside the four of cii::Namespaces.
constexpr int OtherNamespace = -2;

int localNumber(std::string_view name)
{
    const auto found = localNames().find(name);
    return found == localNames().end() ? UnknownName : found->second;
}

// A step's element test: a namespace (an index into cii::Namespaces) or any,
// a local name (its number in localNames()) or any.
struct NameTest {
    static constexpr int Any = -1;
    int ns = Any;
    int local = Any;

    bool meets(int elementNs, int elementLocal) const
    {
        return (ns == Any || ns == elementNs) && (local == Any || local == elementLocal);
    }
};

// "ram:Name", "ram:*" or "*"; throws std::invalid_argument for any other
// text, a defect of the table.
NameTest nameTest(std::string_view text)
{
    if (text == "*")
        return {};
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos || colon + 1 == text.size())
        throw std::invalid_argument("syntax rules: no element name: " + std::string(text));
    const std::string_view prefix = text.substr(0, colon);
    const std::string_view local = text.substr(colon + 1);
    NameTest test;
    for (std::size_t i = 0; i < std::size(cii::Namespaces); ++i) {
        if (prefix == cii::Namespaces[i].prefix)
            test.ns = int(i);
    }
    if (test.ns == NameTest::Any)
        throw std::invalid_argument("syntax rules: unknown prefix: " + std::string(text));
    if (local != "*")
        test.local = localNames().try_emplace(local, int(localNames().size())).first->second;
    return test;
}

using TermPointer = std::shared_ptr<const Term>;

struct Step {
    NameTest name;
    TermPointer predicate; // nullptr: none
};

// A path of child steps, the last one possibly an attribute ("@schemeID"):
// from the context node ("ram:A/ram:B"), from the root ("/rsm:A/ram:B") or
// from every element ("//ram:A/ram:B"). As a context it is a match pattern:
// the element meets the last step, its parent the one before, and so on.
class Path
{
public:
    enum class Anchor { Context, Root, Anywhere };

    // The text must be of static duration (the table's literals): the
    // names are kept as views into it. Throws std::invalid_argument for text
    // that is no such path, a defect of the table.
    Path(const char *text) { append(text); }

    // The path with the steps of text appended, from its last step.
    Path then(const char *text) const
    {
        Path longer = *this;
        longer.append(text);
        return longer;
    }
    Path then(const char *text, const SyntaxTest &predicate) const
    {
        return then(text).where(predicate);
    }
    // The path with the predicate on its last step.
    Path where(const SyntaxTest &predicate) const
    {
        Path filtered = *this;
        filtered.predicateLast(predicate);
        return filtered;
    }

    Anchor anchor() const { return m_anchor; }
    const std::vector<Step> &steps() const { return m_steps; }
    // Empty unless the path ends on an attribute.
    const std::string &attribute() const { return m_attribute; }

private:
    void append(std::string_view text)
    {
        if (!m_attribute.empty())
            throw std::invalid_argument("syntax rules: a step after an attribute");
        if (m_steps.empty() && m_anchor == Anchor::Context && text.starts_with('/')) {
            m_anchor = text.starts_with("//") ? Anchor::Anywhere : Anchor::Root;
            text.remove_prefix(m_anchor == Anchor::Anywhere ? 2 : 1);
        }
        while (!text.empty()) {
            const std::size_t slash = text.find('/');
            const std::string_view step = text.substr(0, slash);
            if (step.starts_with('@') && slash == std::string_view::npos && step.size() > 1)
                m_attribute = std::string(step.substr(1));
            else
                m_steps.push_back({nameTest(step), nullptr});
            text = slash == std::string_view::npos ? std::string_view() : text.substr(slash + 1);
        }
        if (m_anchor != Anchor::Context && m_steps.empty())
            throw std::invalid_argument("syntax rules: a path from the root without a step");
    }

    void predicateLast(const SyntaxTest &predicate)
    {
        if (m_steps.empty() || !m_attribute.empty())
            throw std::invalid_argument("syntax rules: a predicate without an element step");
        m_steps.back().predicate = predicate.pointer();
    }

    Anchor m_anchor = Anchor::Context;
    std::vector<Step> m_steps;
    std::string m_attribute;
};

// An element of the document as the pass sees it.
struct Element {
    xmlNodePtr node;
    int ns;    // an index into cii::Namespaces, or OtherNamespace
    int local; // its number in localNames(), or UnknownName
    int kind;  // an index into Document's kinds
    int parent = -1;
    int firstChild = -1;
    int nextSibling = -1;
    // Bit nameBit(local) set for the local name of each child: a clear bit
    // tells that no child has that name without looking at them.
    std::uint64_t childNames = 0;
};

inline std::uint64_t nameBit(int local)
{
    return std::uint64_t(1) << (unsigned(local) % 64);
}

// The elements of one namespace and local name: the contexts that may take
// them, those whose match pattern's last step they meet by name, in the
// pattern's order.
struct Kind {
    int ns;
    int local;
    std::vector<int> contexts;
};

struct SyntaxContext {
    std::vector<Path> alternatives;
};

class Program;

// The document's elements in document order, each with its parent and
// children, and the nodes of the paths from the root, found once.
class Document
{
public:
    Document(xmlNodePtr root, const Program &program);

    int size() const { return int(m_elements.size()); }
    const Element &at(int element) const { return m_elements[std::size_t(element)]; }
    const Kind &kindOf(int element) const { return m_kinds[std::size_t(at(element).kind)]; }

    bool meets(const NameTest &test, int element) const
    {
        return test.meets(at(element).ns, at(element).local);
    }
    bool meets(const Step &step, int element)
    {
        return meets(step.name, element) &&
               (!step.predicate || step.predicate->holds(*this, element));
    }

    // False when no child of the element has the local name (its number in
    // localNames()); true when one may have it.
    bool mayHaveChild(int element, int local) const
    {
        return at(element).childNames & nameBit(local);
    }

    // Whether the element meets the path as a match pattern.
    bool matches(const Path &pattern, int element)
    {
        int current = element;
        for (std::size_t i = pattern.steps().size(); i-- > 0;) {
            if (current < 0 || !meets(pattern.steps()[i], current))
                return false;
            if (i > 0)
                current = at(current).parent;
        }
        return pattern.anchor() != Path::Anchor::Root || at(current).parent < 0;
    }

    // Calls visit with each node the path selects from the element (an
    // element or an attribute node), in document order, until it returns
    // false; false when it did.
    template <typename Visit> bool select(const Path &path, int element, Visit &&visit)
    {
        if (path.anchor() == Path::Anchor::Context)
            return walk(path, 0, element, visit);
        for (xmlNodePtr node : fromRoot(path)) {
            if (!visit(node))
                return false;
        }
        return true;
    }

    // How many nodes the path selects from the element, counted up to
    // limit.
    std::size_t count(const Path &path, int element, std::size_t limit)
    {
        std::size_t found = 0;
        select(path, element, [&](xmlNodePtr) { return ++found < limit; });
        return found;
    }

private:
    // Appends the element; its index.
    int add(xmlNodePtr node, int parent, const Program &program);
    // The index into m_kinds of the element's namespace and name.
    int kind(xmlNodePtr node, const Program &program);

    template <typename Visit>
    bool walk(const Path &path, std::size_t step, int element, Visit &visit)
    {
        if (step == path.steps().size()) {
            if (path.attribute().empty())
                return visit(at(element).node);
            for (xmlAttrPtr a = at(element).node->properties; a; a = a->next) {
                if (!a->ns && path.attribute() == reinterpret_cast<const char *>(a->name))
                    return visit(reinterpret_cast<xmlNodePtr>(a));
            }
            return true;
        }
        const NameTest &name = path.steps()[step].name;
        if (name.local != NameTest::Any && !mayHaveChild(element, name.local))
            return true;
        for (int child = at(element).firstChild; child >= 0; child = at(child).nextSibling) {
            if (meets(path.steps()[step], child) && !walk(path, step + 1, child, visit))
                return false;
        }
        return true;
    }

    // The nodes of a path from the root or from every element, found the
    // first time it is asked for: such a path asked at each of n elements
    // costs its walk once, not n times.
    const std::vector<xmlNodePtr> &fromRoot(const Path &path)
    {
        const auto [found, inserted] = m_fromRoot.try_emplace(&path);
        // A reference into the map stays valid while walks add to it.
        std::vector<xmlNodePtr> &nodes = found->second;
        if (inserted) {
            const auto collect = [&nodes](xmlNodePtr node) {
                nodes.push_back(node);
                return true;
            };
            for (int element = 0; element < size(); ++element) {
                if ((path.anchor() == Path::Anchor::Anywhere || element == 0) &&
                    meets(path.steps().front(), element))
                    walk(path, 1, element, collect);
            }
        }
        return nodes;
    }

    std::vector<Element> m_elements;
    std::vector<Kind> m_kinds;
    // The kind of each name an element has: its namespace's index and the
    // address of its name (libxml2 keeps each name once per document, so
    // this meets few keys; equal names at other addresses only add keys).
    struct NameKey {
        const xmlChar *name;
        int ns;
        bool operator==(const NameKey &) const = default;
    };
    struct NameKeyHash {
        std::size_t operator()(const NameKey &key) const
        {
            return std::hash<const void *>()(key.name) ^ std::size_t(key.ns - OtherNamespace);
        }
    };
    std::unordered_map<NameKey, int, NameKeyHash> m_kindOf;
    std::vector<std::pair<const xmlNs *, int>> m_namespaces;
    std::unordered_map<const Path *, std::vector<xmlNodePtr>> m_fromRoot;
};

// The tables as the pass runs them: the contexts and, for each, its rows.
class Program
{
public:
    static const Program &instance();

    const std::vector<Path> &alternatives(int context) const
    {
        return m_contexts[std::size_t(context)].alternatives;
    }
    // A context's rows (indexes into SyntaxRules): those asked of every
    // element it takes, and those asked only of an element with a child of
    // the name their path starts with.
    struct Rows {
        std::vector<std::size_t> always;
        // For each child's local name, the rows with it and the grandchild
        // they name next (NameTest::Any: none).
        std::unordered_map<int, std::vector<std::pair<std::size_t, int>>> byChild;
        // The rows of byChild that fail at an element without the child.
        std::vector<std::size_t> failWithoutChild;
    };
    const Rows &rowsOf(int context) const { return m_rows[std::size_t(context)]; }

    // The context that takes the element, the first in the pattern's order
    // that matches it; -1 when none does.
    int contextOf(Document &document, int element) const
    {
        for (const int context : document.kindOf(element).contexts) {
            for (const Path &pattern : alternatives(context)) {
                if (document.matches(pattern, element))
                    return context;
            }
        }
        return -1;
    }
    // The contexts that may take an element of the namespace and local
    // name, in the pattern's order.
    std::vector<int> contextsFor(int ns, int local, std::string_view name) const
    {
        std::vector<int> found;
        for (std::size_t context = 0; context < m_contexts.size(); ++context) {
            for (const Path &pattern : m_contexts[context].alternatives) {
                const Step &last = pattern.steps().back();
                if (last.name.meets(ns, local) &&
                    (!last.predicate || last.predicate->byName(ns, local, name) != false)) {
                    found.push_back(int(context));
                    break;
                }
            }
        }
        return found;
    }

private:
    Program(std::span<const SyntaxContext> contexts, std::span<const SyntaxRule> rules);

    std::span<const SyntaxContext> m_contexts;
    std::vector<Rows> m_rows;
};

Document::Document(xmlNodePtr root, const Program &program)
{
    if (!root)
        return;
    add(root, -1, program);
    // The last child found so far of each element.
    std::vector<int> lastChild = {-1};
    int parent = 0;
    xmlNodePtr node = xmlFirstElementChild(root);
    while (parent >= 0) {
        if (!node) {
            node = xmlNextElementSibling(at(parent).node);
            parent = at(parent).parent;
            continue;
        }
        const int index = add(node, parent, program);
        lastChild.push_back(-1);
        int &previous = lastChild[std::size_t(parent)];
        (previous < 0 ? m_elements[std::size_t(parent)].firstChild
                      : m_elements[std::size_t(previous)].nextSibling) = index;
        previous = index;
        parent = index;
        node = xmlFirstElementChild(node);
    }
}

int Document::add(xmlNodePtr node, int parent, const Program &program)
{
    const int k = kind(node, program);
    const int local = m_kinds[std::size_t(k)].local;
    m_elements.push_back({node, m_kinds[std::size_t(k)].ns, local, k, parent});
    if (parent >= 0 && local != UnknownName)
        m_elements[std::size_t(parent)].childNames |= nameBit(local);
    return size() - 1;
}

int Document::kind(xmlNodePtr node, const Program &program)
{
    int ns = OtherNamespace;
    const xmlNs *declaration = node->ns;
    if (declaration) {
        auto known =
            std::find_if(m_namespaces.begin(), m_namespaces.end(),
                         [declaration](const auto &entry) { return entry.first == declaration; });
        if (known == m_namespaces.end()) {
            int index = OtherNamespace;
            for (std::size_t i = 0; i < std::size(cii::Namespaces); ++i) {
                if (declaration->href &&
                    std::strcmp(reinterpret_cast<const char *>(declaration->href),
                                cii::Namespaces[i].uri) == 0)
                    index = int(i);
            }
            known = m_namespaces.insert(m_namespaces.end(), {declaration, index});
        }
        ns = known->second;
    }
    const auto [found, inserted] = m_kindOf.try_emplace({node->name, ns}, int(m_kinds.size()));
    if (inserted) {
        const std::string_view name = reinterpret_cast<const char *>(node->name);
        const int local = localNumber(name);
        m_kinds.push_back({ns, local, program.contextsFor(ns, local, name)});
    }
    return found->second;
}

// The node's string value: an attribute's value, an element's text with that
// of all its descendants.
std::string stringValue(xmlNodePtr node)
{
    const xmlNode *child = node->children;
    if (!child)
        return {};
    if (!child->next && child->type == XML_TEXT_NODE && child->content)
        return reinterpret_cast<const char *>(child->content);
    xmlChar *content = xmlNodeGetContent(node);
    if (!content)
        throw std::bad_alloc();
    std::string value = reinterpret_cast<const char *>(content);
    xmlFree(content);
    return value;
}

bool isXmlSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// As XPath's normalize-space: without leading and trailing white space,
// each run of it inside one blank.
std::string normalized(const std::string &text)
{
    std::string result;
    bool blank = false;
    for (const char c : text) {
        if (isXmlSpace(c)) {
            blank = !result.empty();
        } else {
            if (blank)
                result += ' ';
            blank = false;
            result += c;
        }
    }
    return result;
}

// The value read as an xs:boolean; nullopt for text that is none (XPath
// stops with an error there; the schema lets no such value through).
std::optional<bool> asBoolean(const std::string &text)
{
    const std::string value = normalized(text);
    if (value == "true" || value == "1")
        return true;
    if (value == "false" || value == "0")
        return false;
    return std::nullopt;
}

// count(path) compared with a number.
class Count : public Term
{
public:
    Count(Path path, Compare compare, std::size_t number)
        : m_path(std::move(path)), m_compare(compare), m_number(number)
    {
    }
    bool holds(Document &document, int element) const override
    {
        return compared(document.count(m_path, element, m_number + 1), m_compare, m_number);
    }
    FirstChild firstChild() const override
    {
        const std::vector<Step> &steps = m_path.steps();
        if (m_path.anchor() != Path::Anchor::Context || steps.empty() ||
            steps.front().name.local == NameTest::Any)
            return {};
        return {steps.front().name.local, steps.size() > 1 ? steps[1].name.local : NameTest::Any,
                compared(0, m_compare, m_number)};
    }

private:
    Path m_path;
    Compare m_compare;
    std::size_t m_number;
};

// count(distinct-values(path)) compared with a number, the values as they
// are or normalized.
class DistinctValues : public Term
{
public:
    DistinctValues(Path path, bool normalize, Compare compare, std::size_t number)
        : m_path(std::move(path)), m_normalize(normalize), m_compare(compare), m_number(number)
    {
    }
    bool holds(Document &document, int element) const override
    {
        std::unordered_set<std::string> values;
        document.select(m_path, element, [&](xmlNodePtr node) {
            const std::string value = stringValue(node);
            values.insert(m_normalize ? normalized(value) : value);
            return values.size() <= m_number;
        });
        return compared(values.size(), m_compare, m_number);
    }

private:
    Path m_path;
    bool m_normalize;
    Compare m_compare;
    std::size_t m_number;
};

// path = 'text': a node of the path has the value. With normalize,
// normalize-space(path) = 'text': the first node's normalized value is the
// text, or it is empty and there is no node.
class ValueIs : public Term
{
public:
    ValueIs(Path path, std::string text, bool normalize)
        : m_path(std::move(path)), m_text(std::move(text)), m_normalize(normalize)
    {
    }
    bool holds(Document &document, int element) const override
    {
        if (m_normalize) {
            std::string first;
            document.select(m_path, element, [&](xmlNodePtr node) {
                first = normalized(stringValue(node));
                return false;
            });
            return first == m_text;
        }
        return !document.select(m_path, element,
                                [&](xmlNodePtr node) { return stringValue(node) != m_text; });
    }

private:
    Path m_path;
    std::string m_text;
    bool m_normalize;
};

// path = true() or path = false(): a node of the path read as a boolean has
// the value.
class BooleanIs : public Term
{
public:
    BooleanIs(Path path, bool value) : m_path(std::move(path)), m_value(value) {}
    bool holds(Document &document, int element) const override
    {
        return !document.select(m_path, element, [&](xmlNodePtr node) {
            return asBoolean(stringValue(node)) != m_value;
        });
    }

private:
    Path m_path;
    bool m_value;
};

// self::name: the element meets the name test.
class Self : public Term
{
public:
    explicit Self(NameTest test) : m_test(test) {}
    bool holds(Document &document, int element) const override
    {
        return document.meets(m_test, element);
    }
    std::optional<bool> byName(int ns, int local, std::string_view) const override
    {
        return m_test.meets(ns, local);
    }

private:
    NameTest m_test;
};

// ancestor::name: an element above meets the name test.
class Ancestor : public Term
{
public:
    explicit Ancestor(NameTest test) : m_test(test) {}
    bool holds(Document &document, int element) const override
    {
        for (int above = document.at(element).parent; above >= 0;
             above = document.at(above).parent) {
            if (document.meets(m_test, above))
                return true;
        }
        return false;
    }

private:
    NameTest m_test;
};

// ends-with(name(), 'suffix'); the suffix holds no colon, so the prefix
// the document gives the element does not matter.
class NameEndsWith : public Term
{
public:
    explicit NameEndsWith(std::string suffix) : m_suffix(std::move(suffix)) {}
    bool holds(Document &document, int element) const override
    {
        return endsWith(reinterpret_cast<const char *>(document.at(element).node->name));
    }
    std::optional<bool> byName(int, int, std::string_view name) const override
    {
        return endsWith(name);
    }

private:
    bool endsWith(std::string_view name) const { return name.ends_with(m_suffix); }

    std::string m_suffix;
};

class Negation : public Term
{
public:
    explicit Negation(TermPointer term) : m_term(std::move(term)) {}
    bool holds(Document &document, int element) const override
    {
        return !m_term->holds(document, element);
    }
    std::optional<bool> byName(int ns, int local, std::string_view name) const override
    {
        const std::optional<bool> inner = m_term->byName(ns, local, name);
        return inner ? std::optional<bool>(!*inner) : std::nullopt;
    }

private:
    TermPointer m_term;
};

// All terms hold (all), or one does (any); evaluated in order, stopping at
// the first that decides.
class Combination : public Term
{
public:
    Combination(std::vector<TermPointer> terms, bool all) : m_terms(std::move(terms)), m_all(all) {}
    bool holds(Document &document, int element) const override
    {
        for (const TermPointer &term : m_terms) {
            if (term->holds(document, element) != m_all)
                return !m_all;
        }
        return m_all;
    }
    std::optional<bool> byName(int ns, int local, std::string_view name) const override
    {
        bool decided = true;
        for (const TermPointer &term : m_terms) {
            const std::optional<bool> one = term->byName(ns, local, name);
            if (one == !m_all)
                return !m_all;
            decided = decided && one.has_value();
        }
        return decided ? std::optional<bool>(m_all) : std::nullopt;
    }

private:
    std::vector<TermPointer> m_terms;
    bool m_all;
};

} // namespace
} // namespace syntax

namespace
{

using syntax::Compare;
using syntax::Path;
using syntax::SyntaxContext;

constexpr Severity Fatal = Severity::Fatal;
constexpr Severity Warning = Severity::Warning;
constexpr Severity Information = Severity::Information;

template <typename T, typename... Arguments> SyntaxTest term(Arguments &&...arguments)
{
    return SyntaxTest(std::make_shared<T>(std::forward<Arguments>(arguments)...));
}

// The terms of the table (syntaxrules.inc), named after what they ask.

SyntaxTest counted(const Path &path, Compare compare, std::size_t number)
{
    return term<syntax::Count>(path, compare, number);
}
// not(path)
SyntaxTest absent(const Path &path)
{
    return counted(path, Compare::Equal, 0);
}
// path, as a condition
SyntaxTest present(const Path &path)
{
    return counted(path, Compare::AtLeast, 1);
}
SyntaxTest atMostOnce(const Path &path)
{
    return counted(path, Compare::AtMost, 1);
}
SyntaxTest exactlyOnce(const Path &path)
{
    return counted(path, Compare::Equal, 1);
}
SyntaxTest distinctValues(const Path &path, Compare compare, std::size_t number)
{
    return term<syntax::DistinctValues>(path, false, compare, number);
}
SyntaxTest distinctNormalized(const Path &path, Compare compare, std::size_t number)
{
    return term<syntax::DistinctValues>(path, true, compare, number);
}
SyntaxTest valueIs(const Path &path, const char *text)
{
    return term<syntax::ValueIs>(path, text, false);
}
SyntaxTest normalizedIs(const Path &path, const char *text)
{
    return term<syntax::ValueIs>(path, text, true);
}
SyntaxTest booleanIs(const Path &path, bool value)
{
    return term<syntax::BooleanIs>(path, value);
}
SyntaxTest self(const char *name)
{
    return term<syntax::Self>(syntax::nameTest(name));
}
SyntaxTest ancestor(const char *name)
{
    return term<syntax::Ancestor>(syntax::nameTest(name));
}
Path where(const char *path, const SyntaxTest &predicate)
{
    return Path(path).where(predicate);
}
SyntaxTest nameEndsWith(const char *suffix)
{
    return term<syntax::NameEndsWith>(suffix);
}
SyntaxTest negated(const SyntaxTest &test)
{
    return term<syntax::Negation>(test.pointer());
}
std::vector<syntax::TermPointer> pointers(std::initializer_list<SyntaxTest> tests)
{
    std::vector<syntax::TermPointer> terms;
    for (const SyntaxTest &test : tests)
        terms.push_back(test.pointer());
    return terms;
}
SyntaxTest allOf(std::initializer_list<SyntaxTest> tests)
{
    return term<syntax::Combination>(pointers(tests), true);
}
SyntaxTest anyOf(std::initializer_list<SyntaxTest> tests)
{
    return term<syntax::Combination>(pointers(tests), false);
}

#include "syntaxrules.inc"

} // namespace

namespace syntax
{

Program::Program(std::span<const SyntaxContext> contexts, std::span<const SyntaxRule> rules)
    : m_contexts(contexts), m_rows(contexts.size())
{
    for (const SyntaxContext &context : contexts) {
        for (const Path &pattern : context.alternatives) {
            if (pattern.steps().empty() || !pattern.attribute().empty())
                throw std::invalid_argument("syntax rules: a context that is no element");
        }
    }
    for (std::size_t row = 0; row < rules.size(); ++row) {
        if (rules[row].context < 0 || std::size_t(rules[row].context) >= contexts.size())
            throw std::invalid_argument(std::string("syntax rules: no context for ") +
                                        rules[row].id);
        Rows &rows = m_rows[std::size_t(rules[row].context)];
        const Term::FirstChild first = rules[row].test.term().firstChild();
        if (first.local < 0) {
            rows.always.push_back(row);
            continue;
        }
        rows.byChild[first.local].push_back({row, first.grandchild});
        if (!first.whenNone)
            rows.failWithoutChild.push_back(row);
    }
}

const Program &Program::instance()
{
    // Never destroyed: a run that ends need not take it apart.
    static const Program &program = *new Program(SyntaxContexts, SyntaxRules);
    return program;
}

} // namespace syntax

std::span<const SyntaxRule> syntaxRules()
{
    return SyntaxRules;
}

SyntaxCheck::SyntaxCheck(const CiiXml &xml) : m_breaches(std::size(SyntaxRules))
{
    const syntax::Program &program = syntax::Program::instance();
    syntax::Document document(xml.root(), program);
    // For each row, 1 + the element it was last asked of.
    std::vector<int> asked(std::size(SyntaxRules), 0);
    for (int element = 0; element < document.size(); ++element) {
        const int context = program.contextOf(document, element);
        if (context < 0)
            continue;
        const xmlNodePtr node = document.at(element).node;
        const auto ask = [&](std::size_t row) {
            asked[row] = element + 1;
            if (!SyntaxRules[row].test.term().holds(document, element))
                m_breaches[row].push_back(node);
        };
        const syntax::Program::Rows &rows = program.rowsOf(context);
        for (int child = document.at(element).firstChild; child >= 0;
             child = document.at(child).nextSibling) {
            const auto found = rows.byChild.find(document.at(child).local);
            if (found == rows.byChild.end())
                continue;
            for (const auto &[row, grandchild] : found->second) {
                if (asked[row] != element + 1 && (grandchild == syntax::NameTest::Any ||
                                                  document.mayHaveChild(child, grandchild)))
                    ask(row);
            }
        }
        for (const std::size_t row : rows.failWithoutChild) {
            if (asked[row] != element + 1)
                m_breaches[row].push_back(node);
        }
        for (const std::size_t row : rows.always)
            ask(row);
    }
}

} // namespace validator
