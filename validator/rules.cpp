/*
 * Holds the business rules asked of a parsed Cross Industry Invoice and runs them. Most rules are
 * rows of Rule tables (context, subject, test, message); the per-category VAT rules and a few
 * document-wide ones are Checker methods, and the syntax rules come from syntaxRules(). registry()
 * lists every rule once in applying order, rowsByContext() groups the table rows by context text
 * so that Checker::breaches walks each context's nodes once for all its rows, and checkRules
 * gathers those breaches first, then writes the findings in registry order. Rules of the XRechnung
 * set run only when asked for; tables and caches are built on first use and kept to the program's
 * end.
 */
#include "rules.h"

#include "codelists.h"
#include "structure.h"
#include "syntaxrules.h"
#include "validation.h"

#include <QDate>
#include <QRegularExpression>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace validator
{

namespace
{

// Where the business terms stand in a Cross Industry Invoice: R_ paths from
// the root element, the others from the document.
#define DOC "/rsm:CrossIndustryInvoice"
// Adjacent literals join at compile time, so each macro is one string literal: SELLER, for
// example, is
// /rsm:CrossIndustryInvoice/rsm:SupplyChainTradeTransaction/ram:ApplicableHeaderTradeAgreement/ram:SellerTradeParty.
// The R_ forms serve as paths from the root node, as the rules with the context DOC ask them.
#define R_TRANSACTION "rsm:SupplyChainTradeTransaction"
#define R_AGREEMENT R_TRANSACTION "/ram:ApplicableHeaderTradeAgreement"
#define R_SELLER R_AGREEMENT "/ram:SellerTradeParty"
#define R_BUYER R_AGREEMENT "/ram:BuyerTradeParty"
#define R_TAX_REPRESENTATIVE R_AGREEMENT "/ram:SellerTaxRepresentativeTradeParty"
#define R_DELIVERY R_TRANSACTION "/ram:ApplicableHeaderTradeDelivery"
#define R_SETTLEMENT R_TRANSACTION "/ram:ApplicableHeaderTradeSettlement"
#define R_TOTALS R_SETTLEMENT "/ram:SpecifiedTradeSettlementHeaderMonetarySummation"
#define R_LINE R_TRANSACTION "/ram:IncludedSupplyChainTradeLineItem"
// The same paths with DOC in front, absolute from the document, usable as contexts and as paths
// asked from nullptr.
#define TRANSACTION DOC "/" R_TRANSACTION
#define AGREEMENT DOC "/" R_AGREEMENT
#define SELLER DOC "/" R_SELLER
#define BUYER DOC "/" R_BUYER
#define TAX_REPRESENTATIVE DOC "/" R_TAX_REPRESENTATIVE
#define DELIVERY DOC "/" R_DELIVERY
#define SETTLEMENT DOC "/" R_SETTLEMENT
#define TOTALS DOC "/" R_TOTALS
#define PAYMENT_MEANS SETTLEMENT "/ram:SpecifiedTradeSettlementPaymentMeans"
#define BREAKDOWN SETTLEMENT "/ram:ApplicableTradeTax"
#define LINE DOC "/" R_LINE
#define LINE_SETTLEMENT LINE "/ram:SpecifiedLineTradeSettlement"
#define ALLOWANCE_CHARGE "ram:SpecifiedTradeAllowanceCharge"
// An allowance or charge by its indicator's text as written, as the rules
// of allowances and charges select them ...
#define IS_ALLOWANCE "[ram:ChargeIndicator/udt:Indicator='false']"
// An indicator written as 1 or as " true " matches BY_VALUE_CHARGE below but not this, so BR-36
// and BR-37 do not ask that charge while the charge sums still count it.
#define IS_CHARGE "[ram:ChargeIndicator/udt:Indicator='true']"
// ... and by the indicator's boolean value ("false" or "0", blanks around
// it ignored), as the sums and the VAT rules compare it with false().
#define BY_VALUE_ALLOWANCE                                                                         \
    "[ram:ChargeIndicator/udt:Indicator[normalize-space()='false' or normalize-space()='0']]"
#define BY_VALUE_CHARGE                                                                            \
    "[ram:ChargeIndicator/udt:Indicator[normalize-space()='true' or normalize-space()='1']]"
// Absolute contexts by the written indicator: the allowances and charges that rules such as BR-31,
// BR-36, BR-41 and BR-43 are asked of.
#define ALLOWANCE SETTLEMENT "/" ALLOWANCE_CHARGE IS_ALLOWANCE
#define CHARGE SETTLEMENT "/" ALLOWANCE_CHARGE IS_CHARGE
#define LINE_ALLOWANCE LINE_SETTLEMENT "/" ALLOWANCE_CHARGE IS_ALLOWANCE
#define LINE_CHARGE LINE_SETTLEMENT "/" ALLOWANCE_CHARGE IS_CHARGE
// Only a registration whose schemeID attribute is exactly VA; VAT_OR_TAX_NUMBER below also takes
// FC.
#define VAT_ID "ram:SpecifiedTaxRegistration/ram:ID[@schemeID='VA']"
#define VAT_OR_TAX_NUMBER "ram:SpecifiedTaxRegistration/ram:ID[@schemeID='VA' or @schemeID='FC']"
// A tax of the type VAT, its type code upper-cased.
#define VAT_TYPED "translate(ram:TypeCode,'vat','VAT')='VAT'"
// From a line item (IncludedSupplyChainTradeLineItem), not from the root.
#define LINE_NET                                                                                   \
    "ram:SpecifiedLineTradeSettlement/ram:SpecifiedTradeSettlementLineMonetarySummation/"          \
    "ram:LineTotalAmount"
// From the root element, so DOC rules read it directly and EXTENSION_DOC and CVD_DOC can put it in
// a predicate.
#define GUIDELINE                                                                                  \
    "rsm:ExchangedDocumentContext/ram:GuidelineSpecifiedDocumentContextParameter/ram:ID"
// The guideline identifiers of XRechnung 3.0, its extension and its CVD
// guideline, and the document when it names one of the last two exactly.
#define XRECHNUNG_ID "urn:cen.eu:en16931:2017#compliant#urn:xeinkauf.de:kosit:xrechnung_3.0"
// Both extend XRECHNUNG_ID literally, so each is one literal with the base identifier at its
// start.
#define EXTENSION_ID XRECHNUNG_ID "#conformant#urn:xeinkauf.de:kosit:extension:xrechnung_3.0"
#define CVD_ID XRECHNUNG_ID "#compliant#urn:xeinkauf.de:kosit:xrechnung:cvd_0.9"
// text()= compares the raw text node, so an identifier with blanks around it selects no root and
// leaves every extension or CVD rule without a context node.
#define EXTENSION_DOC DOC "[" GUIDELINE "/text()='" EXTENSION_ID "']"
#define CVD_DOC DOC "[" GUIDELINE "/text()='" CVD_ID "']"

using Holds = bool (*)(const CiiXml &, xmlNodePtr);

// A rule asked of each node its context selects, as a rule set words it:
// one finding for every node where it does not hold. The context is the
// official rule's, as a path from the root; where a rule set hands a node
// to an earlier rule of the same pattern, which hides it from the later
// ones, the later rule's context leaves that node out.
struct Rule {
    // Becomes the KnownRule id in the registry and the rule id of each finding.
    const char *id;
    Severity severity;
    // Rows of the XRechnung set are left out by checkRules unless XRechnung is asked for; rows of
    // Own are moved behind all others by registry().
    RuleSet set;
    // The nodes the rule is asked of, from the root.
    const char *context;
    // The element the rule concerns, from the context node; nullptr for the
    // context node itself.
    const char *subject;
    // Called once per context node with that node; true means the rule holds there. A captureless
    // lambda or a plain function fits, which is why each test fixes its paths inside.
    Holds holds;
    // A UTF-8 literal, turned into a QString only when a finding is written.
    const char *message;
};

// Short names that keep the table rows below within a readable width.
constexpr Severity Fatal = Severity::Fatal;
constexpr Severity Warning = Severity::Warning;
constexpr Severity Information = Severity::Information;
constexpr RuleSet En16931 = RuleSet::En16931;
constexpr RuleSet XRechnung = RuleSet::XRechnung;
constexpr RuleSet Own = RuleSet::Own;

// The qualified name at the start of the text: a prefix of lower-case
// letters, ":", a name of letters. Empty when there is none.
std::string_view qualifiedNameAt(std::string_view text)
{
    // Advances from at while isLetter accepts the byte and returns the first index it rejects, or
    // the text's size.
    const auto letters = [&](std::size_t at, auto isLetter) {
        while (at < text.size() && isLetter(uchar(text[at])))
            ++at;
        return at;
    };
    // colon is the length of the lower-case prefix, the index where ':' must stand.
    const std::size_t colon = letters(0, [](uchar c) { return c >= 'a' && c <= 'z'; });
    // No prefix, nothing after it, or another character there: "Ram:ID" and "ram" both give empty.
    if (colon == 0 || colon >= text.size() || text[colon] != ':')
        return {};
    // The local name takes letters of either case; a digit, '-', '_' or '[' ends it, so
    // "ram:ID[@schemeID]" gives "ram:ID".
    const std::size_t end = letters(colon + 1, [](uchar c) { return std::isalpha(c) != 0; });
    // At least one letter must follow the colon: "ram:" gives empty.
    return end > colon + 1 ? text.substr(0, end) : std::string_view();
}

// The first step of a context, "p:name" or "p:name[@attribute]", as the
// attribute its elements must have (empty for none); nullopt for any other
// step or an unknown prefix.
std::optional<QByteArray> plainStep(std::string_view step)
{
    // The step's qualified name; its prefix is matched against cii::Namespaces, so an unknown
    // prefix makes the part fall back to a full evaluation.
    const std::string_view name = qualifiedNameAt(step);
    const std::string_view prefix = name.substr(0, name.find(':'));
    if (name.empty() || std::none_of(std::begin(cii::Namespaces), std::end(cii::Namespaces),
                                     [&](const cii::Namespace &n) { return prefix == n.prefix; }))
        return std::nullopt;
    // What follows the name: nothing, or a single [@attribute] predicate.
    const std::string_view rest = step.substr(name.size());
    // A bare name needs no attribute; the empty array means that, while nullopt means the step is
    // not plain.
    if (rest.empty())
        return QByteArray();
    // The text between "[@" and the closing bracket: for "[@schemeID]", of size 11, the 8 bytes
    // from index 2, "schemeID".
    const std::string_view attribute =
        rest.size() > 3 ? rest.substr(2, rest.size() - 3) : std::string_view();
    // Any other predicate fails here: "[@schemeID][not(...)]" gives an attribute text with
    // brackets and blanks in it, and a step cut at a '/' inside its predicate, such as "[ram:X",
    // lacks the closing bracket; both return nullopt.
    if (!rest.starts_with("[@") || !rest.ends_with(']') || attribute.empty() ||
        !std::all_of(attribute.begin(), attribute.end(),
                     [](char c) { return std::isalpha(uchar(c)) != 0; }))
        return std::nullopt;
    // Copied into a QByteArray, whose constData is terminated as xmlHasProp needs.
    return QByteArray(attribute.data(), qsizetype(attribute.size()));
}

// A value worked out of a path once for the life of the program, keyed by
// the path's address (the paths are string literals); work is called under
// a lock.
template <typename Value> const Value &parsedOnce(const char *path, Value (*work)(const char *))
{
    // One mutex and one map for each Value type the template is used with; the function-local
    // statics are initialised once, even when first reached from several threads.
    static std::mutex mutex;
    // Keyed by the pointer, not the text: the same text at another address is worked out again.
    // Entries of an unordered_map keep their addresses when it grows, so a returned reference
    // stays valid after later inserts.
    static std::unordered_map<const char *, Value> parsed;
    const std::lock_guard lock(mutex);
    auto found = parsed.find(path);
    // work runs with the mutex held, so it must not call parsedOnce for the same Value type, which
    // would lock the same mutex again.
    if (found == parsed.end())
        found = parsed.emplace(path, work(path)).first;
    return found->second;
}

// normalize-space(path) != '': the official test reads one value, and a
// second one makes its evaluation fail, so that a receiver rejects the
// document; both count as breaking the rule here.
bool filledAt(const CiiXml &x, xmlNodePtr n, const char *xpath)
{
    // All nodes are fetched, not only the first, so that two filled nodes can be told from one.
    const QList<xmlNodePtr> found = x.nodes(n, xpath);
    // Exactly one node with a non-blank normalised text: zero nodes, an empty element or a second
    // node all break the rule.
    return found.size() == 1 && !CiiXml::text(found.first()).isEmpty();
}

// Every node the rule's context selects breaks it (the official test is
// false()).
bool never(const CiiXml &, xmlNodePtr)
{
    // For rows whose context alone is the breach, such as BR-CO-18, PEPPOL-EN16931-R041 and R042,
    // and BR-DEX-15.
    return false;
}

// The context of every element ("//*"), which the rules ask without a
// path.
constexpr char EveryElement[] = "//*";

// PEPPOL-EN16931-R008: an element has element children or text beyond blanks,
// or is named ram:ApplicableHeaderTradeDelivery as the document writes it.
bool notEmpty(const CiiXml &, xmlNodePtr n)
{
    // The element children first: the blanks before them need no reading.
    for (xmlNodePtr child = n->children; child; child = child->next) {
        // One element child suffices, whatever it holds.
        if (child->type == XML_ELEMENT_NODE)
            return true;
    }
    // n->ns is checked first, as an element without a namespace has no prefix to compare. Example:
    // an empty <ram:ApplicableHeaderTradeDelivery/> holds, while <ram:Note>  </ram:Note> breaks.
    if (n->ns && xmlStrEqual(n->name, BAD_CAST "ApplicableHeaderTradeDelivery") &&
        xmlStrEqual(n->ns->prefix, BAD_CAST "ram"))
        return true;
    // Only text and CDATA children count: comments and processing instructions never do, and
    // attributes are not children in libxml2, so an element with attributes only, such as <ram:ID
    // schemeID="x"/>, breaks the rule.
    for (xmlNodePtr child = n->children; child; child = child->next) {
        if ((child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) &&
            child->content &&
            std::string_view(reinterpret_cast<const char *>(child->content))
                    .find_first_not_of(" \t\r\n") != std::string_view::npos)
            return true;
    }
    return false;
}

// The string value of a node as the document holds it, blanks and all.
QString rawText(xmlNodePtr n)
{
    // An element or attribute of one text node, as nearly all are, is read
    // in place.
    const xmlNodePtr only =
        n->type == XML_ELEMENT_NODE || n->type == XML_ATTRIBUTE_NODE ? n->children : nullptr;
    // Any other shape, such as text split by CDATA or an entity, several children, or a node that
    // is itself text, takes the general path below.
    if (only && !only->next && only->type == XML_TEXT_NODE && only->content)
        return QString::fromUtf8(reinterpret_cast<const char *>(only->content));
    // xmlNodeGetContent joins the text of all descendants into a new buffer, which must be
    // released with xmlFree once copied.
    xmlChar *content = xmlNodeGetContent(n);
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(content));
    xmlFree(content);
    return text;
}

// The raw string values of the nodes the path selects.
QStringList rawTexts(const CiiXml &x, xmlNodePtr n, const char *xpath)
{
    QStringList texts;
    // One entry per selected node, in the order CiiXml::nodes returns them; an empty list when the
    // path selects nothing.
    for (xmlNodePtr node : x.nodes(n, xpath))
        texts.append(rawText(node));
    return texts;
}

// Whether a string value of the first path equals one of the second, as a
// rule set's "=" compares two sets of nodes.
bool anySame(const CiiXml &x, xmlNodePtr n, const char *first, const char *second)
{
    // The second path's values are read once, before the loop. Either list empty gives false;
    // equality is exact, case and blanks counted, so "Alpha" and "Alpha " differ.
    const QStringList others = rawTexts(x, n, second);
    for (const QString &text : rawTexts(x, n, first)) {
        if (others.contains(text))
            return true;
    }
    return false;
}

// The first node the path selects as a number; nullopt when there is none
// or it is no decimal, where the rule set's comparisons are false.
// CiiXml::number, with zero for a node that is not there.
Decimal amount(const CiiXml &x, xmlNodePtr n, const char *xpath)
{
    // nullopt maps to zero both for a missing node and for text that is no decimal, since
    // CiiXml::number returns nullopt for both.
    return x.number(n, xpath).value_or(Decimal());
}

// XPath's round(): to the nearest whole number, halves toward positive
// infinity.
Decimal xpathRound(const Decimal &value)
{
    // Computes floor((2·num + den) / (2·den)), that is floor(value + 1/2): 2.5 = 5/2 gives
    // floor(12/4) = 3, -2.5 gives floor(-8/4) = -2, and 2.4 = 12/5 gives floor(29/10) = 2.
    mpz_class rounded;
    const mpz_class twice = value.get_num() * 2 + value.get_den();
    const mpz_class denominator = value.get_den() * 2;
    // mpz_fdiv_q rounds toward negative infinity; with the rational's denominator positive, as GMP
    // keeps it in canonical form, that is the floor of the quotient.
    mpz_fdiv_q(rounded.get_mpz_t(), twice.get_mpz_t(), denominator.get_mpz_t());
    return Decimal(rounded);
}

// round(value * 100) div 100: the rule sets' rounding to cents.
Decimal cents(const Decimal &value)
{
    // A value of whole cents, as every sum of amounts of two decimals is,
    // stays as it is.
    const mpz_class &denominator = value.get_den();
    // A denominator dividing 100 means the value is already whole cents: 0.25 (1/4) or 1.5 (3/2)
    // stay as they are. mpz_fits_ulong_p guards mpz_get_ui against a denominator too large for it.
    if (mpz_fits_ulong_p(denominator.get_mpz_t()) && 100 % mpz_get_ui(denominator.get_mpz_t()) == 0)
        return value;
    // Otherwise 12.345 = 2469/200: times 100 is 1234.5, rounded 1235, divided back 12.35; -12.345
    // gives -1234.5, rounded -1234, so -12.34.
    return Decimal(xpathRound(value * 100) / 100);
}

// At most two digits after the first point of the node's raw text, blanks
// counted (no node: none). Of several nodes the rule set's test takes none:
// it stops with an error, which refuses the document.
bool twoDecimalsAt(const CiiXml &x, xmlNodePtr n, const char *xpath)
{
    // Several nodes are refused before any is read; none passes.
    const QList<xmlNodePtr> nodes = x.nodes(n, xpath);
    if (nodes.size() > 1)
        return false;
    const QString text = nodes.isEmpty() ? QString() : rawText(nodes.first());
    // Example: " 12.345 " has its point at index 3 and size 8, leaving 4 characters after it, the
    // trailing blank included, so the rule breaks. "12.30" and "100" hold, and "1.2.3" breaks, as
    // 3 characters follow the first point.
    const qsizetype point = text.indexOf(u'.');
    return point < 0 || text.size() - point - 1 <= 2;
}

// The node's normalised text is in the list.
template <CodeList List> bool coded(const CiiXml &, xmlNodePtr n)
{
    // The list is a template argument so that each instantiation is a plain function with the
    // Holds signature, usable directly as a table row's test.
    return inCodeList(List, CiiXml::text(n));
}

// Within the allowance of the rule sets' slack (0.02, half a unit for
// Hungarian forints) of each other.
bool withinSlack(const CiiXml &x, const Decimal &expected, const Decimal &value)
{
    // The two bounds are built once; both comparisons below are inclusive.
    static const Decimal twoCents(2, 100);
    static const Decimal half(1, 2);
    const Decimal gap = abs(expected - value);
    // The forint slack is asked of the whole document, not of the node: an invoice currency code
    // whose text is exactly HUF. Example: expected 10.00 and value 10.03 differ by 0.03, which
    // breaks the rule in any other currency and holds in forints.
    return gap <= twoCents ||
           (gap <= half && x.exists(nullptr, SETTLEMENT "/ram:InvoiceCurrencyCode[.='HUF']"));
}

// A part of a context that starts with "//p:name": the element's qualified
// name, and either its first step's attribute with the path from there
// (none: the element itself) or, for any other part, its path from such an
// element ("self::p:name...").
struct AnchoredContext {
    // The qualified name as written in the context, used as the key of CiiXml::elements.
    std::string element;
    // The attribute the first step asks its elements to have, when that
    // step is plain.
    std::optional<QByteArray> first;
    // The path from the element when first is set; empty means the element itself is the node.
    QByteArray rest;
    // Set only when first is nullopt: "self::" followed by the whole part without its leading
    // "//", evaluated from each element of that name.
    QByteArray fromElement;
};

// The parts of a context made of such parts alone, joined by " | ";
// nullopt for any other context. Each context is split once, for the life
// of the program, so that the paths keep their addresses (CiiXml compiles
// each path once per address).
const std::optional<std::vector<AnchoredContext>> &anchoredContext(const char *context)
{
    // A captureless lambda, so that it converts to the function pointer parsedOnce takes; the
    // result lives in parsedOnce's map for the rest of the run.
    return parsedOnce<std::optional<std::vector<AnchoredContext>>>(context, [](const char *path) {
        // Starts engaged with no parts; any part that cannot be anchored makes the whole context
        // return disengaged, so a union is anchored only when all its parts are.
        std::optional<std::vector<AnchoredContext>> parts(std::in_place);
        std::string_view rest(path);
        for (bool more = true; more;) {
            // Only " | " with its blanks splits: "//a:x|//a:y" stays one part, whose name is
            // followed by '|', and is refused below.
            const std::size_t bar = rest.find(" | ");
            more = bar != std::string_view::npos;
            const std::string_view text = rest.substr(0, bar);
            rest = more ? rest.substr(bar + 3) : std::string_view();
            // Only a part beginning with "//" can be anchored; CVD_DOC, MEANS_OF and every other
            // path starting with "/rsm:" are evaluated whole by CiiXml::nodes.
            const std::string_view name =
                text.starts_with("//") ? qualifiedNameAt(text.substr(2)) : std::string_view();
            // Then a step, or a predicate that is no position: "//p:name[1]"
            // counts among siblings, not as self.
            const std::string_view after = text.substr(std::min(text.size(), 2 + name.size()));
            const bool position =
                after.starts_with('[') && after.size() > 1 &&
                (std::isdigit(uchar(after[1])) || after.substr(1).starts_with("last()"));
            // Refused: no name, a position predicate, a name followed by anything but a step or a
            // predicate (as in "//ram:ID2"), or unbalanced brackets.
            if (name.empty() || position ||
                (!after.empty() && !after.starts_with('/') && !after.starts_with('[')) ||
                std::count(text.begin(), text.end(), '[') !=
                    std::count(text.begin(), text.end(), ']'))
                return std::optional<std::vector<AnchoredContext>>();
            // The first '/' after the leading two ends the first step; npos means the part is a
            // single step.
            const std::size_t slash = text.find('/', 2);
            std::optional<QByteArray> first =
                plainStep(text.substr(2, slash == std::string_view::npos ? slash : slash - 2));
            const auto bytes = [](std::string_view part) {
                return QByteArray(part.data(), qsizetype(part.size()));
            };
            // Two shapes result. GENERIC_BREAKDOWN has a plain first step: element
            // ram:ApplicableHeaderTradeSettlement, first empty, rest
            // "ram:ApplicableTradeTax[not(...)]". "//ram:GlobalID[@schemeID][not(...)]" has none:
            // first nullopt and fromElement "self::ram:GlobalID[@schemeID][not(...)]".
            parts->push_back({std::string(name), first,
                              first && slash != std::string_view::npos
                                  ? bytes(text.substr(slash + 1))
                                  : QByteArray(),
                              first ? QByteArray() : "self::" + bytes(text.substr(2))});
        }
        return parts;
    });
}

// A tax (ApplicableTradeTax, CategoryTradeTax) with its category codes as
// written and whether its first type code, upper-cased, is VAT.
struct TaxNode {
    // The tax element itself, as the rules report it.
    xmlNodePtr node;
    // Every CategoryCode child's raw text, duplicates kept, in document order.
    QStringList categories;
    bool vat = false;
};

// Reads the tax's direct children once: other node types and elements outside the namespace at
// cii::Namespaces[1] are skipped, the namespace compared by URI so that any prefix bound to it
// counts.
TaxNode taxNode(xmlNodePtr tax)
{
    TaxNode result{tax, {}, false};
    // Only the first TypeCode decides vat; later ones are ignored.
    bool typed = false;
    for (xmlNodePtr child = tax->children; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE || !child->ns ||
            std::string_view(reinterpret_cast<const char *>(child->ns->href)) !=
                cii::Namespaces[1].uri)
            continue;
        if (xmlStrEqual(child->name, BAD_CAST "CategoryCode")) {
            result.categories.append(rawText(child));
        } else if (xmlStrEqual(child->name, BAD_CAST "TypeCode") && !typed) {
            typed = true;
            // Upper-cased but not trimmed: "vat" counts as VAT, " VAT" does not (taxMatchesRate
            // trims as well).
            result.vat = rawText(child).toUpper() == u"VAT";
        }
    }
    return result;
}

