#pragma once

// The syntax binding rules of the EN 16931 CII rule set (CII-SR-, CII-DT-):
// which elements and attributes of the Cross Industry Invoice an invoice
// should or must not use, and how often. Their rows (syntaxrules.inc) are
// made from the official rule set by tools/syntaxrules.py. One pass over the
// document checks them all natively, without XPath: each element is matched
// once against the rules' contexts (the first matching context of the rule
// set's pattern takes it), and each rule of that context counts and compares
// the element's children.

#include "ciixml.h"
#include "finding.h"

#include <libxml/tree.h>

#include <cstddef>
#include <memory>
#include <span>
#include <vector>

namespace validator
{

namespace syntax
{
class Term;
}

// A rule's test, asked of a context node: built from the terms syntaxrules.cpp
// offers its table (absent, atMostOnce, ...).
class SyntaxTest
{
public:
    explicit SyntaxTest(std::shared_ptr<const syntax::Term> term) : m_term(std::move(term)) {}
    const syntax::Term &term() const { return *m_term; }
    const std::shared_ptr<const syntax::Term> &pointer() const { return m_term; }

private:
    std::shared_ptr<const syntax::Term> m_term;
};

// One rule as the rule set holds it.
struct SyntaxRule {
    // As the rule set spells it: "CII-SR-013", "CII-DT-031", "CII-SR-04".
    const char *id;
    Severity severity;
    // The index of its context in the pattern's order.
    int context;
    SyntaxTest test;
    // The element (or attribute) a finding names below its context node,
    // as a relative path ("ram:IncludedNote/ram:Subject"); nullptr for the
    // context node itself.
    const char *subject;
    const char *message;
};

// Every CII-SR and CII-DT rule of the EN 16931 set in the order of its
// pattern, except CII-DT-097, which rules.cpp checks with the dates.
std::span<const SyntaxRule> syntaxRules();

// One pass over a document, made on construction: for each rule of
// syntaxRules(), the context nodes where its test fails. The pass walks the
// document once and asks each element only the rules of its context, so its
// time is linear in the document's size. It throws std::bad_alloc only;
// the document must outlive it.
class SyntaxCheck
{
public:
    explicit SyntaxCheck(const CiiXml &xml);

    // The context nodes of row number row of syntaxRules() where its test
    // fails, in document order.
    const std::vector<xmlNodePtr> &breaches(std::size_t row) const { return m_breaches.at(row); }

private:
    std::vector<std::vector<xmlNodePtr>> m_breaches;
};

} // namespace validator