// Both dates are given and the end is not before the start, as the rule
// sets compare dates of the format 102: as strings. A date of another
// format counts as not given.
bool periodInOrder(const CiiXml &x, xmlNodePtr n)
{
    // Without either date element the rule holds; only format 102 strings are compared after that.
    if (!x.exists(n, "ram:EndDateTime") || !x.exists(n, "ram:StartDateTime"))
        return true;
    const QStringList ends = rawTexts(x, n, "ram:EndDateTime/udt:DateTimeString[@format='102']");
    const QStringList starts =
        rawTexts(x, n, "ram:StartDateTime/udt:DateTimeString[@format='102']");
    // Any one end not before any one start suffices; for YYYYMMDD strings the string order is the
    // date order, so "20240131" against "20240101" holds.
    for (const QString &end : ends) {
        for (const QString &start : starts) {
            if (end >= start)
                return true;
        }
    }
    return false;
}

// BR-DE-27, BR-DE-28: the pattern the text must match, normalised.
bool matchesNormalised(const CiiXml &x, xmlNodePtr n, const char *xpath,
                       const QRegularExpression &pattern)
{
    // The match is unanchored unless the pattern anchors itself: BR-DE-27's pattern finds its
    // three digits anywhere, while BR-DE-28's is anchored at both ends.
    return pattern.match(x.value(n, xpath)).hasMatch();
}

bool reasonGiven(const CiiXml &x, xmlNodePtr n)
{
    // Either element present suffices, empty or not.
    return x.exists(n, "ram:Reason") || x.exists(n, "ram:ReasonCode");
}

// The sums BR-CO-11 and BR-CO-12 compare: the total is there and equals the
// sum of the document level allowances or charges rounded to cents, or
// neither total nor allowance (charge) is there.
template <bool Charges> bool totalOfAllowancesOrCharges(const CiiXml &x, xmlNodePtr n)
{
    // The items by their indicator's value, so an allowance written "0" is summed; the total is
    // read from n, the items from the whole document.
    const char *items = Charges ? SETTLEMENT "/" ALLOWANCE_CHARGE BY_VALUE_CHARGE
                                : SETTLEMENT "/" ALLOWANCE_CHARGE BY_VALUE_ALLOWANCE;
    // The first ActualAmount of each item only.
    const char *actual =
        Charges ? SETTLEMENT "/" ALLOWANCE_CHARGE BY_VALUE_CHARGE "/ram:ActualAmount[1]"
                : SETTLEMENT "/" ALLOWANCE_CHARGE BY_VALUE_ALLOWANCE "/ram:ActualAmount[1]";
    const char *total = Charges ? "ram:ChargeTotalAmount" : "ram:AllowanceTotalAmount";
    // Without a total the rule holds only when there is no such item either.
    if (!x.exists(n, total))
        return !x.exists(nullptr, items);
    const std::optional<Decimal> given = x.number(n, total);
    // The total must parse and equal the sum rounded once, after adding: allowances 10.00 and
    // 5.005 sum to 15.005, rounded 15.01, so a total of 15.01 holds and 15.00 breaks.
    return given && *given == cents(x.sum(nullptr, actual));
}

// BR-CO-15 for one invoice currency: the grand total is the total without
// VAT plus the one VAT total in that currency, rounded to cents, or equals
// the total without VAT.
bool grandTotalHolds(const CiiXml &x, const QString &currency)
{
    const std::optional<Decimal> grand = x.number(nullptr, TOTALS "/ram:GrandTotalAmount");
    const std::optional<Decimal> basis = x.number(nullptr, TOTALS "/ram:TaxBasisTotalAmount");
    // Either total missing, or no decimal, breaks the rule.
    if (!grand || !basis)
        return false;
    // A grand total equal to the total without VAT holds whatever VAT totals there are.
    if (*grand == *basis)
        return true;
    std::optional<Decimal> tax;
    int count = 0;
    // A VAT total counts when one of its raw currencyID values equals the currency; only the first
    // such total is parsed, but all are counted.
    for (xmlNodePtr total : x.nodes(nullptr, TOTALS "/ram:TaxTotalAmount")) {
        if (!rawTexts(x, total, "@currencyID").contains(currency))
            continue;
        if (count++ == 0)
            tax = CiiXml::parseDecimal(CiiXml::text(total));
    }
    // Exactly one VAT total in the currency, parsed: a total without VAT of 100.00 and VAT of
    // 19.00 need a grand total of 119.00; a second VAT total in that currency breaks the rule
    // unless the grand total equals the total without VAT.
    return count == 1 && tax && *grand == cents(*basis + *tax);
}

// BR-CO-17: the VAT of a breakdown within one unit of the taxable amount
// times the rate, rounded to cents, compared without signs; where the rate
// rounds to zero or is not there, the VAT rounds to zero.
bool taxMatchesRate(const CiiXml &x, xmlNodePtr breakdown)
{
    const xmlNodePtr type = x.first(breakdown, "ram:TypeCode");
    // Unlike taxNode this trims and folds blanks before comparing, so " vat " counts as VAT.
    const bool typed = type && rawText(type).toUpper().simplified() == u"VAT";
    // The rate is read only for a VAT-typed breakdown; any other type falls to the zero test
    // below.
    const std::optional<Decimal> rate =
        typed ? x.number(breakdown, "ram:RateApplicablePercent") : std::nullopt;
    const std::optional<Decimal> tax = x.number(breakdown, "ram:CalculatedAmount");
    if (!tax)
        return false;
    // No rate, or one rounding to zero (0.4, or -0.5 as halves go up), needs a VAT amount rounding
    // to zero: 0.49 holds, 0.50 breaks.
    if (!rate || xpathRound(*rate) == 0)
        return xpathRound(*tax) == 0;
    const std::optional<Decimal> basis = x.number(breakdown, "ram:BasisAmount");
    if (!basis)
        return false;
    // Signs are dropped from the taxable amount and the VAT, not from the rate: taxable -100.00,
    // rate 19 and VAT -19.00 give an expected 19.00 against 19.00 and hold.
    const Decimal expected = cents(abs(*basis) * *rate / 100);
    // Inclusive on both sides: for an expected 19.00 any VAT from 18.00 to 20.00 holds.
    return abs(*tax) - 1 <= expected && abs(*tax) + 1 >= expected;
}

// The breakdowns the generic breakdown rules see: the VAT breakdowns of the
// categories L, M and O are taken by the rules of their category, earlier in
// the same pattern.
#define GENERIC_BREAKDOWN                                                                          \
    "//ram:ApplicableHeaderTradeSettlement/ram:ApplicableTradeTax[not((ram:CategoryCode='L' or "   \
    "ram:CategoryCode='M' or ram:CategoryCode='O') and " VAT_TYPED ")]"

// Each row is {id, severity, set, context, subject, test, message}; rows with equal context text
// are asked together in one pass, and their findings follow the table's order. A subject is
// appended to the context node's path in each finding.
const Rule CoreRules[] = {
    {"BR-01", Fatal, En16931, DOC, GUIDELINE,
     [](const CiiXml &x, xmlNodePtr n) { return filledAt(x, n, GUIDELINE); },
     "An Invoice shall have a Specification identifier (BT-24)."},
    {"BR-02", Fatal, En16931, DOC, "rsm:ExchangedDocument/ram:ID",
     [](const CiiXml &x, xmlNodePtr n) { return filledAt(x, n, "rsm:ExchangedDocument/ram:ID"); },
     "An Invoice shall have an Invoice number (BT-1)."},
    {"BR-03", Fatal, En16931, DOC, "rsm:ExchangedDocument/ram:IssueDateTime/udt:DateTimeString",
     [](const CiiXml &x, xmlNodePtr n) { return filledAt(x, n, "rsm:ExchangedDocument/ram:IssueDateTime/udt:DateTimeString[@format='102']"); },
     "An Invoice shall have an Invoice issue date (BT-2)."},
    {"BR-04", Fatal, En16931, DOC, "rsm:ExchangedDocument/ram:TypeCode",
     [](const CiiXml &x, xmlNodePtr n) { return filledAt(x, n, "rsm:ExchangedDocument/ram:TypeCode"); },
     "An Invoice shall have an Invoice type code (BT-3)."},
    {"BR-05", Fatal, En16931, DOC, R_SETTLEMENT "/ram:InvoiceCurrencyCode",
     [](const CiiXml &x, xmlNodePtr n) { return filledAt(x, n, R_SETTLEMENT "/ram:InvoiceCurrencyCode"); },
     "An Invoice shall have an Invoice currency code (BT-5)."},
    {"BR-06", Fatal, En16931, DOC, R_SELLER "/ram:Name",
     [](const CiiXml &x, xmlNodePtr n) { return filledAt(x, n, R_SELLER "/ram:Name"); },
     "An Invoice shall contain the Seller name (BT-27)."},
    {"BR-07", Fatal, En16931, DOC, R_BUYER "/ram:Name",
     [](const CiiXml &x, xmlNodePtr n) { return filledAt(x, n, R_BUYER "/ram:Name"); },
     "An Invoice shall contain the Buyer name (BT-44)."},
    {"BR-08", Fatal, En16931, DOC, R_SELLER "/ram:PostalTradeAddress",
     [](const CiiXml &x, xmlNodePtr n) { return x.exists(n, R_SELLER "/ram:PostalTradeAddress"); },
     "An Invoice shall contain the Seller postal address (BG-5)."},
    {"BR-09", Fatal, En16931, DOC, R_SELLER "/ram:PostalTradeAddress/ram:CountryID",
     [](const CiiXml &x, xmlNodePtr n) { return filledAt(x, n, R_SELLER "/ram:PostalTradeAddress/ram:CountryID"); },
     "The Seller postal address (BG-5) shall contain a Seller country code (BT-40)."},
    {"BR-10", Fatal, En16931, DOC, R_BUYER "/ram:PostalTradeAddress",
     [](const CiiXml &x, xmlNodePtr n) { return x.exists(n, R_BUYER "/ram:PostalTradeAddress"); },
     "An Invoice shall contain the Buyer postal address (BG-8)."},
    {"BR-11", Fatal, En16931, DOC, R_BUYER "/ram:PostalTradeAddress/ram:CountryID",
     [](const CiiXml &x, xmlNodePtr n) { return filledAt(x, n, R_BUYER "/ram:PostalTradeAddress/ram:CountryID"); },
     "The Buyer postal address shall contain a Buyer country code (BT-55)."},
    {"BR-12", Fatal, En16931, TOTALS, "ram:LineTotalAmount",
     [](const CiiXml &x, xmlNodePtr n) { return x.exists(n, "ram:LineTotalAmount"); },
     "An Invoice shall have the Sum of Invoice line net amount (BT-106)."},
    {"BR-13", Fatal, En16931, TOTALS, "ram:TaxBasisTotalAmount",
     [](const CiiXml &x, xmlNodePtr n) { return x.exists(n, "ram:TaxBasisTotalAmount"); },
     "An Invoice shall have the Invoice total amount without VAT (BT-109)."},
    {"BR-14", Fatal, En16931, TOTALS, "ram:GrandTotalAmount",
     [](const CiiXml &x, xmlNodePtr n) { return x.exists(n, "ram:GrandTotalAmount"); },
     "An Invoice shall have the Invoice total amount with VAT (BT-112)."},
    {"BR-15", Fatal, En16931, TOTALS, "ram:DuePayableAmount",
     [](const CiiXml &x, xmlNodePtr n) { return x.exists(n, "ram:DuePayableAmount"); },
     "An Invoice shall have the Amount due for payment (BT-115)."},
    {"BR-16", Fatal, En16931, DOC, R_LINE,
     [](const CiiXml &x, xmlNodePtr) { return x.exists(nullptr, "//ram:IncludedSupplyChainTradeLineItem"); },
     "An Invoice shall have at least one Invoice line (BG-25)."},
    {"BR-17", Fatal, En16931, "//ram:PayeeTradeParty", "ram:Name",
     [](const CiiXml &x, xmlNodePtr n) {
         // The seller's values are read two levels above the payee node; where nothing is found
         // there, each anySame is false.
         return x.exists(n, "ram:Name") &&
                !anySame(x, n, "ram:Name", "../../ram:ApplicableHeaderTradeAgreement/ram:SellerTradeParty/ram:Name") &&
                !anySame(x, n, "ram:ID", "../../ram:ApplicableHeaderTradeAgreement/ram:SellerTradeParty/ram:ID") &&
                !anySame(x, n, "ram:SpecifiedLegalOrganization/ram:ID", "../../ram:ApplicableHeaderTradeAgreement/ram:SellerTradeParty/ram:SpecifiedLegalOrganization/ram:ID");
     },
     "The Payee name (BT-59) shall be provided in the Invoice, if the Payee (BG-10) is different from the Seller (BG-4)."},
    {"BR-18", Fatal, En16931, "//ram:SellerTaxRepresentativeTradeParty", "ram:Name",
     [](const CiiXml &x, xmlNodePtr n) { return filledAt(x, n, "ram:Name"); },
     "The Seller tax representative name (BT-62) shall be provided in the Invoice, if the Seller (BG-4) has a Seller tax representative party (BG-11)."},
    {"BR-19", Fatal, En16931, "//ram:SellerTaxRepresentativeTradeParty", "ram:PostalTradeAddress",
     [](const CiiXml &x, xmlNodePtr n) { return x.exists(n, "ram:PostalTradeAddress"); },
     "The Seller tax representative postal address (BG-12) shall be provided in the Invoice, if the Seller (BG-4) has a Seller tax representative party (BG-11)."},
    {"BR-20", Fatal, En16931, "//ram:SellerTaxRepresentativeTradeParty", "ram:PostalTradeAddress/ram:CountryID",
     [](const CiiXml &x, xmlNodePtr n) { return filledAt(x, n, "ram:PostalTradeAddress/ram:CountryID"); },
     "The Seller tax representative postal address (BG-12) shall contain a Tax representative country code (BT-69), if the Seller (BG-4) has a Seller tax representative party (BG-11)."},
    {"BR-21", Fatal, En16931, LINE, "ram:AssociatedDocumentLineDocument/ram:LineID",
     [](const CiiXml &x, xmlNodePtr n) { return filledAt(x, n, "ram:AssociatedDocumentLineDocument/ram:LineID"); },
     "Each Invoice line (BG-25) shall have an Invoice line identifier (BT-126)."},
    {"BR-22", Fatal, En16931, LINE, "ram:SpecifiedLineTradeDelivery/ram:BilledQuantity",
     [](const CiiXml &x, xmlNodePtr n) { return x.exists(n, "ram:SpecifiedLineTradeDelivery/ram:BilledQuantity"); },
     "Each Invoice line (BG-25) shall have an Invoiced quantity (BT-129)."},
    {"BR-23", Fatal, En16931, LINE, "ram:SpecifiedLineTradeDelivery/ram:BilledQuantity/@unitCode",
     [](const CiiXml &x, xmlNodePtr n) { return x.exists(n, "ram:SpecifiedLineTradeDelivery/ram:BilledQuantity/@unitCode"); },
     "An Invoice line (BG-25) shall have an Invoiced quantity unit of measure code (BT-130)."},
    {"BR-24", Fatal, En16931, LINE, LINE_NET,
     [](const CiiXml &x, xmlNodePtr n) { return x.exists(n, LINE_NET); },
     "Each Invoice line (BG-25) shall have an Invoice line net amount (BT-131)."},
    {"BR-25", Fatal, En16931, LINE, "ram:SpecifiedTradeProduct/ram:Name",
     [](const CiiXml &x, xmlNodePtr n) { return filledAt(x, n, "ram:SpecifiedTradeProduct/ram:Name"); },
     "Each Invoice line (BG-25) shall contain the Item name (BT-153)."},
    {"BR-26", Fatal, En16931, LINE, "ram:SpecifiedLineTradeAgreement/ram:NetPriceProductTradePrice/ram:ChargeAmount",
     [](const CiiXml &x, xmlNodePtr n) { return x.exists(n, "ram:SpecifiedLineTradeAgreement/ram:NetPriceProductTradePrice/ram:ChargeAmount"); },
     "Each Invoice line (BG-25) shall contain the Item net price (BT-146)."},
    {"BR-27", Fatal, En16931, LINE, "ram:SpecifiedLineTradeAgreement/ram:NetPriceProductTradePrice/ram:ChargeAmount",
     [](const CiiXml &x, xmlNodePtr n) {
         // A missing price and one that is no decimal break this rule as well as a negative one; 0
         // holds.
         const auto price = x.number(n, "ram:SpecifiedLineTradeAgreement/ram:NetPriceProductTradePrice/ram:ChargeAmount");
         return price && *price >= 0;
     },
     "The Item net price (BT-146) shall NOT be negative."},
    {"BR-28", Fatal, En16931, LINE, "ram:SpecifiedLineTradeAgreement/ram:GrossPriceProductTradePrice/ram:ChargeAmount",
     [](const CiiXml &x, xmlNodePtr n) {
         const auto price = x.number(n, "ram:SpecifiedLineTradeAgreement/ram:GrossPriceProductTradePrice/ram:ChargeAmount");
         // Without a gross price the rule holds; one present must parse and be at least zero.
         return !x.exists(n, "ram:SpecifiedLineTradeAgreement/ram:GrossPriceProductTradePrice/ram:ChargeAmount") || (price && *price >= 0);
     },
     "The Item gross price (BT-148) shall NOT be negative."},
    {"BR-29", Fatal, En16931, SETTLEMENT "/ram:BillingSpecifiedPeriod", "ram:EndDateTime", periodInOrder,
     "If both Invoicing period start date (BT-73) and Invoicing period end date (BT-74) are given then the Invoicing period end date (BT-74) shall be later or equal to the Invoicing period start date (BT-73)."},
    {"BR-30", Fatal, En16931, "//ram:SpecifiedLineTradeSettlement/ram:BillingSpecifiedPeriod", "ram:EndDateTime", periodInOrder,
     "If both Invoice line period start date (BT-134) and Invoice line period end date (BT-135) are given then the Invoice line period end date (BT-135) shall be later or equal to the Invoice line period start date (BT-134)."},
    {"BR-31", Fatal, En16931, ALLOWANCE, "ram:ActualAmount",
     [](const CiiXml &x, xmlNodePtr n) { return x.exists(n, "ram:ActualAmount"); },
     "Each Document level allowance (BG-20) shall have a Document level allowance amount (BT-92)."},
    {"BR-32", Fatal, En16931, ALLOWANCE, "ram:CategoryTradeTax/ram:CategoryCode",
     [](const CiiXml &x, xmlNodePtr n) { return x.exists(n, "ram:CategoryTradeTax[" VAT_TYPED "]/ram:CategoryCode"); },
     "Each Document level allowance (BG-20) shall have a Document level allowance VAT category code (BT-95)."},
    {"BR-33", Fatal, En16931, ALLOWANCE, "ram:Reason", reasonGiven,
     "Each Document level allowance (BG-20) shall have a Document level allowance reason (BT-97) or a Document level allowance reason code (BT-98)."},
    {"BR-36", Fatal, En16931, CHARGE, "ram:ActualAmount",
     [](const CiiXml &x, xmlNodePtr n) { return x.exists(n, "ram:ActualAmount"); },
     "Each Document level charge (BG-21) shall have a Document level charge amount (BT-99)."},
    {"BR-37", Fatal, En16931, CHARGE, "ram:CategoryTradeTax/ram:CategoryCode",
     [](const CiiXml &x, xmlNodePtr n) { return x.exists(n, "ram:CategoryTradeTax[" VAT_TYPED "]/ram:CategoryCode"); },
     "Each Document level charge (BG-21) shall have a Document level charge VAT category code (BT-102)."},
    {"BR-38", Fatal, En16931, CHARGE, "ram:Reason", reasonGiven,
     "Each Document level charge (BG-21) shall have a Document level charge reason (BT-104) or a Document level charge reason code (BT-105)."},
    {"BR-41", Fatal, En16931, LINE_ALLOWANCE, "ram:ActualAmount",
     [](const CiiXml &x, xmlNodePtr n) { return x.exists(n, "ram:ActualAmount"); },
     "Each Invoice line allowance (BG-27) shall have an Invoice line allowance amount (BT-136)."},
    {"BR-42", Fatal, En16931, LINE_ALLOWANCE, "ram:Reason", reasonGiven,
     "Each Invoice line allowance (BG-27) shall have an Invoice line allowance reason (BT-139) or an Invoice line allowance reason code (BT-140)."},
    {"BR-43", Fatal, En16931, LINE_CHARGE, "ram:ActualAmount",
     [](const CiiXml &x, xmlNodePtr n) { return x.exists(n, "ram:ActualAmount"); },
     "Each Invoice line charge (BG-28) shall have an Invoice line charge amount (BT-141)."},
    {"BR-44", Fatal, En16931, LINE_CHARGE, "ram:Reason", reasonGiven,
     "Each Invoice line charge (BG-28) shall have an Invoice line charge reason (BT-144) or an Invoice line charge reason code (BT-145)."},
    {"BR-45", Fatal, En16931, GENERIC_BREAKDOWN, "ram:BasisAmount",
     [](const CiiXml &x, xmlNodePtr n) { return x.exists(n, "ram:BasisAmount"); },
     "Each VAT breakdown (BG-23) shall have a VAT category taxable amount (BT-116)."},
    {"BR-46", Fatal, En16931, GENERIC_BREAKDOWN, "ram:CalculatedAmount",
     [](const CiiXml &x, xmlNodePtr n) { return x.exists(n, "ram:CalculatedAmount"); },
     "Each VAT breakdown (BG-23) shall have a VAT category tax amount (BT-117)."},
    {"BR-47", Fatal, En16931, GENERIC_BREAKDOWN, "ram:CategoryCode",
     [](const CiiXml &, xmlNodePtr n) {
         // Both the first TypeCode reading VAT and at least one category code are needed;
         // GENERIC_BREAKDOWN has already left out the VAT breakdowns of L, M and O.
         const TaxNode tax = taxNode(n);
         return tax.vat && !tax.categories.isEmpty();
     },
     "Each VAT breakdown (BG-23) shall be defined through a VAT category code (BT-118)."},
    {"BR-48", Fatal, En16931, GENERIC_BREAKDOWN, "ram:RateApplicablePercent",
     [](const CiiXml &x, xmlNodePtr n) {
         const TaxNode tax = taxNode(n);
         // The category O stands in place of the rate only as written: " O " does not.
         return tax.vat && (x.exists(n, "ram:RateApplicablePercent") || tax.categories.contains(QStringLiteral("O")));
     },
     "Each VAT breakdown (BG-23) shall have a VAT category rate (BT-119), except if the Invoice is not subject to VAT."},
    {"BR-49", Fatal, En16931, "//ram:SpecifiedTradeSettlementPaymentMeans", "ram:TypeCode",
     [](const CiiXml &x, xmlNodePtr n) { return x.exists(n, "ram:TypeCode"); },
     "A Payment instruction (BG-16) shall specify the Payment means type code (BT-81)."},
    {"BR-50", Fatal, En16931, "//ram:SpecifiedTradeSettlementPaymentMeans[ram:TypeCode='30' or ram:TypeCode='58']/ram:PayeePartyCreditorFinancialAccount", "ram:IBANID",
     [](const CiiXml &x, xmlNodePtr n) { return filledAt(x, n, "ram:IBANID") || filledAt(x, n, "ram:ProprietaryID"); },
     "A Payment account identifier (BT-84) shall be present if Credit transfer (BG-16) information is provided in the Invoice."},
    {"BR-51", Fatal, En16931, "//ram:ApplicableTradeSettlementFinancialCard", "ram:ID",
     [](const CiiXml &x, xmlNodePtr n) { return x.value(n, "ram:ID").size() <= 10; },
     "In accordance with card payments security standards an invoice should never include a full card primary account number (BT-97). At the moment PCI Security Standards Council has defined that the first 6 digits and last 4 digits are the maximum number of digits to be shown."},
    {"BR-52", Fatal, En16931, "//ram:AdditionalReferencedDocument", "ram:IssuerAssignedID",
     [](const CiiXml &x, xmlNodePtr n) { return filledAt(x, n, "ram:IssuerAssignedID"); },
     "Each Additional supporting document (BG-24) shall contain a Supporting document reference (BT-122)."},
    {"BR-53", Fatal, En16931, TOTALS, "ram:TaxTotalAmount",
     [](const CiiXml &x, xmlNodePtr n) {
         // Without a VAT accounting currency the rule holds.
         if (!x.exists(nullptr, SETTLEMENT "/ram:TaxCurrencyCode"))
             return true;
         // A VAT total must carry that currency, and the accounting currency must differ from the
         // invoice currency: EUR for both breaks the rule even with the total given.
         return anySame(x, n, "ram:TaxTotalAmount/@currencyID", SETTLEMENT "/ram:TaxCurrencyCode") &&
                !anySame(x, nullptr, SETTLEMENT "/ram:TaxCurrencyCode", SETTLEMENT "/ram:InvoiceCurrencyCode");
     },
     "If the VAT accounting currency code (BT-6) is present, then the Invoice total VAT amount in accounting currency (BT-111) shall be provided."},
    {"BR-54", Fatal, En16931, "//ram:ApplicableProductCharacteristic", "ram:Value",
     [](const CiiXml &x, xmlNodePtr n) { return x.exists(n, "ram:Description") && x.exists(n, "ram:Value"); },
     "Each Item attribute (BG-32) shall contain an Item attribute name (BT-160) and an Item attribute value (BT-161)."},
    {"BR-55", Fatal, En16931, SETTLEMENT "/ram:InvoiceReferencedDocument", "ram:IssuerAssignedID",
     [](const CiiXml &x, xmlNodePtr n) { return filledAt(x, n, "ram:IssuerAssignedID"); },
     "Each Preceding Invoice reference (BG-3) shall contain a Preceding Invoice reference (BT-25)."},
    {"BR-56", Fatal, En16931, "//ram:SellerTaxRepresentativeTradeParty", "ram:SpecifiedTaxRegistration/ram:ID",
     [](const CiiXml &x, xmlNodePtr n) { return filledAt(x, n, VAT_ID); },
     "Each Seller tax representative party (BG-11) shall have a Seller tax representative VAT identifier (BT-63)."},
    {"BR-57", Fatal, En16931, DELIVERY, "ram:ShipToTradeParty/ram:PostalTradeAddress/ram:CountryID",
     [](const CiiXml &x, xmlNodePtr n) {
         // Only a deliver-to address that is present needs its country code.
         return !x.exists(n, "ram:ShipToTradeParty/ram:PostalTradeAddress") || filledAt(x, n, "ram:ShipToTradeParty/ram:PostalTradeAddress/ram:CountryID");
     },
     "Each Deliver to address (BG-15) shall contain a Deliver to country code (BT-80)."},
    {"BR-61", Fatal, En16931, "//ram:SpecifiedTradeSettlementPaymentMeans[ram:TypeCode='30' or ram:TypeCode='58']/ram:PayeePartyCreditorFinancialAccount", "ram:IBANID",
     [](const CiiXml &x, xmlNodePtr n) { return x.exists(n, "ram:IBANID") || x.exists(n, "ram:ProprietaryID"); },
     "If the Payment means type code (BT-81) means SEPA credit transfer, Local credit transfer or Non-SEPA international credit transfer, the Payment account identifier (BT-84) shall be present."},
    {"BR-62", Fatal, En16931, DOC, R_SELLER "/ram:URIUniversalCommunication/ram:URIID/@schemeID",
     [](const CiiXml &x, xmlNodePtr n) {
         // Only the first electronic address is asked for its scheme.
         return !x.exists(n, R_SELLER "/ram:URIUniversalCommunication") || filledAt(x, n, R_SELLER "/ram:URIUniversalCommunication[1]/ram:URIID/@schemeID");
     },
     "The Seller electronic address (BT-34) shall have a Scheme identifier."},
    {"BR-63", Fatal, En16931, DOC, R_BUYER "/ram:URIUniversalCommunication/ram:URIID/@schemeID",
     [](const CiiXml &x, xmlNodePtr n) {
         return !x.exists(n, R_BUYER "/ram:URIUniversalCommunication") || filledAt(x, n, R_BUYER "/ram:URIUniversalCommunication[1]/ram:URIID/@schemeID");
     },
     "The Buyer electronic address (BT-49) shall have a Scheme identifier."},
    {"BR-64", Fatal, En16931, LINE, "ram:SpecifiedTradeProduct/ram:GlobalID/@schemeID",
     [](const CiiXml &x, xmlNodePtr n) {
         return !x.exists(n, "ram:SpecifiedTradeProduct/ram:GlobalID") || filledAt(x, n, "ram:SpecifiedTradeProduct/ram:GlobalID/@schemeID");
     },
     "The Item standard identifier (BT-157) shall have a Scheme identifier."},
    {"BR-65", Fatal, En16931, "//ram:DesignatedProductClassification", "ram:ClassCode/@listID",
     [](const CiiXml &x, xmlNodePtr n) { return !x.exists(n, "ram:ClassCode") || filledAt(x, n, "ram:ClassCode/@listID"); },
     "The Item classification identifier (BT-158) shall have a Scheme identifier."},
    {"BR-66", Information, Own, SETTLEMENT, "ram:SpecifiedTradeSettlementPaymentMeans/ram:ApplicableTradeSettlementFinancialCard",
     [](const CiiXml &x, xmlNodePtr n) { return x.nodes(n, "ram:SpecifiedTradeSettlementPaymentMeans/ram:ApplicableTradeSettlementFinancialCard").size() <= 1; },
     "An Invoice shall contain maximum one Payment Card account (BG-18)."},
    {"BR-67", Information, Own, SETTLEMENT, "ram:SpecifiedTradePaymentTerms/ram:DirectDebitMandateID",
     [](const CiiXml &x, xmlNodePtr n) { return x.nodes(n, "ram:SpecifiedTradePaymentTerms/ram:DirectDebitMandateID").size() <= 1; },
     "An Invoice shall contain maximum one Payment Mandate (BG-19)."},

    {"BR-CO-03", Fatal, En16931, GENERIC_BREAKDOWN, "ram:TaxPointDate",
     [](const CiiXml &x, xmlNodePtr) { return !(x.exists(nullptr, "//ram:TaxPointDate") && x.exists(nullptr, "//ram:DueDateTypeCode")); },
     "Value added tax point date (BT-7) and Value added tax point date code (BT-8) are mutually exclusive."},
    {"BR-CO-04", Fatal, En16931, LINE, "ram:SpecifiedLineTradeSettlement/ram:ApplicableTradeTax/ram:CategoryCode",
     [](const CiiXml &x, xmlNodePtr n) { return x.exists(n, "ram:SpecifiedLineTradeSettlement/ram:ApplicableTradeTax[" VAT_TYPED "]/ram:CategoryCode"); },
     "Each Invoice line (BG-25) shall be categorized with an Invoiced item VAT category code (BT-151)."},
    {"BR-CO-09", Fatal, En16931, "//" VAT_ID, nullptr,
     [](const CiiXml &, xmlNodePtr n) { return inCodeList(CodeList::VatPrefix, rawText(n).left(2)); },
     "The Seller VAT identifier (BT-31), the Seller tax representative VAT identifier (BT-63) and the Buyer VAT identifier (BT-48) shall have a prefix in accordance with ISO code ISO 3166-1 alpha-2 by which the country of issue may be identified. Nevertheless, Greece may use the prefix 'EL'."},
    {"BR-CO-10", Fatal, En16931, TOTALS, "ram:LineTotalAmount",
     [](const CiiXml &x, xmlNodePtr n) {
         // The line amounts are summed from the transaction, two levels above the monetary
         // summation, then rounded once: lines of 10.00 and 20.005 need a sum of 30.01.
         const auto total = x.number(n, "ram:LineTotalAmount");
         return total && *total == cents(x.sum(n, "../../ram:IncludedSupplyChainTradeLineItem/" LINE_NET));
     },
     "Sum of Invoice line net amount (BT-106) = Σ Invoice line net amount (BT-131)."},
    {"BR-CO-11", Fatal, En16931, TOTALS, "ram:AllowanceTotalAmount", totalOfAllowancesOrCharges<false>,
     "Sum of allowances on document level (BT-107) = Σ Document level allowance amount (BT-92)."},
    {"BR-CO-12", Fatal, En16931, TOTALS, "ram:ChargeTotalAmount", totalOfAllowancesOrCharges<true>,
     "Sum of charges on document level (BT-108) = Σ Document level charge amount (BT-99)."},
    {"BR-CO-13", Fatal, En16931, TOTALS, "ram:TaxBasisTotalAmount",
     [](const CiiXml &x, xmlNodePtr n) {
         const auto basis = x.number(n, "ram:TaxBasisTotalAmount");
         const auto lines = x.number(n, "ram:LineTotalAmount");
         // Missing allowance and charge totals count as zero: 100.00 - 10.00 + 5.00 needs 95.00.
         // Both other operands must be there and parse, and the result is rounded to cents before
         // comparing.
         return basis && lines && *basis == cents(*lines - amount(x, n, "ram:AllowanceTotalAmount") + amount(x, n, "ram:ChargeTotalAmount"));
     },
     "Invoice total amount without VAT (BT-109) = Σ Invoice line net amount (BT-131) - Sum of allowances on document level (BT-107) + Sum of charges on document level (BT-108)."},
    {"BR-CO-14", Fatal, En16931, TOTALS "/ram:TaxTotalAmount[@currencyID=" SETTLEMENT "/ram:InvoiceCurrencyCode]", nullptr,
     [](const CiiXml &x, xmlNodePtr n) {
         // The context already picks the VAT totals in the invoice currency; each must equal the
         // sum of every breakdown's VAT amount, whatever its type, rounded to cents.
         const auto total = CiiXml::parseDecimal(CiiXml::text(n));
         return total && *total == cents(x.sum(nullptr, BREAKDOWN "/ram:CalculatedAmount"));
     },
     "Invoice total VAT amount (BT-110) = Σ VAT category tax amount (BT-117)."},
    {"BR-CO-15", Fatal, En16931, DOC, R_TOTALS "/ram:GrandTotalAmount",
     [](const CiiXml &x, xmlNodePtr) {
         // Asked once of the root; every invoice currency code present must pass, and with none
         // the loop is empty and the rule holds.
         for (const QString &currency : rawTexts(x, nullptr, SETTLEMENT "/ram:InvoiceCurrencyCode")) {
             if (!grandTotalHolds(x, currency))
                 return false;
         }
         return true;
     },
     "Invoice total amount with VAT (BT-112) = Invoice total amount without VAT (BT-109) + Invoice total VAT amount (BT-110)."},
    {"BR-CO-16", Fatal, En16931, TOTALS, "ram:DuePayableAmount",
     [](const CiiXml &x, xmlNodePtr n) {
         const auto due = x.number(n, "ram:DuePayableAmount");
         const auto grand = x.number(n, "ram:GrandTotalAmount");
         // Compared exactly, without rounding: 119.00 - 19.00 + 0.01 needs 100.01; prepaid and
         // rounding amounts count as zero when absent.
         return due && grand && *due == *grand - amount(x, n, "ram:TotalPrepaidAmount") + amount(x, n, "ram:RoundingAmount");
     },
     "Amount due for payment (BT-115) = Invoice total amount with VAT (BT-112) - Paid amount (BT-113) + Rounding amount (BT-114)."},
    {"BR-CO-17", Fatal, En16931, GENERIC_BREAKDOWN, "ram:CalculatedAmount", taxMatchesRate,
     "VAT category tax amount (BT-117) = VAT category taxable amount (BT-116) x (VAT category rate (BT-119) / 100), rounded to two decimals."},
    // Asked of each line; so its context holds the lines only without any
    // breakdown, each found once.
    {"BR-CO-18", Fatal, En16931, DOC "[not(" R_SETTLEMENT "/ram:ApplicableTradeTax)]/" R_LINE, nullptr, never,
     "An Invoice shall at least have one VAT breakdown group (BG-23)."},
    {"BR-CO-19", Fatal, En16931, SETTLEMENT "/ram:BillingSpecifiedPeriod", "ram:StartDateTime",
     [](const CiiXml &x, xmlNodePtr n) { return x.exists(n, "ram:StartDateTime") || x.exists(n, "ram:EndDateTime"); },
     "If Invoicing period (BG-14) is used, the Invoicing period start date (BT-73) or the Invoicing period end date (BT-74) shall be filled, or both."},
    {"BR-CO-20", Fatal, En16931, "//ram:SpecifiedLineTradeSettlement/ram:BillingSpecifiedPeriod", "ram:StartDateTime",
     [](const CiiXml &x, xmlNodePtr n) { return x.exists(n, "ram:StartDateTime") || x.exists(n, "ram:EndDateTime"); },
     "If Invoice line period (BG-26) is used, the Invoice line period start date (BT-134) or the Invoice line period end date (BT-135) shall be filled, or both."},
    {"BR-CO-21", Fatal, En16931, ALLOWANCE, "ram:Reason", reasonGiven,
     "Each Document level allowance (BG-20) shall contain a Document level allowance reason (BT-97) or a Document level allowance reason code (BT-98), or both."},
    {"BR-CO-22", Fatal, En16931, CHARGE, "ram:Reason", reasonGiven,
     "Each Document level charge (BG-21) shall contain a Document level charge reason (BT-104) or a Document level charge reason code (BT-105), or both."},
    {"BR-CO-23", Fatal, En16931, LINE_ALLOWANCE, "ram:Reason", reasonGiven,
     "Each Invoice line allowance (BG-27) shall contain an Invoice line allowance reason (BT-139) or an Invoice line allowance reason code (BT-140), or both."},
    {"BR-CO-24", Fatal, En16931, LINE_CHARGE, "ram:Reason", reasonGiven,
     "Each Invoice line charge (BG-28) shall contain an Invoice line charge reason (BT-144) or an Invoice line charge reason code (BT-145), or both."},
    {"BR-CO-25", Information, Own, SETTLEMENT, "ram:SpecifiedTradePaymentTerms/ram:DueDateDateTime",
     [](const CiiXml &x, xmlNodePtr n) {
         // A due amount not above zero holds, as does one missing or no decimal, which amount
         // reads as zero; otherwise a due date or a single non-blank payment terms text is needed.
         return amount(x, n, "ram:SpecifiedTradeSettlementHeaderMonetarySummation/ram:DuePayableAmount") <= 0 ||
                x.exists(n, "ram:SpecifiedTradePaymentTerms/ram:DueDateDateTime") || filledAt(x, n, "ram:SpecifiedTradePaymentTerms/ram:Description");
     },
     "In case the Amount due for payment (BT-115) is positive, either the Payment due date (BT-9) or the Payment terms (BT-20) shall be present."},
    {"BR-CO-26", Fatal, En16931, "//ram:SellerTradeParty", "ram:SpecifiedTaxRegistration/ram:ID",
     [](const CiiXml &x, xmlNodePtr n) { return x.exists(n, "ram:ID") || x.exists(n, "ram:GlobalID") || x.exists(n, "ram:SpecifiedLegalOrganization/ram:ID") || x.exists(n, VAT_ID); },
     "In order for the buyer to automatically identify a supplier, the Seller identifier (BT-29), the Seller legal registration identifier (BT-30) and/or the Seller VAT identifier (BT-31) shall be present."},
};

// BR-DEC: amounts with at most two decimals, as the first of each is
// written.
#define DECIMALS_MESSAGE(term) "The allowed maximum number of decimals for the " term " is 2."
// Each expansion is a captureless lambda with the path fixed inside, so it fits Holds.
#define DECIMALS(path) [](const CiiXml &x, xmlNodePtr n) { return twoDecimalsAt(x, n, path); }

// BR-DEC-13 and 15: where the total in the currency is there, one of them
// has at most two decimals by its value.
template <bool TaxCurrency> bool taxTotalInCents(const CiiXml &x, xmlNodePtr n)
{
    const char *currency =
        TaxCurrency ? SETTLEMENT "/ram:TaxCurrencyCode" : SETTLEMENT "/ram:InvoiceCurrencyCode";
    // The VAT totals under the monetary summation n; none at all means the rule holds.
    const QList<xmlNodePtr> totals = x.nodes(n, "ram:TaxTotalAmount");
    // BR-DEC-15 also holds when no VAT accounting currency is given.
    if (totals.isEmpty() || (TaxCurrency && !x.exists(nullptr, currency)))
        return true;
    const QStringList currencies = rawTexts(x, nullptr, currency);
    for (xmlNodePtr total : totals) {
        const QStringList ids = rawTexts(x, total, "@currencyID");
        // Only a total's first currencyID is compared with the currency codes.
        const bool inCurrency = !ids.isEmpty() && currencies.contains(ids.first());
        const auto value = CiiXml::parseDecimal(CiiXml::text(total));
        // BR-DEC-13 stops at the first total not in the invoice currency and holds; either rule
        // stops and holds at a total in its currency worth whole cents.
        if ((!TaxCurrency && !inCurrency) ||
            (inCurrency && value && Decimal(*value * 100).get_den() == 1))
            return true;
    }
    // No total qualified, so the rule breaks.
    return false;
}

// Written digits are counted by twoDecimalsAt except for BR-DEC-13 and 15; the ActualAmount rows
// read the first amount only, as twoDecimalsAt refuses several nodes outright.
const Rule DecimalsRules[] = {
    {"BR-DEC-01", Fatal, En16931, ALLOWANCE, "ram:ActualAmount", DECIMALS("ram:ActualAmount[1]"),
     DECIMALS_MESSAGE("Document level allowance amount (BT-92)")},
    {"BR-DEC-02", Fatal, En16931, ALLOWANCE, "ram:BasisAmount", DECIMALS("ram:BasisAmount"),
     DECIMALS_MESSAGE("Document level allowance base amount (BT-93)")},
    {"BR-DEC-05", Fatal, En16931, CHARGE, "ram:ActualAmount", DECIMALS("ram:ActualAmount[1]"),
     DECIMALS_MESSAGE("Document level charge amount (BT-99)")},
    {"BR-DEC-06", Fatal, En16931, CHARGE, "ram:BasisAmount", DECIMALS("ram:BasisAmount"),
     DECIMALS_MESSAGE("Document level charge base amount (BT-100)")},
    {"BR-DEC-09", Fatal, En16931, TOTALS, "ram:LineTotalAmount", DECIMALS("ram:LineTotalAmount"),
     DECIMALS_MESSAGE("Sum of Invoice line net amount (BT-106)")},
    {"BR-DEC-10", Fatal, En16931, TOTALS, "ram:AllowanceTotalAmount",
     DECIMALS("ram:AllowanceTotalAmount"),
     DECIMALS_MESSAGE("Sum of allowanced on document level (BT-107)")},
    {"BR-DEC-11", Fatal, En16931, TOTALS, "ram:ChargeTotalAmount",
     DECIMALS("ram:ChargeTotalAmount"),
     DECIMALS_MESSAGE("Sum of charges on document level (BT-108)")},
    {"BR-DEC-12", Fatal, En16931, TOTALS, "ram:TaxBasisTotalAmount",
     DECIMALS("ram:TaxBasisTotalAmount"),
     DECIMALS_MESSAGE("Invoice total amount without VAT (BT-109)")},
    {"BR-DEC-13", Fatal, En16931, TOTALS, "ram:TaxTotalAmount", taxTotalInCents<false>,
     DECIMALS_MESSAGE("Invoice total VAT amount (BT-110)")},
    {"BR-DEC-14", Fatal, En16931, TOTALS, "ram:GrandTotalAmount", DECIMALS("ram:GrandTotalAmount"),
     DECIMALS_MESSAGE("Invoice total amount with VAT (BT-112)")},
    {"BR-DEC-15", Fatal, En16931, TOTALS, "ram:TaxTotalAmount", taxTotalInCents<true>,
     DECIMALS_MESSAGE("Invoice total VAT amount in accounting currency (BT-111)")},
    {"BR-DEC-16", Fatal, En16931, TOTALS, "ram:TotalPrepaidAmount",
     DECIMALS("ram:TotalPrepaidAmount"), DECIMALS_MESSAGE("Paid amount (BT-113)")},
    {"BR-DEC-17", Fatal, En16931, TOTALS, "ram:RoundingAmount", DECIMALS("ram:RoundingAmount"),
     DECIMALS_MESSAGE("Rounding amount (BT-114)")},
    {"BR-DEC-18", Fatal, En16931, TOTALS, "ram:DuePayableAmount", DECIMALS("ram:DuePayableAmount"),
     DECIMALS_MESSAGE("Amount due for payment (BT-115)")},
    {"BR-DEC-19", Fatal, En16931, GENERIC_BREAKDOWN, "ram:BasisAmount", DECIMALS("ram:BasisAmount"),
     DECIMALS_MESSAGE("VAT category taxable amount (BT-116)")},
    {"BR-DEC-20", Fatal, En16931, GENERIC_BREAKDOWN, "ram:CalculatedAmount",
     DECIMALS("ram:CalculatedAmount"), DECIMALS_MESSAGE("VAT category tax amount (BT-117)")},
    {"BR-DEC-23", Fatal, En16931, LINE, LINE_NET, DECIMALS(LINE_NET),
     DECIMALS_MESSAGE("Invoice line net amount (BT-131)")},
    {"BR-DEC-24", Fatal, En16931, LINE_ALLOWANCE, "ram:ActualAmount",
     DECIMALS("ram:ActualAmount[1]"), DECIMALS_MESSAGE("Invoice line allowance amount (BT-136)")},
    {"BR-DEC-25", Fatal, En16931, LINE_ALLOWANCE, "ram:BasisAmount", DECIMALS("ram:BasisAmount"),
     DECIMALS_MESSAGE("Invoice line allowance base amount (BT-137)")},
    {"BR-DEC-27", Fatal, En16931, LINE_CHARGE, "ram:ActualAmount", DECIMALS("ram:ActualAmount[1]"),
     DECIMALS_MESSAGE("Invoice line charge amount (BT-141)")},
    {"BR-DEC-28", Fatal, En16931, LINE_CHARGE, "ram:BasisAmount", DECIMALS("ram:BasisAmount"),
     DECIMALS_MESSAGE("Invoice line charge base amount (BT-142)")},
};

// BR-CL: codes from their lists (codelists.h). A code is normalised, a
// MIME code compared as written.
#define CODED_ATTRIBUTE(list, attribute)                                                           \
    [](const CiiXml &x, xmlNodePtr n) { return inCodeList(list, x.value(n, attribute)); }
// The shared tail of the ICD messages, joined to each message literal at compile time.
#define ICD_MESSAGE "MUST be coded using one of the ISO 6523 ICD list."

// A row's context is either the coded element itself, with no subject, or its owner with the
// attribute as subject; the contexts starting with "//" are anchored by element name.
const Rule CodeListRules[] = {
    {"BR-CL-01", Fatal, En16931, "//rsm:ExchangedDocument/ram:TypeCode", nullptr,
     coded<CodeList::DocumentType>,
     "The document type code MUST be coded by the invoice and credit note related code lists of "
     "UNTDID 1001."},
    {"BR-CL-03", Fatal, En16931, "//ram:TaxTotalAmount[@currencyID]", "@currencyID",
     CODED_ATTRIBUTE(CodeList::Currency, "@currencyID"),
     "currencyID MUST be coded using ISO code list 4217 alpha-3"},
    {"BR-CL-04", Fatal, En16931, "//ram:InvoiceCurrencyCode", nullptr, coded<CodeList::Currency>,
     "Invoice currency code MUST be coded using ISO code list 4217 alpha-3"},
    {"BR-CL-05", Fatal, En16931, "//ram:TaxCurrencyCode", nullptr, coded<CodeList::Currency>,
     "Tax currency code MUST be coded using ISO code list 4217 alpha-3"},
    {"BR-CL-06", Fatal, En16931, "//ram:DueDateTypeCode", nullptr, coded<CodeList::VatDateCode>,
     "Value added tax point date code MUST be coded using a restriction of UNTDID 2475."},
    {"BR-CL-07", Fatal, En16931, "//ram:ReferenceTypeCode", nullptr, coded<CodeList::ReferenceType>,
     "Object identifier identification scheme identifier MUST be coded using a restriction of "
     "UNTDID 1153."},
    {"BR-CL-08", Fatal, En16931, "//ram:SubjectCode", nullptr, coded<CodeList::TextSubject>,
     "Subject Code MUST be coded using a restriction of UNTDID 4451."},
    {"BR-CL-10", Fatal, En16931,
     "//ram:GlobalID[@schemeID][not(ancestor::ram:SpecifiedTradeProduct) and "
     "not(ancestor::ram:ShipToTradeParty)]",
     "@schemeID", CODED_ATTRIBUTE(CodeList::IdentifierScheme, "@schemeID"),
     "Any identifier identification scheme identifier " ICD_MESSAGE},
    {"BR-CL-11", Fatal, En16931, "//ram:ID[@schemeID][not(ancestor::ram:SpecifiedTaxRegistration)]",
     "@schemeID", CODED_ATTRIBUTE(CodeList::IdentifierScheme, "@schemeID"),
     "Any registration identifier identification scheme identifier " ICD_MESSAGE},
    {"BR-CL-13", Fatal, En16931, "//ram:ClassCode[@listID]", "@listID",
     CODED_ATTRIBUTE(CodeList::ItemType, "@listID"),
     "Item classification identifier identification scheme identifier MUST be coded using one "
     "of the UNTDID 7143 list."},
    {"BR-CL-14", Fatal, En16931, "//ram:CountryID", nullptr, coded<CodeList::Country>,
     "Country codes in an invoice MUST be coded using ISO code list 3166-1"},
    // An origin country identifier with a scheme is taken by BR-CL-11.
    {"BR-CL-15", Fatal, En16931, "//ram:OriginTradeCountry/ram:ID[not(@schemeID)]", nullptr,
     coded<CodeList::Country>,
     "Country codes in an invoice MUST be coded using ISO code list 3166-1"},
    {"BR-CL-16", Fatal, En16931, "//ram:SpecifiedTradeSettlementPaymentMeans/ram:TypeCode", nullptr,
     coded<CodeList::PaymentMeans>,
     "Payment means in an invoice MUST be coded using UNTDID 4461 code list"},
    {"BR-CL-17", Fatal, En16931, "//ram:CategoryTradeTax/ram:CategoryCode", nullptr,
     coded<CodeList::VatCategory>,
     "Invoice tax categories MUST be coded using UNCL 5305 code list"},
    {"BR-CL-18", Fatal, En16931, "//ram:ApplicableTradeTax/ram:CategoryCode", nullptr,
     coded<CodeList::VatCategory>,
     "Invoice tax categories MUST be coded using UNCL 5305 code list"},
    {"BR-CL-19", Fatal, En16931, "//" ALLOWANCE_CHARGE BY_VALUE_ALLOWANCE "/ram:ReasonCode",
     nullptr, coded<CodeList::AllowanceReason>,
     "Coded allowance reasons MUST belong to the UNCL 5189 code list"},
    {"BR-CL-20", Fatal, En16931, "//" ALLOWANCE_CHARGE BY_VALUE_CHARGE "/ram:ReasonCode", nullptr,
     coded<CodeList::ChargeReason>, "Coded charge reasons MUST belong to the UNCL 7161 code list"},
    {"BR-CL-21", Fatal, En16931, "//ram:SpecifiedTradeProduct/ram:GlobalID[@schemeID]", "@schemeID",
     CODED_ATTRIBUTE(CodeList::IdentifierScheme, "@schemeID"),
     "Item standard identifier scheme identifier MUST belong to the ISO 6523 ICD code list"},
    {"BR-CL-22", Fatal, En16931, "//ram:ExemptionReasonCode", nullptr,
     coded<CodeList::ExemptionReason>,
     "Tax exemption reason code identifier scheme identifier MUST belong to the CEF VATEX code "
     "list"},
    {"BR-CL-23", Fatal, En16931, "//ram:BasisQuantity[@unitCode] | //ram:BilledQuantity[@unitCode]",
     "@unitCode", CODED_ATTRIBUTE(CodeList::Unit, "@unitCode"),
     "Unit code MUST be coded according to the UN/ECE Recommendation 20 with Rec 21 extension"},
    {"BR-CL-24", Fatal, En16931, "//ram:AttachmentBinaryObject[@mimeCode]", "@mimeCode",
     [](const CiiXml &x, xmlNodePtr n) {
         // value(0) takes the first raw value, blanks kept; the context requires the attribute to
         // be there.
         return inCodeList(CodeList::MimeCode, rawTexts(x, n, "@mimeCode").value(0));
     },
     "For Mime code in attribute use MIMEMediaType."},
    {"BR-CL-25", Fatal, En16931, "//ram:URIUniversalCommunication/ram:URIID[@schemeID]",
     "@schemeID", CODED_ATTRIBUTE(CodeList::AddressScheme, "@schemeID"),
     "Endpoint identifier scheme identifier MUST belong to the CEF EAS code list"},
    {"BR-CL-26", Fatal, En16931,
     "//ram:ApplicableHeaderTradeDelivery/ram:ShipToTradeParty/ram:GlobalID[@schemeID]",
     "@schemeID", CODED_ATTRIBUTE(CodeList::IdentifierScheme, "@schemeID"),
     "Delivery location identifier scheme identifier MUST belong to the ISO 6523 ICD code list"},
};

// The VAT category rules, one row per category: rules 01 to 10 of each
// follow the same pattern, with the differences in the category's official
// tests below.
// Rule 01, asked of the document.
enum class Breakdowns {
    // Where a line uses the category, the lines' and breakdowns' taxes of the
    // category are two or more; so are the allowances' and charges' and the
    // breakdowns' where one of those does (S, L, M).
    TwoTaxesOrMore,
    // The category is used nowhere and has no breakdown, or it has exactly
    // one and a line, allowance or charge uses it.
    ExactlyOne,
    // It has no breakdown, or exactly one and a line, allowance or charge
    // uses it (O).
    OneIfAny,
};
// Rules 05 to 07: the rate of each line, allowance and charge of the
// category.
enum class Rate { Positive, Zero, ZeroOrPositive, None };
// Rule 08: the breakdown's taxable amount against the sums of the lines,
// charges and allowances of the category, each sum rounded to cents.
enum class Basis {
    PerRate,   // equal for each rate of the breakdown, summing that rate only
    WithinOne, // within one unit
    // Exactly equal to the sum, with no slack.
    Equal,
    Unchecked, // the official test reads a rate beside the breakdown, where there is none
};
// Rule 09: the breakdown's VAT.
enum class Tax {
    FromRate, // within one unit of the taxable amount times the rate, without signs
    // The VAT amount must parse and be exactly zero; 0.00 parses as zero, and a missing amount
    // breaks the rule.
    Zero,
    Unchecked, // the official test is true()
};
// Forbidden: an exemption reason or reason code on the breakdown breaks rule 10; Required: one of
// the two must be there.
enum class Exemption { Forbidden, Required };

// A category's row generates the ten rules prefix-01 to prefix-10, Checker::checkCategory choosing
// the test for each number.
struct VatCategory {
    // Compared as written with each tax's category codes.
    const char *code;
    // The rule id's stem, which need not follow the code: K gives BR-IC-01 to BR-IC-10.
    const char *prefix;
    // Put between quotes into the messages.
    const char *name;
    Breakdowns breakdowns;
    // Rules 02 to 04: the invoice holds a node of each path from the root
    // (buyer may be nullptr), or, with forbidden, no node of seller.
    const char *seller;
    // nullptr asks nothing of the buyer.
    const char *buyer;
    // Set for O only, whose seller paths are then ones the invoice must not hold.
    bool forbidden;
    // The end of the rule 02 to 04 messages, after the category name.
    const char *partiesText;
    Rate rate;
    // Rules 08 to 10 are asked of the category's breakdowns, of those of the
    // type VAT only where typed is set.
    bool typed;
    Basis basis;
    Tax tax;
    Exemption exemption;
};

// The seller's VA or FC registration, or a tax representative's VA registration, by absolute paths
// from the document.
#define SELLER_VAT_OR_TAX_NUMBER SELLER "/" VAT_OR_TAX_NUMBER " | " TAX_REPRESENTATIVE "/" VAT_ID
// Anywhere in the document, and VA only, without FC.
#define ANY_SELLER_VAT                                                                             \
    "//ram:SellerTradeParty/" VAT_ID " | //ram:SellerTaxRepresentativeTradeParty/" VAT_ID
#define SELLER_TEXT                                                                                \
    "shall contain the Seller VAT Identifier (BT-31), the Seller tax registration identifier "     \
    "(BT-32) and/or the Seller tax representative VAT identifier (BT-63)"

// The order of the rows is the order of their rules in the registry; each row is read field by
// field in the order of VatCategory's members.
const VatCategory VatCategories[] = {
    {"S", "BR-S", "Standard rated", Breakdowns::TwoTaxesOrMore, SELLER_VAT_OR_TAX_NUMBER, nullptr,
     false, SELLER_TEXT, Rate::Positive, false, Basis::PerRate, Tax::FromRate,
     Exemption::Forbidden},
    {"Z", "BR-Z", "Zero rated", Breakdowns::ExactlyOne, SELLER_VAT_OR_TAX_NUMBER, nullptr, false,
     SELLER_TEXT, Rate::Zero, false, Basis::WithinOne, Tax::Zero, Exemption::Forbidden},
    {"E", "BR-E", "Exempt from VAT", Breakdowns::ExactlyOne, SELLER_VAT_OR_TAX_NUMBER, nullptr,
     false, SELLER_TEXT, Rate::Zero, true, Basis::WithinOne, Tax::Zero, Exemption::Required},
    {"AE", "BR-AE", "Reverse charge", Breakdowns::ExactlyOne,
     "//ram:SellerTradeParty/" VAT_OR_TAX_NUMBER
     " | //ram:SellerTaxRepresentativeTradeParty/" VAT_ID,
     "//ram:BuyerTradeParty/" VAT_ID
     " | //ram:BuyerTradeParty/ram:SpecifiedLegalOrganization/ram:ID",
     false,
     "shall contain the Seller VAT Identifier (BT-31), the Seller Tax registration identifier "
     "(BT-32) and/or the Seller tax representative VAT identifier (BT-63) and the Buyer VAT "
     "identifier (BT-48) and/or the Buyer legal registration identifier (BT-47)",
     Rate::Zero, true, Basis::WithinOne, Tax::Zero, Exemption::Required},
    {"K", "BR-IC", "Intra-community supply", Breakdowns::ExactlyOne, ANY_SELLER_VAT,
     "//ram:BuyerTradeParty/" VAT_ID, false,
     "shall contain the Seller VAT Identifier (BT-31) or the Seller tax representative VAT "
     "identifier (BT-63) and the Buyer VAT identifier (BT-48)",
     Rate::Zero, true, Basis::WithinOne, Tax::Zero, Exemption::Required},
    {"G", "BR-G", "Export outside the EU", Breakdowns::ExactlyOne, ANY_SELLER_VAT, nullptr, false,
     "shall contain the Seller VAT Identifier (BT-31) or the Seller tax representative VAT "
     "identifier (BT-63)",
     Rate::Zero, true, Basis::WithinOne, Tax::Zero, Exemption::Required},
    {"O", "BR-O", "Not subject to VAT", Breakdowns::OneIfAny,
     SELLER "/" VAT_ID " | " TAX_REPRESENTATIVE "/" VAT_ID " | //ram:BuyerTradeParty/" VAT_ID,
     nullptr, true,
     "shall not contain the Seller VAT identifier (BT-31), the Seller tax representative VAT "
     "identifier (BT-63) or the Buyer VAT identifier (BT-48)",
     Rate::None, true, Basis::Equal, Tax::Zero, Exemption::Required},
    {"L", "BR-AF", "IGIC", Breakdowns::TwoTaxesOrMore, SELLER_VAT_OR_TAX_NUMBER, nullptr, false,
     SELLER_TEXT, Rate::Positive, true, Basis::Unchecked, Tax::Unchecked, Exemption::Forbidden},
    {"M", "BR-AG", "IPSI", Breakdowns::TwoTaxesOrMore, SELLER_VAT_OR_TAX_NUMBER, nullptr, false,
     SELLER_TEXT, Rate::ZeroOrPositive, true, Basis::Unchecked, Tax::Unchecked,
     Exemption::Forbidden},
};

// Lines, allowances and charges: where each keeps its VAT, as the rules of
// the categories select them.
struct Taxed {
    // The taxes (ApplicableTradeTax, CategoryTradeTax) rules 02 to 07 ask,
    // from the root.
    const char *taxes;
    // The document level items whose amounts rule 08 sums, from the root,
    // with the tax and the amount of each.
    const char *items;
    // The tax element, from an item.
    const char *tax;
    // The amount, from an item; [1] keeps one ActualAmount per allowance or charge.
    const char *amount;
    // Inserted into the rule 02 to 07 messages.
    const char *name;
    // Split in the messages: section(u',', 0, 0) gives the category term and section(u' ', 1) the
    // rate term, "BT-151" and "BT-152" for lines.
    const char *terms; // category, rate
};

// The items are each line's SpecifiedLineTradeSettlement, from which the tax and the line net
// amount are read.
const Taxed Lines{LINE_SETTLEMENT "/ram:ApplicableTradeTax",
                  LINE_SETTLEMENT,
                  "ram:ApplicableTradeTax",
                  "ram:SpecifiedTradeSettlementLineMonetarySummation/ram:LineTotalAmount",
                  "an Invoice line (BG-25)",
                  "BT-151, BT-152"};
// The taxes are chosen anywhere in the document, so rules 02 to 07 also see those of allowances
// below the document level, while the items summed by rule 08 are the document level ones only.
const Taxed Allowances{"//" ALLOWANCE_CHARGE BY_VALUE_ALLOWANCE "/ram:CategoryTradeTax",
                       SETTLEMENT "/" ALLOWANCE_CHARGE BY_VALUE_ALLOWANCE,
                       "ram:CategoryTradeTax",
                       "ram:ActualAmount[1]",
                       "a Document level allowance (BG-20)",
                       "BT-95, BT-96"};
const Taxed Charges{"//" ALLOWANCE_CHARGE BY_VALUE_CHARGE "/ram:CategoryTradeTax",
                    SETTLEMENT "/" ALLOWANCE_CHARGE BY_VALUE_CHARGE,
                    "ram:CategoryTradeTax",
                    "ram:ActualAmount[1]",
                    "a Document level charge (BG-21)",
                    "BT-102, BT-103"};

// A document level item with what rule 08 reads of it: the categories and
// rates of its taxes and the sum of its amounts.
struct SummedItem {
    // The category codes of all the item's taxes, so the item counts toward every category any of
    // them names.
    QStringList categories;
    // Only rates that parse as decimals.
    QList<Decimal> rates;
    // The sum of every amount node the kind's path selects.
    Decimal amount;
};

// The checks of one document: the findings so far, and what the VAT rules
// read of its taxes, lines, allowances and charges.
class Checker
{
public:
    // Reads the document's taxes and items once, up front, so the VAT rules of all categories work
    // from these lists; the CiiXml and the findings list must outlive the checker.
    Checker(const CiiXml &x, QList<Finding> &findings) : m_x(x), m_findings(findings)
    {
        // k follows Kinds: lines, allowances, charges.
        for (int k = 0; k < 3; ++k) {
            const Taxed &kind = *Kinds[k];
            m_taxes[k] = taxNodes(kind.taxes);
            for (xmlNodePtr node : x.nodes(nullptr, kind.items)) {
                SummedItem item;
                // An item with several taxes gathers all their categories and rates.
                for (xmlNodePtr tax : x.nodes(node, kind.tax)) {
                    item.categories += taxOf(tax).categories;
                    if (const auto rate = x.number(tax, "ram:RateApplicablePercent"))
                        item.rates.append(*rate);
                }
                item.amount = x.sum(node, kind.amount);
                m_items[k].append(item);
            }
        }
        // Rule 01's three counts start from these lists, each taking taxes of any type.
        m_breakdowns = taxNodes("//ram:ApplicableHeaderTradeSettlement/ram:ApplicableTradeTax");
        m_lineTaxes = taxNodes("//ram:SpecifiedLineTradeSettlement/ram:ApplicableTradeTax");
        m_categoryTaxes = taxNodes("//ram:CategoryTradeTax");
    }

    // The nodes of the rows' one context where each row does not hold, in
    // document order. The rows are asked node by node: all of them while
    // one node's elements are at hand, rather than each row walking every
    // node of the document anew.
    std::vector<QList<xmlNodePtr>> breaches(std::span<const Rule *const> rows)
    {
        // One list per row, filled in the document order of the context's nodes.
        std::vector<QList<xmlNodePtr>> found(rows.size());
        // All rows of a call share one context text, as rowsByContext groups them, so the first
        // row's context stands for all; rows must not be empty.
        for (xmlNodePtr node : contextNodes(rows.front()->context)) {
            for (std::size_t r = 0; r < rows.size(); ++r) {
                if (!rows[r]->holds(m_x, node))
                    found[r].append(node);
            }
        }
        return found;
    }

    // One finding for every node where the row does not hold.
    void report(const Rule &row, const KnownRule &rule, const QList<xmlNodePtr> &breaches)
    {
        // One finding per breaching node, each with the row's subject appended to that node's
        // path.
        for (xmlNodePtr node : breaches)
            add(rule, node, row.subject, QString::fromUtf8(row.message));
    }

    // The findings of row number row of syntaxRules(), from one pass over
    // the document made when the first row asks.
    void applySyntax(std::size_t row, const KnownRule &rule)
    {
        // SyntaxCheck is built for the first syntax rule asked and reused by all later ones of the
        // same document.
        if (!m_syntax)
            m_syntax.emplace(m_x);
        // row is an index into syntaxRules(), the same numbering registry() used when it listed
        // them.
        const SyntaxRule &syntax = syntaxRules()[row];
        for (xmlNodePtr node : m_syntax->breaches(row))
            add(rule, node, syntax.subject, QString::fromUtf8(syntax.message));
    }

    // Rule number (1 to 10) of the category, in the order VatCategory
    // describes.
    void checkCategory(const VatCategory &c, int number, const KnownRule &rule)
    {
        // Rules 02 to 04 and 05 to 07 each take a kind index from the number: BR-S-03 asks
        // allowances (1), BR-S-07 charges (2). Numbers outside 1 to 10 do nothing.
        switch (number) {
        case 1:
            checkBreakdownsOf(c, rule);
            break;
        case 2:
        case 3:
        case 4:
            checkPartiesFor(c, number - 2, rule);
            break;
        case 5:
        case 6:
        case 7:
            checkRatesOf(c, number - 5, rule);
            break;
        case 8:
            checkTaxableAmountsOf(c, rule);
            break;
        case 9:
            checkTaxAmountsOf(c, rule);
            break;
        case 10:
            checkExemptionsOf(c, rule);
            break;
        }
    }

    // BR-IC-11: an intra-community supply gives its delivery date or the
    // start or end of the invoicing period.
    void checkIntraCommunityDelivery(const KnownRule &rule, const QString &message)
    {
        // Any delivery date string or either end of the invoicing period suffices for the whole
        // invoice.
        if (m_x.exists(nullptr, DELIVERY "/ram:ActualDeliverySupplyChainEvent/"
                                         "ram:OccurrenceDateTime/udt:DateTimeString") ||
            m_x.exists(nullptr, SETTLEMENT "/ram:BillingSpecifiedPeriod/ram:StartDateTime") ||
            m_x.exists(nullptr, SETTLEMENT "/ram:BillingSpecifiedPeriod/ram:EndDateTime"))
            return;
        // Otherwise one finding per intra-community breakdown of the type VAT; with no such
        // breakdown, none.
        for (xmlNodePtr breakdown : breakdownsOf(IntraCommunity))
            add(rule, breakdown, nullptr, message);
    }

    // BR-IC-12: an intra-community supply gives the deliver-to country.
    void checkIntraCommunityCountry(const KnownRule &rule, const QString &message)
    {
        // A deliver-to country code at document level suffices.
        if (m_x.exists(nullptr, DELIVERY "/ram:ShipToTradeParty/ram:PostalTradeAddress/"
                                         "ram:CountryID"))
            return;
        for (xmlNodePtr breakdown : breakdownsOf(IntraCommunity))
            add(rule, breakdown, nullptr, message);
    }

    // BR-O-11 and 12 (which test the same): beside a breakdown "Not subject
    // to VAT", no ApplicableTradeTax anywhere (a breakdown's, a line's) has
    // another category.
    void checkNotSubjectTaxes(const KnownRule &rule, const QString &message)
    {
        checkNotSubjectOnly("ram:ApplicableTradeTax", rule, message);
    }

    // BR-O-13 and 14 (which test the same): nor has a CategoryTradeTax (an
    // allowance's, a charge's).
    void checkNotSubjectCategoryTaxes(const KnownRule &rule, const QString &message)
    {
        checkNotSubjectOnly("ram:CategoryTradeTax", rule, message);
    }

    // BR-B-01: with a category code "Split payment" anywhere, every country
    // code is Italy's.
    void checkSplitPaymentDomestic(const KnownRule &rule, const QString &message)
    {
        // Raw texts compared exactly: a category B with every country code IT holds, as does B
        // with no CountryID at all; one other country gives a single finding at the root.
        if (anyText("ram:CategoryCode", [](const QString &code) { return code == u"B"; }) &&
            anyText("ram:CountryID", [](const QString &country) { return country != u"IT"; }))
            add(rule, m_x.root(), nullptr, message);
    }

    // BR-B-02: split payment never beside a category code "Standard rated".
    void checkSplitPaymentAlone(const KnownRule &rule, const QString &message)
    {
        // Both codes anywhere among the CategoryCode elements, whatever tax holds them, give one
        // finding at the root.
        if (anyText("ram:CategoryCode", [](const QString &code) { return code == u"B"; }) &&
            anyText("ram:CategoryCode", [](const QString &code) { return code == u"S"; }))
            add(rule, m_x.root(), nullptr, message);
    }

private:
    // Lines (0), allowances (1) and charges (2).
    static constexpr const Taxed *Kinds[] = {&Lines, &Allowances, &Charges};

    // The nodes a context selects, in document order (of a union, part by
    // part). A context "//p:name..." (or a union of such) is asked only of
    // the elements of that name, which one walk over the document finds for
    // all rules, instead of walking the document once per rule.
    QList<xmlNodePtr> contextNodes(const char *context)
    {
        // The context of PEPPOL-EN16931-R008 is recognised by its text and served by
        // CiiXml::everyElement.
        if (std::strcmp(context, EveryElement) == 0)
            return m_x.everyElement();
        const std::optional<std::vector<AnchoredContext>> &anchored = anchoredContext(context);
        // A context that cannot be anchored is evaluated whole.
        if (!anchored)
            return m_x.nodes(nullptr, context);
        QList<xmlNodePtr> result;
        for (const AnchoredContext &part : *anchored) {
            // The elements of that qualified name, as CiiXml found them in document order.
            for (xmlNodePtr element : m_x.elements(part.element)) {
                // No plain first step: the self:: path from the element keeps it or not,
                // predicates and all.
                if (!part.first)
                    m_x.appendNodes(element, part.fromElement.constData(), result);
                else if (!part.first->isEmpty() &&
                         !xmlHasProp(element, BAD_CAST part.first->constData()))
                    continue;
                else if (part.rest.isEmpty())
                    result.append(element);
                else
                    m_x.appendNodes(element, part.rest.constData(), result);
            }
        }
        return result;
    }

    // The two categories the document-wide checks ask, found in VatCategories by
    // breakdownsOf(const QString &).
    static inline const QString NotSubject = QStringLiteral("O");
    static inline const QString IntraCommunity = QStringLiteral("K");

    // For example "Standard rated" with its quotes.
    static QString quoted(const VatCategory &c) { return u'"' + QLatin1String(c.name) + u'"'; }

    // A tax counts once even when it names the code twice.
    static qsizetype countOf(const QList<TaxNode> &taxes, const QString &code)
    {
        return std::count_if(taxes.begin(), taxes.end(),
                             [&](const TaxNode &tax) { return tax.categories.contains(code); });
    }

    void checkBreakdownsOf(const VatCategory &c, const KnownRule &rule)
    {
        const QString code = QLatin1String(c.code);
        // Breakdowns of any type, every line tax, and every CategoryTradeTax anywhere, allowances'
        // and charges' together.
        const qsizetype breakdowns = countOf(m_breakdowns, code);
        const qsizetype lines = countOf(m_lineTaxes, code);
        const qsizetype others = countOf(m_categoryTaxes, code);
        bool holds = true;
        switch (c.breakdowns) {
        case Breakdowns::TwoTaxesOrMore:
            // S with one line tax and one breakdown: 1 + 1 = 2 holds; with the line tax and no
            // breakdown, 1 < 2 breaks. A category used by no line, allowance or charge holds here
            // whatever its breakdowns.
            holds = (lines == 0 || lines + breakdowns >= 2) &&
                    (others == 0 || others + breakdowns >= 2);
            break;
        case Breakdowns::ExactlyOne:
            // Z with one breakdown and one line holds; one breakdown with nothing using the
            // category breaks, as do two breakdowns.
            holds = (breakdowns == 0 && lines == 0 && others == 0) ||
                    (breakdowns == 1 && lines + others > 0);
            break;
        case Breakdowns::OneIfAny:
            // O with no breakdown holds even when lines use O.
            holds = breakdowns == 0 || (breakdowns == 1 && lines + others > 0);
            break;
        }
        // The finding stands at the root with a subject that begins with '/', so add joins it
        // without a second slash.
        if (!holds)
            add(rule, m_x.root(),
                "/rsm:SupplyChainTradeTransaction/ram:ApplicableHeaderTradeSettlement/"
                "ram:ApplicableTradeTax",
                QStringLiteral("An Invoice that contains an Invoice line (BG-25), a Document level "
                               "allowance (BG-20) or a Document level charge (BG-21) where the VAT "
                               "category code (BT-151, BT-95 or BT-102) is %1 shall contain in the "
                               "VAT breakdown (BG-23) %2 VAT category code (BT-118) equal with %1.")
                    .arg(quoted(c), c.breakdowns == Breakdowns::TwoTaxesOrMore
                                        ? QStringLiteral("at least one")
                                        : QStringLiteral("exactly one")));
    }

    void checkPartiesFor(const VatCategory &c, int k, const KnownRule &rule)
    {
        // Only VAT-typed taxes of this kind and category; with none, the rule has nothing to say.
        const QList<xmlNodePtr> taxes = taxesOf(k, c);
        if (taxes.isEmpty())
            return;
        const bool seller = m_x.exists(nullptr, c.seller);
        // With forbidden set, holding means no node of the seller paths exists; otherwise a seller
        // node and, when buyer is given, a buyer node must exist.
        const bool holds =
            c.forbidden ? !seller : seller && (!c.buyer || m_x.exists(nullptr, c.buyer));
        if (holds)
            return;
        // One finding per tax of the kind, so three lines of category K without a buyer VAT
        // identifier give three BR-IC-02 findings.
        for (xmlNodePtr tax : taxes) {
            add(rule, tax, nullptr,
                QStringLiteral("An Invoice that contains %1 where the VAT category code (%2) "
                               "is %3 %4.")
                    .arg(QLatin1String(Kinds[k]->name),
                         QString::fromLatin1(Kinds[k]->terms).section(u',', 0, 0), quoted(c),
                         QLatin1String(c.partiesText)));
        }
    }

    void checkRatesOf(const VatCategory &c, int k, const KnownRule &rule)
    {
        // Each VAT-typed tax of the kind and category is asked; its message names the rate term,
        // such as BT-152.
        for (xmlNodePtr tax : taxesOf(k, c)) {
            if (!rateHolds(c.rate, tax))
                add(rule, tax, "ram:RateApplicablePercent",
                    QStringLiteral("In %1 where the VAT category code is %2 the VAT rate (%3) %4.")
                        .arg(QLatin1String(Kinds[k]->name), quoted(c),
                             QString::fromLatin1(Kinds[k]->terms).section(u' ', 1),
                             rateText(c.rate)));
        }
    }

    // The sum of the amounts of the lines (0), allowances (1) or charges (2)
    // of the category, of the rate only when one is given, rounded to cents.
    Decimal sumOf(int k, const QString &code, const std::optional<Decimal> &rate) const
    {
        // Rates compare as exact rationals, so an item's 19.00 matches a breakdown's 19; the sum
        // is rounded once, after adding.
        Decimal sum;
        for (const SummedItem &item : m_items[k]) {
            if (item.categories.contains(code) && (!rate || item.rates.contains(*rate)))
                sum += item.amount;
        }
        return cents(sum);
    }

    bool basisHolds(const VatCategory &c, xmlNodePtr breakdown) const
    {
        const QString code = QLatin1String(c.code);
        const std::optional<Decimal> basis = m_x.number(breakdown, "ram:BasisAmount");
        // The expected taxable amount: lines plus charges minus allowances, each kind summed and
        // rounded separately.
        const auto expected = [&](const std::optional<Decimal> &rate) -> Decimal {
            return sumOf(0, code, rate) + sumOf(2, code, rate) - sumOf(1, code, rate);
        };
        switch (c.basis) {
        case Basis::PerRate:
            // Each rate that parses is checked with its own sums; a breakdown whose rates are
            // missing or unparsable has nothing to check and holds. Example: rate 19, taxable
            // 100.00, a line of S at 19 for 80.00 and a charge of S at 19 for 20.00: 80.00 + 20.00
            // - 0 holds.
            for (xmlNodePtr rate : m_x.nodes(breakdown, "ram:RateApplicablePercent")) {
                const auto value = CiiXml::parseDecimal(CiiXml::text(rate));
                if (value && !(basis && *basis == expected(value)))
                    return false;
            }
            return true;
        case Basis::WithinOne:
            // Strict bounds: a taxable 100.00 against an expected 100.99 holds, against 101.00
            // breaks, as 101.00 > 101.00 is false.
            return basis && *basis - 1 < expected({}) && *basis + 1 > expected({});
        case Basis::Equal:
            return basis && *basis == expected({});
        case Basis::Unchecked:
            break;
        }
        return true;
    }

    void checkTaxableAmountsOf(const VatCategory &c, const KnownRule &rule)
    {
        // The breakdowns of the category, VAT-typed ones only where typed is set.
        for (xmlNodePtr breakdown : breakdownsOf(c)) {
            if (!basisHolds(c, breakdown))
                add(rule, breakdown, "ram:BasisAmount",
                    QStringLiteral("The VAT category taxable amount (BT-116) in a VAT breakdown "
                                   "(BG-23) where the VAT category code (BT-118) is %1 shall "
                                   "equal the sum of Invoice line net amounts (BT-131) minus the "
                                   "sum of Document level allowance amounts (BT-92) plus the sum "
                                   "of Document level charge amounts (BT-99) where the VAT "
                                   "category codes (BT-151, BT-95, BT-102) are %1%2.")
                        .arg(quoted(c), c.basis == Basis::PerRate
                                            ? QStringLiteral(" and the VAT rates (BT-152, BT-96, "
                                                             "BT-103) equal the VAT category rate "
                                                             "(BT-119)")
                                            : QString()));
        }
    }

    bool taxHolds(const VatCategory &c, xmlNodePtr breakdown) const
    {
        // Read first, as both tested cases need it.
        const std::optional<Decimal> tax = m_x.number(breakdown, "ram:CalculatedAmount");
        switch (c.tax) {
        case Tax::FromRate: {
            const auto basis = m_x.number(breakdown, "ram:BasisAmount");
            const auto rate = m_x.number(breakdown, "ram:RateApplicablePercent");
            // Any of the three missing or no decimal breaks the rule; only the first rate is read.
            if (!tax || !basis || !rate)
                return false;
            // Rounds taxable times rate to a whole number, then divides by 100, which rounds the
            // VAT to cents: 33.33 × 19 = 633.27, rounded 633, giving 6.33.
            const Decimal expected(xpathRound(abs(*basis) * *rate) / 100);
            // Strict on both sides: for 6.33 a VAT amount above 5.33 and below 7.33 holds.
            return abs(*tax) - 1 < expected && abs(*tax) + 1 > expected;
        }
        case Tax::Zero:
            return tax && *tax == 0;
        case Tax::Unchecked:
            break;
        }
        return true;
    }

    void checkTaxAmountsOf(const VatCategory &c, const KnownRule &rule)
    {
        for (xmlNodePtr breakdown : breakdownsOf(c)) {
            if (!taxHolds(c, breakdown))
                add(rule, breakdown, "ram:CalculatedAmount",
                    c.tax == Tax::FromRate
                        ? QStringLiteral("The VAT category tax amount (BT-117) in a VAT breakdown "
                                         "(BG-23) where VAT category code (BT-118) is %1 shall "
                                         "equal the VAT category taxable amount (BT-116) "
                                         "multiplied by the VAT category rate (BT-119).")
                              .arg(quoted(c))
                        : QStringLiteral("The VAT category tax amount (BT-117) in a VAT breakdown "
                                         "(BG-23) where the VAT category code (BT-118) is %1 "
                                         "shall be 0 (zero).")
                              .arg(quoted(c)));
        }
    }

    void checkExemptionsOf(const VatCategory &c, const KnownRule &rule)
    {
        for (xmlNodePtr breakdown : breakdownsOf(c)) {
            // Either element present counts, empty or not.
            const bool exempted = m_x.exists(breakdown, "ram:ExemptionReason") ||
                                  m_x.exists(breakdown, "ram:ExemptionReasonCode");
            // A mismatch either way breaks rule 10: a breakdown of E without a reason, or one of S
            // with an ExemptionReasonCode.
            if (exempted != (c.exemption == Exemption::Required))
                add(rule, breakdown, "ram:ExemptionReason",
                    c.exemption == Exemption::Required
                        ? QStringLiteral("A VAT breakdown (BG-23) with VAT Category code (BT-118) "
                                         "%1 shall have a VAT exemption reason code (BT-121) or "
                                         "a VAT exemption reason text (BT-120).")
                              .arg(quoted(c))
                        : QStringLiteral("A VAT breakdown (BG-23) with VAT Category code (BT-118) "
                                         "%1 shall not have a VAT exemption reason code (BT-121) "
                                         "or VAT exemption reason text (BT-120).")
                              .arg(quoted(c)));
        }
    }

    // One finding per VAT breakdown "Not subject to VAT" when a tax of the
    // name anywhere has a category code other than "O".
    void checkNotSubjectOnly(const char *taxes, const KnownRule &rule, const QString &message)
    {
        // The O breakdowns of the type VAT, as O is typed; without one the rule holds.
        const QList<xmlNodePtr> breakdowns = breakdownsOf(NotSubject);
        if (breakdowns.isEmpty())
            return;
        bool others = false;
        // Every tax element of the name anywhere, the O breakdowns themselves included, whose O
        // codes change nothing.
        for (xmlNodePtr tax : m_x.elements(taxes)) {
            const QStringList &categories = taxOf(tax).categories;
            // A tax without any category code does not count as another.
            others = others || std::any_of(categories.begin(), categories.end(),
                                           [](const QString &code) { return code != NotSubject; });
        }
        // The findings sit on each O breakdown, none on the taxes of other categories.
        if (others) {
            for (xmlNodePtr breakdown : breakdowns)
                add(rule, breakdown, nullptr, message);
        }
    }

    // Whether the raw text of an element of the name satisfies the test.
    template <typename Test> bool anyText(const char *name, Test test)
    {
        // The elements CiiXml found for that qualified name; their raw text, blanks kept, is
        // tested.
        const std::vector<xmlNodePtr> &found = m_x.elements(name);
        return std::any_of(found.begin(), found.end(),
                           [&](xmlNodePtr element) { return test(rawText(element)); });
    }

    // The VAT breakdowns of the category the rules 08 to 10 ask.
    QList<xmlNodePtr> breakdownsOf(const VatCategory &c) const
    {
        QList<xmlNodePtr> result;
        for (const TaxNode &breakdown : m_breakdowns) {
            // The code must be among the breakdown's category codes as written; typed adds the VAT
            // type test.
            if (breakdown.categories.contains(QLatin1String(c.code)) && (!c.typed || breakdown.vat))
                result.append(breakdown.node);
        }
        return result;
    }

    QList<xmlNodePtr> breakdownsOf(const QString &code) const
    {
        // A code without a row gives no breakdowns, so no findings.
        for (const VatCategory &c : VatCategories) {
            if (code == QLatin1String(c.code))
                return breakdownsOf(c);
        }
        return {};
    }

    // The VAT taxes of the category on lines (0), allowances (1) or charges
    // (2).
    QList<xmlNodePtr> taxesOf(int kind, const VatCategory &c) const
    {
        QList<xmlNodePtr> result;
        for (const TaxNode &tax : m_taxes[kind]) {
            // Unlike breakdownsOf, always VAT-typed only.
            if (tax.categories.contains(QLatin1String(c.code)) && tax.vat)
                result.append(tax.node);
        }
        return result;
    }

    QList<TaxNode> taxNodes(const char *context)
    {
        QList<TaxNode> result;
        // Through contextNodes, so anchored contexts reuse CiiXml's element lists, and through
        // taxOf, so each tax is read once.
        for (xmlNodePtr tax : contextNodes(context))
            result.append(taxOf(tax));
        return result;
    }

    // The tax read once, for the lists above ask most taxes more than once.
    const TaxNode &taxOf(xmlNodePtr tax)
    {
        // Keyed by node address and valid for this checker's document only; unordered_map keeps
        // its entries' addresses, so the returned reference survives later inserts.
        auto found = m_taxNodes.find(tax);
        if (found == m_taxNodes.end())
            found = m_taxNodes.emplace(tax, taxNode(tax)).first;
        return found->second;
    }

    bool rateHolds(Rate rule, xmlNodePtr tax) const
    {
        const QList<xmlNodePtr> rates = m_x.nodes(tax, "ram:RateApplicablePercent");
        // None holds only without any rate element, whatever its content.
        if (rule == Rate::None)
            return rates.isEmpty();
        // Any one parsing rate of the right kind suffices: S with rate 0 breaks, Z with 0.00
        // holds; no rate, or none that parses, breaks.
        for (xmlNodePtr node : rates) {
            const auto rate = CiiXml::parseDecimal(CiiXml::text(node));
            if (rate && (rule == Rate::Positive ? *rate > 0
                         : rule == Rate::Zero   ? *rate == 0
                                                : *rate >= 0))
                return true;
        }
        return false;
    }

    static QString rateText(Rate rule)
    {
        switch (rule) {
        case Rate::Positive:
            return QStringLiteral("shall be greater than zero");
        case Rate::Zero:
            return QStringLiteral("shall be 0 (zero)");
        case Rate::ZeroOrPositive:
            return QStringLiteral("shall be 0 (zero) or greater than zero");
        case Rate::None:
            return QStringLiteral("shall not be present");
        }
        return QString();
    }

    void add(const KnownRule &rule, xmlNodePtr node, const char *subject, const QString &message)
    {
        // A null node gives an empty path, and the subject alone stands.
        QString path = node ? m_x.path(node) : QString();
        // A subject from the node gets a '/' in front; one written from the root starts with '/'
        // already.
        if (subject)
            path += (subject[0] == '/' ? QString() : QStringLiteral("/")) + QLatin1String(subject);
        // The last two fields of the finding are left empty here.
        m_findings.append({rule.id, rule.severity, path, message, {}, {}});
    }

    const CiiXml &m_x;
    QList<Finding> &m_findings;
    // The cache behind taxOf.
    std::unordered_map<xmlNodePtr, TaxNode> m_taxNodes;
    // Indexed by kind, as Kinds orders them; filled by the constructor.
    QList<TaxNode> m_taxes[3];
    QList<SummedItem> m_items[3];
    // Every breakdown, line tax and allowance or charge tax, as rule 01
    // counts them.
    QList<TaxNode> m_breakdowns;
    QList<TaxNode> m_lineTaxes;
    QList<TaxNode> m_categoryTaxes;
    // Built by applySyntax on first use.
    std::optional<SyntaxCheck> m_syntax;
};

// BR-DE-19, BR-DE-20: the account identifier, without its blanks, is an
// IBAN by its form and its check digits, each letter counted as its code
// point less 55 (so a lower-case letter counts as no upper-case one does).
bool isIban(const QString &written)
{
    // Only space, line feed, carriage return and tab are removed, anywhere in the text.
    static const QRegularExpression blanks(QStringLiteral("[ \\n\\r\\t]"));
    // Two upper-case letters, two digits, then up to 30 letters of either case or digits, nothing
    // else.
    static const QRegularExpression form(QStringLiteral("^[A-Z]{2}[0-9]{2}[a-zA-Z0-9]{0,30}$"));
    const QString text = QString(written).remove(blanks);
    if (!form.match(text).hasMatch())
        return false;
    int remainder = 0;
    // The first four characters move to the end before the check: for "AB12..." the rest is read
    // first, then A as 10, B as 11, then 1 and 2.
    for (const QChar c : text.mid(4) + text.left(4)) {
        const int value = c.isDigit() ? c.digitValue() : c.unicode() - 55;
        // A digit shifts the remainder by one decimal place, a two-digit letter value by two, and
        // each step reduces mod 97, so the remainder stays below 97 and the product fits an int.
        remainder = (remainder * (value >= 10 ? 100 : 10) + value) % 97;
    }
    // Valid check digits leave 1.
    return remainder == 1;
}

// Debited picks the payer's debtor account (BR-DE-20), otherwise the payee's creditor account
// (BR-DE-19); only the first IBANID is read, and without one the form test fails.
template <bool Debited> bool ibanGiven(const CiiXml &x, xmlNodePtr n)
{
    return isIban(rawTexts(x, n,
                           Debited ? "ram:PayerPartyDebtorFinancialAccount/ram:IBANID"
                                   : "ram:PayeePartyCreditorFinancialAccount/ram:IBANID")
                      .value(0));
}

// BR-DE-18: every line of the first description of payment terms that
// starts with "#" is a Skonto line, and such a description ends the last of
// its "#...#" runs with a line break.
bool paymentTermsStructured(const CiiXml &x, xmlNodePtr n)
{
    // Anchored on the whole line after simplified(): days a number, percent with exactly two
    // decimals, an optional base amount with two decimals and an optional minus, each field closed
    // by '#'.
    static const QRegularExpression skonto(QStringLiteral(
        "^#SKONTO#TAGE=[0-9]+#PROZENT=[0-9]+\\.[0-9]{2}(#BASISBETRAG=-?[0-9]+\\.[0-9]"
        "{2})?#$"));
    static const QRegularExpression lineBreak(QStringLiteral("\\r?\\n"));
    static const QRegularExpression run(QStringLiteral("#[^\\n\\r]+#"));
    // Matches when the text after the last run begins with blanks that include a line feed.
    static const QRegularExpression brokenAfter(QStringLiteral("^[ \\t\\n\\r]*\\n"));
    // The first description of each payment terms element; an empty list when there is none.
    const QStringList descriptions =
        rawTexts(x, n, R_SETTLEMENT "/ram:SpecifiedTradePaymentTerms/ram:Description[1]");
    QString afterLastRun;
    if (!descriptions.isEmpty()) {
        // end becomes the end of the last '#...#' run of the first description.
        qsizetype end = 0;
        for (const QRegularExpressionMatch &match : run.globalMatch(descriptions.first()))
            end = match.capturedEnd();
        afterLastRun = descriptions.first().mid(end);
    }
    for (const QString &description : descriptions) {
        // Lines are split at LF or CRLF; a line not starting with '#' after simplification is free
        // text and always passes.
        for (const QString &line : description.split(lineBreak)) {
            const QString normalised = line.simplified();
            // A '#' line must have the Skonto form, and the first description's last run must be
            // followed by a line break: "#SKONTO#TAGE=14#PROZENT=2.00#" and a line feed hold, the
            // same without the line feed breaks.
            if (normalised.startsWith(u'#') && (!skonto.match(normalised).hasMatch() ||
                                                !brokenAfter.match(afterLastRun).hasMatch()))
                return false;
        }
    }
    // No description, or none with a '#' line, holds.
    return true;
}

// BR-DE-22: no AdditionalReferencedDocument has an attachment's file name
// that one of its preceding siblings of that name has (raw values compared,
// as the rule set's "=" compares nodes).
bool filenamesUnique(const CiiXml &x, xmlNodePtr)
{
    // The file names of the documents met so far, by their parent.
    std::unordered_map<xmlNodePtr, QStringList> seen;
    for (xmlNodePtr document : x.nodes(nullptr, "//ram:AdditionalReferencedDocument")) {
        // Names are compared among siblings only: two documents under different parents may share
        // a file name.
        QStringList &before = seen[document->parent];
        const QStringList names = rawTexts(x, document, "ram:AttachmentBinaryObject/@filename");
        // Raw values, exact: a second sibling named "a.pdf" breaks the rule, one named "A.pdf"
        // does not.
        if (std::any_of(names.begin(), names.end(),
                        [&](const QString &name) { return before.contains(name); }))
            return false;
        // This document's names join its siblings' after it has been checked.
        before += names;
    }
    return true;
}

// BR-DE-16: the invoice uses a taxed category on its lines, or on its
// document level allowances and charges where their tax holds the text VAT
// alone.
bool usesTaxedCategory(const CiiXml &x)
{
    static const QStringList taxed = {
        QStringLiteral("S"), QStringLiteral("Z"), QStringLiteral("E"), QStringLiteral("AE"),
        QStringLiteral("K"), QStringLiteral("G"), QStringLiteral("L"), QStringLiteral("M")};
    // Whether any code node of the path holds, as written, one of the taxed codes; O and B are not
    // among them.
    const auto anyTaxed = [&](const char *codes) {
        const QList<xmlNodePtr> found = x.nodes(nullptr, codes);
        return std::any_of(found.begin(), found.end(),
                           [](xmlNodePtr code) { return taxed.contains(rawText(code)); });
    };
    // For the lines, a VAT type code on some line tax and a taxed category on some line tax
    // suffice, not necessarily on the same tax; allowances and charges likewise, at document
    // level.
    return (x.exists(nullptr, LINE_SETTLEMENT "/ram:ApplicableTradeTax/ram:TypeCode[.='VAT']") &&
            anyTaxed(LINE_SETTLEMENT "/ram:ApplicableTradeTax/ram:CategoryCode")) ||
           (x.exists(nullptr, SETTLEMENT "/" ALLOWANCE_CHARGE "/ram:CategoryTradeTax[.='VAT']") &&
            anyTaxed(SETTLEMENT "/" ALLOWANCE_CHARGE "/ram:CategoryTradeTax/ram:CategoryCode"));
}

// BR-DE-30, BR-DE-31: direct debit is given in full or not at all, as far as
// its mandate (BT-89), creditor (BT-90) and debited account (BT-91) go.
#define MANDATE R_SETTLEMENT "/ram:SpecifiedTradePaymentTerms/ram:DirectDebitMandateID"
// Like MANDATE, from the root; debitGiven puts DOC in front to search from the document.
#define CREDITOR R_SETTLEMENT "/ram:CreditorReferenceID"
#define DEBITED                                                                                    \
    R_SETTLEMENT "/ram:SpecifiedTradeSettlementPaymentMeans/ram:PayerPartyDebtorFinancialAccount/" \
                 "ram:IBANID"
// Required: 1 for the creditor, 2 for the debited account.
template <int Required> bool directDebitComplete(const CiiXml &x, xmlNodePtr n)
{
    // given[0] is the mandate, given[1] the creditor, given[2] the debited account, each asked
    // from the root n.
    const bool given[] = {x.exists(n, MANDATE), x.exists(n, CREDITOR), x.exists(n, DEBITED)};
    // 3 - Required is the index of the third element: the debited account for BR-DE-30, the
    // creditor for BR-DE-31.
    const bool another = given[0] || given[3 - Required];
    // Holds when none of the three is given, or when the required one is given with the mandate or
    // the remaining one. For BR-DE-30 a creditor alone breaks, a creditor with a debited account
    // holds, and a mandate alone breaks.
    return !(given[0] || given[1] || given[2]) || (given[Required] && another);
}

// Whether the payment means selects direct debit as BR-DE-23-b and 24-b
// forbid it: a mandate, a creditor or a debited IBAN anywhere.
bool debitGiven(const CiiXml &x, xmlNodePtr n)
{
    // Mandate and creditor are searched in the whole document; the debited IBAN only below this
    // payment means.
    return x.exists(nullptr, DOC "/" MANDATE) || x.exists(nullptr, DOC "/" CREDITOR) ||
           x.exists(n, "ram:PayerPartyDebtorFinancialAccount/ram:IBANID");
}

// The payment means elements whose condition holds, from the document.
#define MEANS_OF(condition) PAYMENT_MEANS "[" condition "]"
// The type code compared after trimming blanks, so " 58 " counts as 58.
#define TYPED(code) "normalize-space(ram:TypeCode)='" code "'"

// Applied only when XRechnung is asked for; the messages stay in the rule set's German.
const Rule XRechnungRules[] = {
    {"BR-DE-1", Fatal, XRechnung, DOC, R_SETTLEMENT "/ram:SpecifiedTradeSettlementPaymentMeans",
     [](const CiiXml &x, xmlNodePtr n) {
         return x.exists(n, R_SETTLEMENT "/ram:SpecifiedTradeSettlementPaymentMeans");
     },
     "Eine Rechnung (INVOICE) muss Angaben zu \"PAYMENT INSTRUCTIONS\" (BG-16) enthalten."},
    {"BR-DE-2", Fatal, XRechnung, SELLER, "ram:DefinedTradeContact",
     [](const CiiXml &x, xmlNodePtr n) { return x.exists(n, "ram:DefinedTradeContact"); },
     "Die Gruppe \"SELLER CONTACT\" (BG-6) muss übermittelt werden."},
    {"BR-DE-3", Fatal, XRechnung, SELLER "/ram:PostalTradeAddress", "ram:CityName",
     [](const CiiXml &x, xmlNodePtr n) { return filledAt(x, n, "ram:CityName"); },
     "Das Element \"Seller city\" (BT-37) muss übermittelt werden."},
    {"BR-DE-4", Fatal, XRechnung, SELLER "/ram:PostalTradeAddress", "ram:PostcodeCode",
     [](const CiiXml &x, xmlNodePtr n) { return filledAt(x, n, "ram:PostcodeCode"); },
     "Das Element \"Seller post code\" (BT-38) muss übermittelt werden."},
    {"BR-DE-5", Fatal, XRechnung, SELLER "/ram:DefinedTradeContact", "ram:PersonName",
     [](const CiiXml &x, xmlNodePtr n) {
         // A filled person name or a filled department name satisfies the rule.
         return filledAt(x, n, "ram:PersonName") || filledAt(x, n, "ram:DepartmentName");
     },
     "Das Element \"Seller contact point\" (BT-41) muss übermittelt werden."},
    {"BR-DE-6", Fatal, XRechnung, SELLER "/ram:DefinedTradeContact",
     "ram:TelephoneUniversalCommunication/ram:CompleteNumber",
     [](const CiiXml &x, xmlNodePtr n) {
         return filledAt(x, n, "ram:TelephoneUniversalCommunication/ram:CompleteNumber");
     },
     "Das Element \"Seller contact telephone number\" (BT-42) muss übermittelt werden."},
    {"BR-DE-7", Fatal, XRechnung, SELLER "/ram:DefinedTradeContact",
     "ram:EmailURIUniversalCommunication/ram:URIID",
     [](const CiiXml &x, xmlNodePtr n) {
         return filledAt(x, n, "ram:EmailURIUniversalCommunication/ram:URIID");
     },
     "Das Element \"Seller contact email address\" (BT-43) muss übermittelt werden."},
    {"BR-DE-8", Fatal, XRechnung, BUYER "/ram:PostalTradeAddress", "ram:CityName",
     [](const CiiXml &x, xmlNodePtr n) { return filledAt(x, n, "ram:CityName"); },
     "Das Element \"Buyer city\" (BT-52) muss übermittelt werden."},
    {"BR-DE-9", Fatal, XRechnung, BUYER "/ram:PostalTradeAddress", "ram:PostcodeCode",
     [](const CiiXml &x, xmlNodePtr n) { return filledAt(x, n, "ram:PostcodeCode"); },
     "Das Element \"Buyer post code\" (BT-53) muss übermittelt werden."},
    {"BR-DE-10", Fatal, XRechnung, DELIVERY "/ram:ShipToTradeParty/ram:PostalTradeAddress",
     "ram:CityName", [](const CiiXml &x, xmlNodePtr n) { return filledAt(x, n, "ram:CityName"); },
     "Das Element \"Deliver to city\" (BT-77) muss übermittelt werden, wenn die Gruppe \"DELIVER "
     "TO ADDRESS\" (BG-15) übermittelt wird."},
    {"BR-DE-11", Fatal, XRechnung, DELIVERY "/ram:ShipToTradeParty/ram:PostalTradeAddress",
     "ram:PostcodeCode",
     [](const CiiXml &x, xmlNodePtr n) { return filledAt(x, n, "ram:PostcodeCode"); },
     "Das Element \"Deliver to post code\" (BT-78) muss übermittelt werden, wenn die Gruppe "
     "\"DELIVER TO ADDRESS\" (BG-15) übermittelt wird."},
    {"BR-DE-14", Fatal, XRechnung, BREAKDOWN, "ram:RateApplicablePercent",
     [](const CiiXml &x, xmlNodePtr n) { return filledAt(x, n, "ram:RateApplicablePercent"); },
     "Das Element \"VAT category rate\" (BT-119) muss übermittelt werden."},
    {"BR-DE-15", Fatal, XRechnung, DOC, R_AGREEMENT "/ram:BuyerReference",
     [](const CiiXml &x, xmlNodePtr n) {
         return filledAt(x, n, R_AGREEMENT "/ram:BuyerReference");
     },
     "Das Element \"Buyer reference\" (BT-10) muss übermittelt werden."},
    {"BR-DE-16", Fatal, XRechnung, DOC, R_SELLER "/ram:SpecifiedTaxRegistration/ram:ID",
     [](const CiiXml &x, xmlNodePtr n) {
         // Holds without a taxed category; otherwise a seller registration schemed VA or FC with
         // non-blank text is needed, or a tax representative party merely present, its contents
         // unasked.
         return !usesTaxedCategory(x) ||
                x.exists(n,
                         R_SELLER "/ram:SpecifiedTaxRegistration/ram:ID[normalize-space(@schemeID)"
                                  "='VA' or normalize-space(@schemeID)='FC'][normalize-space()]") ||
                x.exists(n, R_TAX_REPRESENTATIVE);
     },
     "Wenn in einer Rechnung die Steuercodes S, Z, E, AE, K, G, L oder M verwendet werden, muss "
     "mindestens eines der Elemente \"Seller VAT identifier\" (BT-31), \"Seller tax registration "
     "identifier\" (BT-32) oder \"SELLER TAX REPRESENTATIVE PARTY\" (BG-11) übermittelt werden."},
    {"BR-DE-17", Warning, XRechnung, DOC, "rsm:ExchangedDocument/ram:TypeCode",
     [](const CiiXml &x, xmlNodePtr n) {
         // The normalised type code must be one of the listed codes exactly.
         return QStringList({QStringLiteral("326"), QStringLiteral("380"), QStringLiteral("384"),
                             QStringLiteral("389"), QStringLiteral("381"), QStringLiteral("875"),
                             QStringLiteral("876"), QStringLiteral("877")})
             .contains(x.value(n, "rsm:ExchangedDocument/ram:TypeCode"));
     },
     "Mit dem Element \"Invoice type code\" (BT-3) sollen ausschließlich folgende Codes aus der "
     "Codeliste UNTDID 1001 übermittelt werden: 326 (Partial invoice), 380 (Commercial invoice), "
     "384 (Corrected invoice), 389 (Self-billed invoice) und 381 (Credit note), 875 (Partial "
     "construction invoice), 876 (Partial final construction invoice), 877 (Final construction "
     "invoice)."},
    {"BR-DE-18", Fatal, XRechnung, DOC,
     R_SETTLEMENT "/ram:SpecifiedTradePaymentTerms/ram:Description", paymentTermsStructured,
     "Die Informationen zur Gewährung von Skonto müssen wie folgt im Element \"Payment terms\" "
     "(BT-20) übermittelt werden: #SKONTO#, dann TAGE=n#, dann PROZENT=n.nn#, optional "
     "BASISBETRAG=n.nn#, jede Angabe in einer eigenen Zeile, die letzte mit einem Zeilenumbruch "
     "abgeschlossen."},
    {"BR-DE-19", Warning, XRechnung, MEANS_OF(TYPED("30") " or " TYPED("58")),
     "ram:PayeePartyCreditorFinancialAccount/ram:IBANID",
     [](const CiiXml &x, xmlNodePtr n) {
         // The context takes 30 and 58, but only 58 asks for an IBAN; 30 holds.
         return x.value(n, "ram:TypeCode") != u"58" || ibanGiven<false>(x, n);
     },
     "\"Payment account identifier\" (BT-84) soll eine korrekte IBAN enthalten, wenn in \"Payment "
     "means type code\" (BT-81) mit dem Code 58 SEPA als Zahlungsmittel gefordert wird."},
    {"BR-DE-20", Warning, XRechnung, MEANS_OF(TYPED("59")),
     "ram:PayerPartyDebtorFinancialAccount/ram:IBANID", ibanGiven<true>,
     "\"Debited account identifier\" (BT-91) soll eine korrekte IBAN enthalten, wenn in \"Payment "
     "means type code\" (BT-81) mit dem Code 59 SEPA als Zahlungsmittel gefordert wird."},
    {"BR-DE-21", Warning, XRechnung, DOC "/rsm:ExchangedDocumentContext",
     "ram:GuidelineSpecifiedDocumentContextParameter/ram:ID",
     [](const CiiXml &x, xmlNodePtr n) {
         const QStringList ids =
             rawTexts(x, n, "ram:GuidelineSpecifiedDocumentContextParameter/ram:ID");
         // Raw and exact: an identifier with a blank around it breaks the rule.
         return ids.contains(QStringLiteral(XRECHNUNG_ID)) ||
                ids.contains(QStringLiteral(EXTENSION_ID)) || ids.contains(QStringLiteral(CVD_ID));
     },
     "Das Element \"Specification identifier\" (BT-24) soll syntaktisch der Kennung des Standards "
     "XRechnung entsprechen."},
    {"BR-DE-22", Fatal, XRechnung, DOC, nullptr, filenamesUnique,
     "Not all filename attributes of the embeddedDocumentBinaryObject elements are unique"},
    {"BR-DE-23-a", Fatal, XRechnung, MEANS_OF(TYPED("30") " or " TYPED("58")),
     "ram:PayeePartyCreditorFinancialAccount",
     [](const CiiXml &x, xmlNodePtr n) {
         return x.exists(n, "ram:PayeePartyCreditorFinancialAccount");
     },
     "Wenn BT-81 \"Payment means type code\" einen Schlüssel für Überweisungen enthält (30, 58), "
     "muss BG-17 \"CREDIT TRANSFER\" übermittelt werden."},
    {"BR-DE-23-b", Fatal, XRechnung, MEANS_OF(TYPED("30") " or " TYPED("58")), nullptr,
     [](const CiiXml &x, xmlNodePtr n) {
         // A card on this payment means, or any mandate, creditor or debited IBAN, breaks the
         // rule.
         return !x.exists(n, "ram:ApplicableTradeSettlementFinancialCard") && !debitGiven(x, n);
     },
     "Wenn BT-81 \"Payment means type code\" einen Schlüssel für Überweisungen enthält (30, 58), "
     "dürfen BG-18 und BG-19 nicht übermittelt werden."},
    {"BR-DE-24-a", Fatal, XRechnung, MEANS_OF(TYPED("48") " or " TYPED("54") " or " TYPED("55")),
     "ram:ApplicableTradeSettlementFinancialCard",
     [](const CiiXml &x, xmlNodePtr n) {
         return x.exists(n, "ram:ApplicableTradeSettlementFinancialCard");
     },
     "Wenn BT-81 \"Payment means type code\" einen Schlüssel für Kartenzahlungen enthält (48, 54, "
     "55), muss genau BG-18 \"PAYMENT CARD INFORMATION\" übermittelt werden."},
    {"BR-DE-24-b", Fatal, XRechnung, MEANS_OF(TYPED("48") " or " TYPED("54") " or " TYPED("55")),
     nullptr,
     [](const CiiXml &x, xmlNodePtr n) {
         // A creditor account on this payment means, or any direct debit data, breaks the rule.
         return !x.exists(n, "ram:PayeePartyCreditorFinancialAccount") && !debitGiven(x, n);
     },
     "Wenn BT-81 \"Payment means type code\" einen Schlüssel für Kartenzahlungen enthält (48, 54, "
     "55), dürfen BG-17 und BG-19 nicht übermittelt werden."},
    {"BR-DE-25-a", Fatal, XRechnung, MEANS_OF(TYPED("59")), "ram:PayerPartyDebtorFinancialAccount",
     debitGiven,
     "Wenn BT-81 \"Payment means type code\" einen Schlüssel für Lastschriften enthält (59), muss "
     "genau BG-19 \"DIRECT DEBIT\" übermittelt werden."},
    {"BR-DE-25-b", Fatal, XRechnung, MEANS_OF(TYPED("59")), nullptr,
     [](const CiiXml &x, xmlNodePtr n) {
         // Only this payment means' own children are asked.
         return !x.exists(n, "ram:PayeePartyCreditorFinancialAccount") &&
                !x.exists(n, "ram:PayeeSpecifiedCreditorFinancialInstitution") &&
                !x.exists(n, "ram:PayerSpecifiedDebtorFinancialInstitution") &&
                !x.exists(n, "ram:ApplicableTradeSettlementFinancialCard");
     },
     "Wenn BT-81 \"Payment means type code\" einen Schlüssel für Lastschriften enthält (59), "
     "dürfen BG-17 und BG-18 nicht übermittelt werden."},
    {"BR-DE-26", Warning, XRechnung, DOC, R_SETTLEMENT "/ram:InvoiceReferencedDocument",
     [](const CiiXml &x, xmlNodePtr n) {
         // Only type 384 needs a preceding invoice reference; any other type holds.
         return x.value(n, "rsm:ExchangedDocument/ram:TypeCode") != u"384" ||
                x.exists(n, R_SETTLEMENT "/ram:InvoiceReferencedDocument");
     },
     "Wenn im Element Invoice type code (BT-3) der Code 384 (Corrected invoice) übergeben wird, "
     "soll PRECEDING INVOICE REFERENCE BG-3 mind. einmal vorhanden sein."},
    {"BR-DE-27", Warning, XRechnung, SELLER "/ram:DefinedTradeContact",
     "ram:TelephoneUniversalCommunication/ram:CompleteNumber",
     [](const CiiXml &x, xmlNodePtr n) {
         // Unanchored: any three digits anywhere in the text suffice, blanks and signs between
         // them allowed.
         static const QRegularExpression digits(QStringLiteral("([0-9].*){3,}"));
         return matchesNormalised(x, n, "ram:TelephoneUniversalCommunication/ram:CompleteNumber",
                                  digits);
     },
     "In BT-42 sollen mindestens drei Ziffern enthalten sein."},
    {"BR-DE-28", Warning, XRechnung, SELLER "/ram:DefinedTradeContact",
     "ram:EmailURIUniversalCommunication/ram:URIID",
     [](const CiiXml &x, xmlNodePtr n) {
         static const QRegularExpression address(
             QStringLiteral("^[^@ \\t\\n\\r]+@([^@. \\t\\n\\r]+\\.)+[^@. \\t\\n\\r]+$"));
         return matchesNormalised(x, n, "ram:EmailURIUniversalCommunication/ram:URIID", address);
     },
     "In BT-43 soll genau ein @-Zeichen enthalten sein, welches nicht von einem Leerzeichen, einem "
     "Punkt, aber mindestens zwei Zeichen auf beiden Seiten flankiert werden soll. Ein Punkt "
     "sollte nicht am Anfang oder am Ende stehen."},
    {"BR-DE-30", Fatal, XRechnung, DOC, CREDITOR, directDebitComplete<1>,
     "Wenn \"DIRECT DEBIT\" BG-19 vorhanden ist, dann muss \"Bank assigned creditor identifier\" "
     "BT-90 übermittelt werden."},
    {"BR-DE-31", Fatal, XRechnung, DOC, DEBITED, directDebitComplete<2>,
     "Wenn \"DIRECT DEBIT\" BG-19 vorhanden ist, dann muss \"Debited account identifier\" BT-91 "
     "übermittelt werden."},
    {"BR-DE-TMP-32", Information, XRechnung, TRANSACTION,
     "ram:ApplicableHeaderTradeDelivery/ram:ActualDeliverySupplyChainEvent",
     [](const CiiXml &x, xmlNodePtr n) {
         // Any one suffices: a delivery date, an invoicing period, or no line without its own
         // period.
         return x.exists(n, "ram:ApplicableHeaderTradeDelivery/ram:ActualDeliverySupplyChainEvent/"
                            "ram:OccurrenceDateTime") ||
                x.exists(n, "ram:ApplicableHeaderTradeSettlement/ram:BillingSpecifiedPeriod") ||
                !x.exists(n, "ram:IncludedSupplyChainTradeLineItem[not(ram:SpecifiedLineTrade"
                             "Settlement/ram:BillingSpecifiedPeriod)]");
     },
     "Eine Rechnung sollte zur Angabe des Liefer-/Leistungsdatums entweder BT-72 \"Actual delivery "
     "date\", BG-14 \"Invoicing period\" oder in jeder Rechnungsposition BG-26 \"Invoice line "
     "period\" enthalten."},
    {"BR-TMP-2", Warning, XRechnung,
     AGREEMENT "/ram:AdditionalReferencedDocument[ram:TypeCode='916']", "ram:URIID",
     [](const CiiXml &x, xmlNodePtr n) {
         // A scheme is a letter, at least one more letter, digit, '+', '.' or '-', then ':', so a
         // one-letter scheme fails; no URIID holds.
         static const QRegularExpression url(QStringLiteral("^[a-zA-Z][a-zA-Z0-9+.-]+:"));
         const QStringList uris = rawTexts(x, n, "ram:URIID");
         return uris.isEmpty() || url.match(uris.first()).hasMatch();
     },
     "BT-124 \"External document location\" muss eine absolute URL mit gültigem Schema "
     "enthalten."},
    {"BR-TMP-3", Fatal, XRechnung, LINE, "ram:SpecifiedLineTradeAgreement",
     [](const CiiXml &x, xmlNodePtr n) {
         const char *gross =
             "ram:SpecifiedLineTradeAgreement/ram:GrossPriceProductTradePrice/ram:BasisQuantity";
         const char *net =
             "ram:SpecifiedLineTradeAgreement/ram:NetPriceProductTradePrice/ram:BasisQuantity";
         // Only lines with both base quantities are asked.
         if (!x.exists(n, gross) || !x.exists(n, net))
             return true;
         // Base quantities are compared as raw text, so "1" and "1.0" differ.
         return anySame(x, n, gross, net) &&
                (!x.exists(n, "ram:SpecifiedLineTradeAgreement/ram:NetPriceProductTradePrice/"
                              "ram:BasisQuantity/@unitCode") ||
                 !x.exists(n, "ram:SpecifiedLineTradeAgreement/ram:GrossPriceProductTradePrice/"
                              "ram:BasisQuantity/@unitCode") ||
                 anySame(x, n,
                         "ram:SpecifiedLineTradeAgreement/ram:GrossPriceProductTradePrice/"
                         "ram:BasisQuantity/@unitCode",
                         "ram:SpecifiedLineTradeAgreement/ram:NetPriceProductTradePrice/"
                         "ram:BasisQuantity/@unitCode"));
     },
     "Wenn BT-149 (Item price base quantity) sowohl in GrossPriceProductTradePrice als auch in "
     "NetPriceProductTradePrice vorhanden ist, müssen die Werte identisch sein. Wenn BT-150 (unit "
     "of measure code) auf dem NetPrice-Pfad vorhanden ist, muss es auch auf dem GrossPrice-Pfad "
     "vorhanden und identisch sein."},
};

// PEPPOL-EN16931-R120: the line's net amount against its quantity times its
// net price per base quantity, plus its charges, less its allowances (each
// sum rounded to cents), within the slack.
bool lineAmountMatchesPrice(const CiiXml &x, xmlNodePtr line)
{
    // The first node's number (zero for no decimal), otherwise for none.
    const auto numberOr = [&](const char *xpath, const Decimal &otherwise) -> Decimal {
        // Only the first node is read.
        const xmlNodePtr node = x.first(line, xpath);
        return node ? CiiXml::numberOf(node).value_or(Decimal()) : otherwise;
    };
    Decimal base = numberOr(
        "ram:SpecifiedLineTradeAgreement/ram:NetPriceProductTradePrice/ram:BasisQuantity", {});
    // A zero or absent net base quantity falls back to the gross one, then to 1; a non-decimal one
    // reads as zero and falls back the same way.
    if (base == 0)
        base = numberOr(
            "ram:SpecifiedLineTradeAgreement/ram:GrossPriceProductTradePrice/ram:BasisQuantity",
            {});
    if (base == 0)
        base = 1;
    // Allowances (0) and charges (1), each summed where there is one.
    std::optional<Decimal> sums[2];
    for (xmlNodePtr item :
         x.nodes(line, "ram:SpecifiedLineTradeSettlement/ram:SpecifiedTradeAllowanceCharge")) {
        const QString indicator = x.value(item, "ram:ChargeIndicator/udt:Indicator");
        // The indicator's normalised value must be exactly true or false; items with any other
        // value count toward neither sum.
        if (indicator == u"true" || indicator == u"false") {
            std::optional<Decimal> &sum = sums[indicator == u"true" ? 1 : 0];
            // A sum becomes engaged with its first item, so cents is applied below only where one
            // exists.
            sum = sum.value_or(Decimal()) + x.sum(item, "ram:ActualAmount");
        }
    }
    // An absent quantity counts as 1, an absent net price as 0.
    Decimal expected = numberOr("ram:SpecifiedLineTradeDelivery/ram:BilledQuantity", 1);
    expected *= numberOr("ram:SpecifiedLineTradeAgreement/ram:NetPriceProductTradePrice/"
                         "ram:ChargeAmount",
                         {});
    // Divided by the base quantity only when it differs from 1.
    if (base != 1)
        expected /= base;
    if (sums[1])
        expected += cents(*sums[1]);
    if (sums[0])
        expected -= cents(*sums[0]);
    // Example: quantity 3, net price 10.00 and base 2 give 15.00; a charge of 1.005 rounds to 1.01
    // and an allowance of 0.50 stays, so 15.51 is expected and a net amount of 15.52 holds; an
    // absent net amount compares as 0.
    return withinSlack(x, numberOr(LINE_NET, {}), expected);
}

// PEPPOL-EN16931-R040: with a base amount and a percentage, the amount is
// the base times the percentage, within the slack.
bool allowanceMatchesPercentage(const CiiXml &x, xmlNodePtr n)
{
    const auto basis = x.number(n, "ram:BasisAmount");
    const auto percent = x.number(n, "ram:CalculationPercent");
    // Either element absent holds; both present must parse.
    if (!x.exists(n, "ram:BasisAmount") || !x.exists(n, "ram:CalculationPercent"))
        return true;
    // A missing actual amount compares as zero: a base of 200.00 and 2.5 percent expect 5.00, and
    // 5.01 holds.
    return basis && percent &&
           withinSlack(
               x, x.exists(n, "ram:ActualAmount") ? amount(x, n, "ram:ActualAmount") : Decimal(),
               *basis * *percent / 100);
}

bool indicatorIsWord(const CiiXml &x, xmlNodePtr n)
{
    const QString indicator = x.value(n, "ram:ChargeIndicator/udt:Indicator");
    // Compared after normalising blanks: " true " holds, 1 and TRUE break.
    return indicator == u"true" || indicator == u"false";
}

// PEPPOL-EN16931-R055: where the VAT total is given in both currencies, the
// two have the same sign.
bool taxTotalsAgreeInSign(const CiiXml &x, xmlNodePtr n)
{
    const auto totalsIn = [&](const char *currency) {
        QList<Decimal> totals;
        const QStringList codes = rawTexts(x, nullptr, currency);
        for (xmlNodePtr total :
             x.nodes(n, "ram:SpecifiedTradeSettlementHeaderMonetarySummation/ram:TaxTotalAmount")) {
            // Only a total's first currencyID is compared with the currency codes, and only totals
            // that parse are kept.
            const QStringList ids = rawTexts(x, total, "@currencyID");
            const auto value = CiiXml::parseDecimal(CiiXml::text(total));
            if (!ids.isEmpty() && codes.contains(ids.first()) && value)
                totals.append(*value);
        }
        return totals;
    };
    const QList<Decimal> invoice = totalsIn(SETTLEMENT "/ram:InvoiceCurrencyCode");
    const QList<Decimal> tax = totalsIn(SETTLEMENT "/ram:TaxCurrencyCode");
    // Zero counts as not negative.
    const auto any = [](const QList<Decimal> &values, bool negative) {
        return std::any_of(values.begin(), values.end(),
                           [negative](const Decimal &value) { return (value < 0) == negative; });
    };
    // Without a VAT accounting currency, or without a parsed VAT total in the invoice currency,
    // the rule holds.
    if (!x.exists(nullptr, SETTLEMENT "/ram:TaxCurrencyCode") || invoice.isEmpty())
        return true;
    // Both currencies need a total of the same sign: 19.00 and 21.50 hold, 19.00 and -21.50 break,
    // and no total in the accounting currency breaks.
    return (any(tax, true) && any(invoice, true)) || (any(tax, false) && any(invoice, false));
}

// The Peppol rules the XRechnung set merges in.
const Rule PeppolRules[] = {
    {"PEPPOL-EN16931-R001", Fatal, XRechnung, "//rsm:ExchangedDocumentContext",
     "ram:BusinessProcessSpecifiedDocumentContextParameter/ram:ID",
     [](const CiiXml &x, xmlNodePtr n) {
         return x.exists(n, "ram:BusinessProcessSpecifiedDocumentContextParameter/ram:ID");
     },
     "Business process MUST be provided."},
    {"PEPPOL-EN16931-R005", Fatal, XRechnung, "//ram:ApplicableHeaderTradeSettlement",
     "ram:TaxCurrencyCode",
     [](const CiiXml &x, xmlNodePtr n) {
         // Normalised codes are compared: equal codes break the rule, an absent accounting
         // currency holds.
         return !x.exists(n, "ram:TaxCurrencyCode") ||
                x.value(n, "ram:TaxCurrencyCode") != x.value(n, "ram:InvoiceCurrencyCode");
     },
     "VAT accounting currency code MUST be different from invoice currency code when provided."},
    {"PEPPOL-EN16931-R008", Fatal, XRechnung, EveryElement, nullptr, notEmpty,
     "Document MUST not contain empty elements."},
    {"PEPPOL-EN16931-R010", Fatal, XRechnung, "//ram:BuyerTradeParty",
     "ram:URIUniversalCommunication/ram:URIID",
     [](const CiiXml &x, xmlNodePtr n) {
         return x.exists(n, "ram:URIUniversalCommunication/ram:URIID");
     },
     "Buyer electronic address MUST be provided"},
    {"PEPPOL-EN16931-R020", Fatal, XRechnung, "//ram:SellerTradeParty",
     "ram:URIUniversalCommunication/ram:URIID",
     [](const CiiXml &x, xmlNodePtr n) {
         return x.exists(n, "ram:URIUniversalCommunication/ram:URIID");
     },
     "Seller electronic address MUST be provided"},
    {"PEPPOL-EN16931-R040", Fatal, XRechnung,
     "//" ALLOWANCE_CHARGE "[not(ram:CalculationPercent) = not(ram:BasisAmount)]",
     "ram:ActualAmount", allowanceMatchesPercentage,
     "Allowance/charge amount must equal base amount * percentage/100 if base amount and "
     "percentage exists"},
    {"PEPPOL-EN16931-R041", Fatal, XRechnung,
     "//" ALLOWANCE_CHARGE "[ram:CalculationPercent and not(ram:BasisAmount)]", "ram:BasisAmount",
     never,
     "Allowance/charge base amount MUST be provided when allowance/charge percentage is "
     "provided."},
    {"PEPPOL-EN16931-R042", Fatal, XRechnung,
     "//" ALLOWANCE_CHARGE "[not(ram:CalculationPercent) and ram:BasisAmount]",
     "ram:CalculationPercent", never,
     "Allowance/charge percentage MUST be provided when allowance/charge base amount is "
     "provided."},
    // R040 and R043-1 share their rule: an allowance or charge R041 or R042
    // takes is not asked.
    {"PEPPOL-EN16931-R043-1", Fatal, XRechnung,
     "//" ALLOWANCE_CHARGE "[not(ram:CalculationPercent) = not(ram:BasisAmount)]",
     "ram:ChargeIndicator/udt:Indicator", indicatorIsWord,
     "Allowance/charge ChargeIndicator value MUST equal 'true' or 'false'"},
    {"PEPPOL-EN16931-R043-2", Fatal, XRechnung, "//ram:AppliedTradeAllowanceCharge",
     "ram:ChargeIndicator/udt:Indicator", indicatorIsWord,
     "Allowance/charge ChargeIndicator value MUST equal 'true' or 'false'"},
    {"PEPPOL-EN16931-R044", Fatal, XRechnung,
     "//" R_TRANSACTION "/ram:IncludedSupplyChainTradeLineItem/ram:SpecifiedLineTradeAgreement/"
     "ram:GrossPriceProductTradePrice",
     "ram:AppliedTradeAllowanceCharge/ram:ChargeIndicator",
     [](const CiiXml &x, xmlNodePtr n) {
         // When an amount is given, any one price-level indicator reading false, raw, suffices;
         // without an amount the rule holds.
         return !x.exists(n, "ram:AppliedTradeAllowanceCharge/ram:ActualAmount") ||
                rawTexts(x, n, "ram:AppliedTradeAllowanceCharge/ram:ChargeIndicator/udt:Indicator")
                    .contains(QStringLiteral("false"));
     },
     "Charge on price level is NOT allowed. Only value 'false' allowed."},
    {"PEPPOL-EN16931-R046", Fatal, XRechnung,
     "//" R_TRANSACTION "/ram:IncludedSupplyChainTradeLineItem/ram:SpecifiedLineTradeAgreement/"
     "ram:GrossPriceProductTradePrice",
     "../ram:NetPriceProductTradePrice/ram:ChargeAmount",
     [](const CiiXml &x, xmlNodePtr n) {
         if (!x.exists(n, "ram:ChargeAmount"))
             return true;
         const auto net = x.number(n, "../ram:NetPriceProductTradePrice/ram:ChargeAmount");
         const auto gross = x.number(n, "ram:ChargeAmount");
         // Exact, the first allowance amount counting as zero when absent: gross 10.00, allowance
         // 1.50 and net 8.50 hold; a missing or unparsed net price breaks.
         return net && gross &&
                *net ==
                    *gross - amount(x, n, "ram:AppliedTradeAllowanceCharge/ram:ActualAmount[1]");
     },
     "Item net price MUST equal (Gross price - Allowance amount) when gross price is provided."},
    {"PEPPOL-EN16931-R053", Fatal, XRechnung, "//ram:ApplicableHeaderTradeSettlement",
     "ram:SpecifiedTradeSettlementHeaderMonetarySummation/ram:TaxTotalAmount",
     [](const CiiXml &x, xmlNodePtr n) {
         // At most one VAT total whose currencyID equals an invoice currency code.
         return x.nodes(n, "ram:SpecifiedTradeSettlementHeaderMonetarySummation/ram:TaxTotalAmount"
                           "[@currencyID=" SETTLEMENT "/ram:InvoiceCurrencyCode]")
                    .size() <= 1;
     },
     "No more than one tax total amount must be provided where currency id equals document "
     "currency code."},
    {"PEPPOL-EN16931-R054", Fatal, XRechnung, "//ram:ApplicableHeaderTradeSettlement",
     "ram:SpecifiedTradeSettlementHeaderMonetarySummation/ram:TaxTotalAmount",
     [](const CiiXml &x, xmlNodePtr n) {
         // != against the node set is true when the currencyID differs from some invoice currency
         // code; exactly one such total is needed with a tax currency code, none without.
         return x.nodes(n, "ram:SpecifiedTradeSettlementHeaderMonetarySummation/ram:TaxTotalAmount"
                           "[@currencyID!=" SETTLEMENT "/ram:InvoiceCurrencyCode]")
                    .size() == (x.exists(n, "ram:TaxCurrencyCode") ? 1 : 0);
     },
     "Only one tax total amount must be provided where currency id equals tax currency code, if "
     "tax currency code (BT-6) is provided."},
    {"PEPPOL-EN16931-R055", Fatal, XRechnung, "//ram:ApplicableHeaderTradeSettlement",
     "ram:SpecifiedTradeSettlementHeaderMonetarySummation/ram:TaxTotalAmount", taxTotalsAgreeInSign,
     "Invoice total VAT amount and Invoice total VAT amount in accounting currency MUST have the "
     "same operational sign"},
    {"PEPPOL-EN16931-R061", Fatal, XRechnung,
     "//ram:SpecifiedTradeSettlementPaymentMeans[" TYPED("49") " or " TYPED("59") "]",
     "../ram:SpecifiedTradePaymentTerms/ram:DirectDebitMandateID",
     [](const CiiXml &x, xmlNodePtr n) {
         // The payment terms are read from the payment means' parent, the settlement.
         return x.exists(n, "../ram:SpecifiedTradePaymentTerms/ram:DirectDebitMandateID");
     },
     "Mandate reference MUST be provided for direct debit."},
    {"PEPPOL-EN16931-R101", Fatal, XRechnung, "//ram:IncludedSupplyChainTradeLineItem",
     "ram:SpecifiedLineTradeSettlement/ram:AdditionalReferencedDocument",
     [](const CiiXml &x, xmlNodePtr n) {
         // Any one referenced document of type 130 on the line satisfies it, even beside others.
         return !x.exists(n, "ram:SpecifiedLineTradeSettlement/ram:AdditionalReferencedDocument") ||
                x.exists(n, "ram:SpecifiedLineTradeSettlement/ram:AdditionalReferencedDocument/"
                            "ram:TypeCode[.='130']");
     },
     "Element Additional referenced document can only be used for Invoice line object."},
    {"PEPPOL-EN16931-R110", Fatal, XRechnung,
     "//" R_TRANSACTION "[ram:ApplicableHeaderTradeSettlement/ram:BillingSpecifiedPeriod/"
     "ram:StartDateTime]/ram:IncludedSupplyChainTradeLineItem/ram:SpecifiedLineTradeSettlement/"
     "ram:BillingSpecifiedPeriod/ram:StartDateTime",
     nullptr,
     [](const CiiXml &x, xmlNodePtr n) {
         // Four levels up from the line's StartDateTime is the transaction: period, line
         // settlement, line item, transaction.
         const QStringList invoice = rawTexts(x, n,
                                              "../../../../ram:ApplicableHeaderTradeSettlement/"
                                              "ram:BillingSpecifiedPeriod/ram:StartDateTime/"
                                              "udt:DateTimeString");
         // Compared as strings, in any format: one line start not before one invoice start
         // suffices.
         for (const QString &start : rawTexts(x, n, "udt:DateTimeString")) {
             if (std::any_of(invoice.begin(), invoice.end(),
                             [&](const QString &other) { return start >= other; }))
                 return true;
         }
         return false;
     },
     "Start date of line period MUST be within invoice period."},
    {"PEPPOL-EN16931-R111", Fatal, XRechnung,
     "//" R_TRANSACTION "[ram:ApplicableHeaderTradeSettlement/ram:BillingSpecifiedPeriod/"
     "ram:EndDateTime]/ram:IncludedSupplyChainTradeLineItem/ram:SpecifiedLineTradeSettlement/"
     "ram:BillingSpecifiedPeriod/ram:EndDateTime",
     nullptr,
     [](const CiiXml &x, xmlNodePtr n) {
         const QStringList invoice = rawTexts(x, n,
                                              "../../../../ram:ApplicableHeaderTradeSettlement/"
                                              "ram:BillingSpecifiedPeriod/ram:EndDateTime/"
                                              "udt:DateTimeString");
         // The mirror of R110: one line end not after one invoice end suffices.
         for (const QString &end : rawTexts(x, n, "udt:DateTimeString")) {
             if (std::any_of(invoice.begin(), invoice.end(),
                             [&](const QString &other) { return end <= other; }))
                 return true;
         }
         return false;
     },
     "End date of line period MUST be within invoice period."},
    {"PEPPOL-EN16931-R120", Warning, XRechnung, "//ram:IncludedSupplyChainTradeLineItem", LINE_NET,
     lineAmountMatchesPrice,
     "Invoice line net amount MUST equal (Invoiced quantity * (Item net price/item price base "
     "quantity) + Sum of invoice line charge amount - sum of invoice line allowance amount"},
    {"PEPPOL-EN16931-R121", Fatal, XRechnung,
     "//ram:NetPriceProductTradePrice | //ram:GrossPriceProductTradePrice", "ram:BasisQuantity",
     [](const CiiXml &x, xmlNodePtr n) {
         const auto quantity = x.number(n, "ram:BasisQuantity");
         // A present quantity must parse and be above zero: 0 and -1 break, an absent one holds.
         return !x.exists(n, "ram:BasisQuantity") || (quantity && *quantity > 0);
     },
     "Base quantity MUST be a positive number above zero."},
    {"PEPPOL-EN16931-R130", Fatal, XRechnung,
     "//ram:NetPriceProductTradePrice/ram:BasisQuantity[@unitCode] | "
     "//ram:GrossPriceProductTradePrice/ram:BasisQuantity[@unitCode]",
     "@unitCode",
     [](const CiiXml &x, xmlNodePtr n) {
         // From the base quantity, three levels up reach the line item, whose billed quantity's
         // unit is compared as raw text.
         return anySame(x, n, "@unitCode",
                        "../../../ram:SpecifiedLineTradeDelivery/ram:BilledQuantity/@unitCode");
     },
     "Unit code of price base quantity MUST be same as invoiced quantity."},
};

// The rules of the XRechnung extension, asked only of a document that names
// it. A scheme identifier is looked up as the rule set does, in a list where
// the empty one is found.
#define EXTENSION_SCHEME(list)                                                                     \
    [](const CiiXml &x, xmlNodePtr n) { return inCodeList(list, x.value(n, "@schemeID")); }

// Every context starts with EXTENSION_DOC, a single-slash path, so it is evaluated whole and
// selects nothing in a document not naming the extension.
const Rule ExtensionRules[] = {
    {"BR-DEX-01", Fatal, XRechnung, EXTENSION_DOC "//ram:AttachmentBinaryObject", "@mimeCode",
     [](const CiiXml &x, xmlNodePtr n) {
         const QStringList codes = rawTexts(x, n, "@mimeCode");
         // An attachment without a mimeCode breaks the rule; only the first value is looked up,
         // raw.
         return !codes.isEmpty() && inCodeList(CodeList::ExtensionMimeCode, codes.first());
     },
     "Das Element \"Attached Document\" (BT-125) benutzt einen nicht zulässigen MIME-Code. Im "
     "Falle einer Extension darf zusätzlich zu der Liste der mime codes (definiert in Abschnitt "
     "8.2, \"Binary Object\") der MIME-Code application/xml genutzt werden."},
    {"BR-DEX-04", Fatal, XRechnung,
     EXTENSION_DOC "//ram:GlobalID[@schemeID][not(ancestor::ram:SpecifiedTradeProduct) and "
                   "not(ancestor::ram:ShipToTradeParty)]",
     "@schemeID", EXTENSION_SCHEME(CodeList::ExtensionScheme),
     "Any scheme identifier MUST be coded using one of the ISO 6523 ICD list."},
    {"BR-DEX-05", Fatal, XRechnung,
     EXTENSION_DOC "//ram:ID[@schemeID][not(ancestor::ram:SpecifiedTaxRegistration)]", "@schemeID",
     EXTENSION_SCHEME(CodeList::ExtensionScheme),
     "Any scheme identifier MUST be coded using one of the ISO 6523 ICD list."},
    {"BR-DEX-06", Fatal, XRechnung,
     EXTENSION_DOC "//ram:SpecifiedTradeProduct/ram:GlobalID[@schemeID]", "@schemeID",
     EXTENSION_SCHEME(CodeList::ExtensionScheme),
     "Any scheme identifier MUST be coded using one of the ISO 6523 ICD list."},
    {"BR-DEX-07", Fatal, XRechnung,
     EXTENSION_DOC "//ram:URIUniversalCommunication/ram:URIID[@schemeID]", "@schemeID",
     EXTENSION_SCHEME(CodeList::ExtensionAddress),
     "Any scheme identifier for an Endpoint Identifier MUST belong to the CEF EAS code list."},
    {"BR-DEX-08", Fatal, XRechnung,
     EXTENSION_DOC
     "//ram:ApplicableHeaderTradeDelivery/ram:ShipToTradeParty/ram:GlobalID[@schemeID]",
     "@schemeID", EXTENSION_SCHEME(CodeList::ExtensionScheme),
     "Any scheme identifier for a Delivery location identifier MUST be coded using one of the ISO "
     "6523 ICD list."},
    {"BR-DEX-15", Warning, XRechnung,
     EXTENSION_DOC "[//ram:ParentLineID]/" R_LINE "/ram:AssociatedDocumentLineDocument", nullptr,
     never,
     "This CII file might use the concept of Sub Invoice Lines. However XRechnung does not "
     "support this."},
};

// The rules of the XRechnung CVD guideline (clean vehicles), asked only of a
// document that names it.
#define CVD_PRODUCT CVD_DOC "/" R_LINE "/ram:SpecifiedTradeProduct"
// From a product: a class code with listID exactly CVD.
#define CVD_CLASS "ram:DesignatedProductClassification/ram:ClassCode[@listID='CVD']"
// From a product: an attribute whose description is exactly cva.
#define CVA_ATTRIBUTE "ram:ApplicableProductCharacteristic[ram:Description='cva']"

// Each context starts with CVD_DOC, so no rule here finds a node in a document not naming the CVD
// guideline.
const Rule CvdRules[] = {
    {"BR-DE-CVD-01", Fatal, XRechnung, CVD_DOC "/" R_AGREEMENT,
     "ram:ContractReferencedDocument/ram:IssuerAssignedID",
     [](const CiiXml &x, xmlNodePtr n) {
         // An issuer ID with non-blank text is required.
         return x.exists(n,
                         "ram:ContractReferencedDocument/ram:IssuerAssignedID[normalize-space()]");
     },
     "Das Element \"Contract reference\" (BT-12) muss übermittelt werden."},
    {"BR-DE-CVD-02", Fatal, XRechnung, CVD_DOC "/" R_AGREEMENT,
     "ram:AdditionalReferencedDocument/ram:IssuerAssignedID",
     [](const CiiXml &x, xmlNodePtr n) {
         // One referenced document with the type 50 and a non-blank issuer ID, both in the same
         // element.
         return x.exists(n, "ram:AdditionalReferencedDocument[normalize-space(ram:TypeCode)='50' "
                            "and normalize-space(ram:IssuerAssignedID)]");
     },
     "Das Element \"Tender or lot reference\" (BT-17) muss übermittelt werden."},
    {"BR-DE-CVD-03", Fatal, XRechnung, CVD_DOC "/" R_TRANSACTION,
     "ram:IncludedSupplyChainTradeLineItem/ram:SpecifiedTradeProduct",
     [](const CiiXml &x, xmlNodePtr n) {
         // At least one product with both a CVD class code and a cva attribute, the two on the
         // same product.
         return x.exists(n, "ram:IncludedSupplyChainTradeLineItem/ram:SpecifiedTradeProduct["
                            "ram:DesignatedProductClassification/ram:ClassCode/@listID='CVD' and "
                            "ram:ApplicableProductCharacteristic/ram:Description='cva']");
     },
     "In einer Rechnung muss mindestens eine INVOICE LINE (BG-25) enthalten sein, in der der "
     "Scheme identifier von \"Item classification identifier\" (BT-158) den Wert 'CVD' und der "
     "\"Item attribute name\" (BT-160) den Wert 'cva' enthält."},
    {"BR-DE-CVD-04", Fatal, XRechnung,
     CVD_PRODUCT "/ram:DesignatedProductClassification/ram:ClassCode", nullptr,
     [](const CiiXml &x, xmlNodePtr n) {
         // Class codes of another list pass; a CVD one must be in the vehicle list, normalised.
         return x.value(n, "@listID") != u"CVD" || coded<CodeList::CvdVehicle>(x, n);
     },
     "Ein \"Item classification identifier\" (BT-158) mit dem Scheme identifier 'CVD' muss einen "
     "Wert aus der Liste der zulässigen Fahrzeugkategorien enthalten."},
    {"BR-DE-CVD-05", Fatal, XRechnung, CVD_PRODUCT "/" CVA_ATTRIBUTE, "ram:Value",
     [](const CiiXml &x, xmlNodePtr n) {
         // The normalised value of the first Value element is looked up in the list.
         return inCodeList(CodeList::CleanVehicle, x.value(n, "ram:Value"));
     },
     "Wenn innerhalb von ITEM ATTRIBUTES (BG-32) der \"Item attribute name\" (BT-160) den Wert "
     "'cva' hat, muss der \"Item attribute value\" (BT-161) einen der zulässigen Werte enthalten."},
    {"BR-DE-CVD-06-a", Fatal, XRechnung, CVD_PRODUCT, "ram:ApplicableProductCharacteristic",
     [](const CiiXml &x, xmlNodePtr n) {
         // A product with a CVD class needs exactly one cva attribute; two break the rule.
         return !x.exists(n, "ram:DesignatedProductClassification/ram:ClassCode[@listID='CVD']") ||
                x.nodes(n, CVA_ATTRIBUTE).size() == 1;
     },
     "Wenn der Scheme identifier von \"Item classification identifier\" (BT-158) mit dem Wert "
     "'CVD' angegeben ist, muss in derselben Rechnungszeile genau ein \"Item attribute name\" "
     "(BT-160) mit dem Wert 'cva' vorhanden sein."},
    {"BR-DE-CVD-06-b", Fatal, XRechnung, CVD_PRODUCT, "ram:DesignatedProductClassification",
     [](const CiiXml &x, xmlNodePtr n) {
         // The converse: a cva attribute needs exactly one CVD class code.
         return !x.exists(n, CVA_ATTRIBUTE) || x.nodes(n, CVD_CLASS).size() == 1;
     },
     "Wenn \"Item attribute name\" (BT-160) mit dem Wert 'cva' angegeben ist, muss in derselben "
     "Rechnungszeile genau ein \"Item classification identifier\" (BT-158) mit dem Scheme "
     "identifier 'CVD' vorhanden sein."},
    {"BR-TMP-CVD-01", Fatal, XRechnung,
     CVD_PRODUCT "/ram:DesignatedProductClassification/ram:ClassCode", "@listID",
     [](const CiiXml &x, xmlNodePtr n) {
         // Every class code's listID on the product, CVD or not, must be in the list.
         return inCodeList(CodeList::CvdItemType, x.value(n, "@listID"));
     },
     "Das Bildungsschema für \"Item classification identifier\" (BT-158) ist aus der Codeliste "
     "UNTDID 7143 zu wählen."},
};

// Dates as the CII binding writes them. CII-DT-097 asks only for the form
// (a month 01 to 12, a day 01 to 31), not for a day the calendar has.
// PEPPOL-EN16931-F001 is a hint of our own (information, so it never
// changes the verdict), as neither official set holds the rule (the Peppol
// rules merged into XRechnung leave it out).
const Rule DateRules[] = {
    {"CII-DT-097", Fatal, En16931, "//udt:DateTimeString[@format = '102']", nullptr,
     [](const CiiXml &, xmlNodePtr n) {
         // With Unicode properties \d also takes decimal digits of other scripts, which only the
         // year uses; the month and day classes are ASCII. "20241301" fails at the month.
         static const QRegularExpression form(
             QStringLiteral("^\\d{4}(1[0-2]|0[1-9])(3[01]|[12][0-9]|0[1-9])$"),
             QRegularExpression::UseUnicodePropertiesOption);
         // The normalised text is matched, so blanks around the date do not break it.
         return form.match(CiiXml::text(n)).hasMatch();
     },
     "Date time string with format attribute 102 shall be YYYYMMDD."},
    {"PEPPOL-EN16931-F001", Information, Own, "//udt:DateTimeString", nullptr,
     [](const CiiXml &x, xmlNodePtr n) {
         static const QRegularExpression digits(QStringLiteral("^[0-9]{8}$"));
         const QString text = CiiXml::text(n);
         // Holds only for a format of exactly 102, eight ASCII digits and a real calendar date:
         // "20240229" holds, while "20240230" and any date of another format give this finding.
         return x.value(n, "@format") == u"102" && digits.match(text).hasMatch() &&
                QDate::fromString(text, QStringLiteral("yyyyMMdd")).isValid();
     },
     "A date MUST be formatted YYYYMMDD."},
};

// The VAT rules beyond the ten of each category.
struct VatRule {
    const char *id;
    // A pointer to a Checker member, called as (c.*row.check)(rule, message) by the registry.
    void (Checker::*check)(const KnownRule &, const QString &message);
    const char *message;
};

// BR-O-11 and 12 share a check, as do 13 and 14, so each of a pair gives the same findings under
// its own id.
const VatRule VatRules[] = {
    {"BR-IC-11", &Checker::checkIntraCommunityDelivery,
     "In an Invoice with a VAT breakdown (BG-23) where the VAT category code (BT-118) is "
     "\"Intra-community supply\" the Actual delivery date (BT-72) or the Invoicing period (BG-14) "
     "shall not be blank."},
    {"BR-IC-12", &Checker::checkIntraCommunityCountry,
     "In an Invoice with a VAT breakdown (BG-23) where the VAT category code (BT-118) is "
     "\"Intra-community supply\" the Deliver to country code (BT-80) shall not be blank."},
    {"BR-O-11", &Checker::checkNotSubjectTaxes,
     "An Invoice that contains a VAT breakdown group (BG-23) with a VAT category code (BT-118) "
     "\"Not subject to VAT\" shall not contain other VAT breakdown groups (BG-23)."},
    {"BR-O-12", &Checker::checkNotSubjectTaxes,
     "An Invoice that contains a VAT breakdown group (BG-23) with a VAT category code (BT-118) "
     "\"Not subject to VAT\" shall not contain an Invoice line (BG-25) where the Invoiced item "
     "VAT category code (BT-151) is not \"Not subject to VAT\"."},
    {"BR-O-13", &Checker::checkNotSubjectCategoryTaxes,
     "An Invoice that contains a VAT breakdown group (BG-23) with a VAT category code (BT-118) "
     "\"Not subject to VAT\" shall not contain Document level allowances (BG-20) where Document "
     "level allowance VAT category code (BT-95) is not \"Not subject to VAT\"."},
    {"BR-O-14", &Checker::checkNotSubjectCategoryTaxes,
     "An Invoice that contains a VAT breakdown group (BG-23) with a VAT category code (BT-118) "
     "\"Not subject to VAT\" shall not contain Document level charges (BG-21) where Document "
     "level charge VAT category code (BT-102) is not \"Not subject to VAT\"."},
    {"BR-B-01", &Checker::checkSplitPaymentDomestic,
     "An Invoice where the VAT category code (BT-151, BT-95 or BT-102) is \"Split payment\" "
     "shall be a domestic Italian invoice."},
    {"BR-B-02", &Checker::checkSplitPaymentAlone,
     "An Invoice that contains an Invoice line (BG-25), a Document level allowance (BG-20) or a "
     "Document level charge (BG-21) where the VAT category code (BT-151, BT-95 or BT-102) is "
     "\"Split payment\" shall not contain an invoice line (BG-25), a Document level allowance "
     "(BG-20) or a Document level charge (BG-21) where the VAT category code (BT-151, BT-95 or "
     "BT-102) is \"Standard rated\"."},
};

// The official rules whose test is true(): no document breaks them, so
// they count as checked and have no check to run. (Whether a reason and its
// code name the same allowance or charge is left to a reader.)
const char *const AlwaysHolding[] = {"BR-CO-05", "BR-CO-06", "BR-CO-07", "BR-CO-08"};

using Check = std::function<void(Checker &, const KnownRule &)>;

// One registry line: the rule's identity and how its findings arise, through a table row, a check
// function, or neither.
struct Entry {
    // Id, severity and rule set, as knownRules lists them.
    KnownRule rule;
    // Appends the rule's findings; empty for a table row, a rule checked
    // apart or one no document breaks.
    Check check;
    // The table row that is the rule, asked with the other rows of its
    // context.
    const Rule *row = nullptr;
};

// Every rule once, in the order they are applied, our own last. Made on
// first use and never destroyed, as the other tables here: a run that ends
// need not take them apart.
const QList<Entry> &registry()
{
    // Built by an immediately called lambda when registry() is first reached; the static
    // initialisation runs once, even under several threads.
    static const QList<Entry> &entries = *new QList<Entry>([] {
        QList<Entry> list;
        // Capacity only; the list grows past it if needed.
        list.reserve(1200);
        // Adds an entry with a check function and no row.
        const auto checked = [&list](const QString &id, Severity severity, RuleSet set,
                                     Check check) {
            list.append({{id, severity, set}, std::move(check)});
        };
        // Adds one entry per row, pointing into the static table, so the pointer stays valid.
        const auto rules = [&list](std::span<const Rule> table) {
            for (const Rule &row : table)
                list.append({{QLatin1String(row.id), row.severity, row.set}, nullptr, &row});
        };
        rules(CoreRules);
        rules(DecimalsRules);
        for (const VatCategory &category : VatCategories) {
            // The number's two digits: 1 gives "BR-S-01", 10 gives "BR-S-10".
            for (int number = 1; number <= 10; ++number)
                checked(QLatin1String(category.prefix) + u'-' + QChar(u'0' + number / 10) +
                            QChar(u'0' + number % 10),
                        Fatal, En16931, [&category, number](Checker &c, const KnownRule &rule) {
                            c.checkCategory(category, number, rule);
                        });
        }
        for (const VatRule &row : VatRules)
            checked(QLatin1String(row.id), Fatal, En16931,
                    [&row](Checker &c, const KnownRule &rule) {
                        (c.*row.check)(rule, QString::fromUtf8(row.message));
                    });
        // No check: listed and counted as known, never asked.
        for (const char *id : AlwaysHolding)
            checked(QLatin1String(id), Fatal, En16931, nullptr);
        rules(CodeListRules);
        rules(DateRules);
        // Each syntax rule keeps its index, by which applySyntax finds it again.
        const std::span<const SyntaxRule> syntax = syntaxRules();
        for (std::size_t row = 0; row < syntax.size(); ++row)
            checked(QLatin1String(syntax[row].id), syntax[row].severity, En16931,
                    [row](Checker &c, const KnownRule &rule) { c.applySyntax(row, rule); });
        rules(XRechnungRules);
        rules(PeppolRules);
        rules(ExtensionRules);
        rules(CvdRules);
        // Checked before the business rules, by structure.h and validation.h.
        checked(StructureRule, Fatal, Own, nullptr);
        checked(HybridRule, Fatal, Own, nullptr);
        // Moves every Own entry behind the others, keeping the order on both sides: BR-66, BR-67,
        // BR-CO-25 and PEPPOL-EN16931-F001, then StructureRule and HybridRule.
        std::stable_partition(list.begin(), list.end(),
                              [](const Entry &entry) { return entry.rule.set != Own; });
        return list;
    }());
    return entries;
}

// The registry's table rows by their context: the numbers of their entries,
// the contexts in the order the registry first names them.
const std::vector<std::vector<qsizetype>> &rowsByContext()
{
    // Kept like the registry, built once on first use.
    static const std::vector<std::vector<qsizetype>> &groups =
        *new std::vector<std::vector<qsizetype>>([] {
            std::vector<std::vector<qsizetype>> list;
            // Keyed by the context's text, not its address, so equal texts from different literals
            // share a group.
            std::unordered_map<std::string_view, std::size_t> groupOf;
            const QList<Entry> &entries = registry();
            for (qsizetype e = 0; e < entries.size(); ++e) {
                // Entries with a check function or none are not table rows and join no group.
                if (!entries[e].row)
                    continue;
                // emplace returns the existing group when the context was seen before; a new
                // context gets the next index.
                const auto [at, added] = groupOf.emplace(entries[e].row->context, list.size());
                if (added)
                    list.emplace_back();
                // Entry numbers in registry order: all rows with the context DOC, from BR-01 on,
                // form one group, asked in one pass over the root.
                list[at->second].push_back(e);
            }
            return list;
        }());
    return groups;
}

} // namespace

void checkRules(const CiiXml &x, bool xrechnung, QList<Finding> &findings)
{
    const QList<Entry> &entries = registry();
    // Rules of the XRechnung set run only with xrechnung; En16931 and Own ones always.
    const auto applied = [xrechnung](const Entry &entry) {
        return xrechnung || entry.rule.set != XRechnung;
    };
    // The checker reads the document's VAT data at construction.
    Checker checker(x, findings);
    // Indexed by entry number, so the second pass can find each row's breaches.
    std::vector<QList<xmlNodePtr>> breaches(std::size_t(entries.size()));
    for (const std::vector<qsizetype> &group : rowsByContext()) {
        std::vector<qsizetype> numbers;
        std::vector<const Rule *> rows;
        for (const qsizetype e : group) {
            // Rows of rule sets left out are dropped from their group.
            if (applied(entries[e])) {
                numbers.push_back(e);
                rows.push_back(entries[e].row);
            }
        }
        // A group with no row left is skipped, its context never evaluated.
        if (rows.empty())
            continue;
        std::vector<QList<xmlNodePtr>> found = checker.breaches(rows);
        // Each row's breaches are moved into its entry's slot.
        for (std::size_t r = 0; r < rows.size(); ++r)
            breaches[std::size_t(numbers[r])] = std::move(found[r]);
    }
    // The findings in the registry's order.
    for (qsizetype e = 0; e < entries.size(); ++e) {
        // Reporting in registry order keeps the output independent of the grouping: BR-01's
        // findings come before BR-02's though both were found in one pass.
        const Entry &entry = entries[e];
        if (!applied(entry))
            continue;
        // Table rows report what the first pass stored; check functions run now, in order; entries
        // with neither add nothing. Findings are appended after whatever the list already holds.
        if (entry.row)
            checker.report(*entry.row, entry.rule, breaches[std::size_t(e)]);
        else if (entry.check)
            entry.check(checker, entry.rule);
    }
}

const QList<KnownRule> &knownRules()
{
    // Built once from the registry, in its order, every rule included: those of the XRechnung set
    // and those with no check as well.
    static const QList<KnownRule> &rules = *new QList<KnownRule>([] {
        QList<KnownRule> list;
        for (const Entry &entry : registry())
            list.append(entry.rule);
        return list;
    }());
    return rules;
}

} // namespace validator
