#!/usr/bin/env python3
"""Writes syntaxrules.inc, the CII syntax binding rules (CII-SR-, CII-DT-)
of the EN 16931 CII rule set as rows the validator's syntax pass runs
natively (syntaxrules.cpp): no XPath per rule and node.

usage: syntaxrules.py SCH [OUTPUT]

SCH is the EN 16931 CII rule set (en16931-cii/EN16931-CII-validation-
preprocessed.sch in the official rule sets' folder). OUTPUT defaults to
../syntaxrules.inc beside this script.

The rules stand in one pattern. The file holds its rules' contexts in their
order as SyntaxContexts (a node is taken by the first context that matches
it, as the pattern's semantics want), then one SyntaxRules row per assert:
its id, flag, context (an index into SyntaxContexts), its test translated
into the pass's terms (absent, present, atMostOnce, exactlyOnce, counted,
distinctValues, valueIs, normalizedIs, booleanIs, self, ancestor,
nameEndsWith, combined with allOf, anyOf, negated) and its message without
the leading "[id] -".

A test is translated only where the pass runs it exactly as XPath 2.0 does;
any other test (an unknown function, axis or operator, a positional
predicate, a namespace prefix other than rsm, ram, udt and qdt, or one of
these bound to another namespace) is refused, naming the rule, and nothing is
written. Such a rule then gets its check by hand in rules.cpp and its id
here in CHECKED_ELSEWHERE with the test the hand-written check follows; a
changed test of such a rule is refused as well. A file is read as
officialrules.py reads one (bounded in size, no DOCTYPE), and the output is
written as it writes its own: to a temporary file beside it, renamed over
it, so a link at its name is replaced, not followed.
"""
import hashlib
import re
import sys
from pathlib import Path

sys.dont_write_bytecode = True  # no __pycache__ beside the sources
from officialrules import SCHEMATRON, Refused, read_xml, run  # noqa: E402

PREFIX = re.compile(r"CII-(SR|DT)-")
NAMESPACES = {
    "rsm": "urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100",
    "ram": "urn:un:unece:uncefact:data:standard:ReusableAggregateBusinessInformationEntity:100",
    "udt": "urn:un:unece:uncefact:data:standard:UnqualifiedDataType:100",
    "qdt": "urn:un:unece:uncefact:data:standard:QualifiedDataType:100",
}
# Rules of the pattern checked by hand, with the test their check follows.
CHECKED_ELSEWHERE = {
    "CII-DT-097": ("rules.cpp, DateRules",
                   r"matches(.,'^\s*(\d{4})(1[0-2]|0[1-9]){1}(3[01]|[12][0-9]|0[1-9]){1}\s*$')"),
}
COMPARE = {"=": "Equal", "!=": "NotEqual", "<": "Less", "<=": "AtMost", ">": "Greater",
           ">=": "AtLeast"}



# ---------------------------------------------------------------- XPath subset

TOKEN = re.compile(r"""\s*(?:
    (?P<string>'[^']*'|"[^"]*")
  | (?P<number>\d+(?:\.\d+)?)
  | (?P<op>//|::|!=|<=|>=|[/()\[\],@=<>|.])
  | (?P<name>\*|[A-Za-z_][\w.-]*(?::(?:[A-Za-z_][\w.-]*|\*))?)
)""", re.VERBOSE)


def tokenize(text):
    tokens, at = [], 0
    while at < len(text):
        if text[at:].strip() == "":
            break
        match = TOKEN.match(text, at)
        if not match:
            raise Refused(f"cannot read {text[at:at + 20]!r}")
        kind = match.lastgroup
        value = match.group(kind)
        tokens.append((kind, value[1:-1] if kind == "string" else value))
        at = match.end()
    return tokens


class Parser:
    """An XPath 2.0 subset as tuples:
    ("or"|"and", [operands]), ("cmp", op, left, right), ("call", name, args),
    ("lit", text), ("num", text), ("filter", expr, predicates),
    ("union", [paths]), ("path", anchor, steps) with anchor "", "/" or "//"
    and steps (axis, name, predicates), axis child, attribute, self,
    ancestor or dot."""

    def __init__(self, text):
        self.tokens = tokenize(text)
        self.at = 0

    def peek(self, offset=0):
        at = self.at + offset
        return self.tokens[at] if at < len(self.tokens) else (None, None)

    def take(self, value=None):
        token = self.peek()
        if value is not None and token[1] != value:
            raise Refused(f"expected {value!r}, found {token[1]!r}")
        self.at += 1
        return token

    def whole(self, parse):
        tree = parse()
        if self.peek() != (None, None):
            raise Refused(f"unexpected {self.peek()[1]!r}")
        return tree

    def expr(self):
        return self.chain("or", self.conjunction)

    def conjunction(self):
        return self.chain("and", self.comparison)

    def chain(self, word, operand):
        operands = [operand()]
        while self.peek() == ("name", word):
            self.take()
            operands.append(operand())
        return operands[0] if len(operands) == 1 else (word, operands)

    def comparison(self):
        left = self.union()
        kind, value = self.peek()
        if kind == "op" and value in COMPARE:
            self.take()
            return ("cmp", value, left, self.union())
        return left

    def union(self):
        operands = [self.primary()]
        while self.peek() == ("op", "|"):
            self.take()
            operands.append(self.primary())
        return operands[0] if len(operands) == 1 else ("union", operands)

    def primary(self):
        kind, value = self.peek()
        if (kind, value) == ("op", "("):
            self.take()
            inner = self.expr()
            self.take(")")
            predicates = self.predicates()
            return ("filter", inner, predicates) if predicates else inner
        if kind == "string":
            self.take()
            return ("lit", value)
        if kind == "number":
            self.take()
            return ("num", value)
        if kind == "name" and ":" not in value and self.peek(1) == ("op", "(") \
                and value not in ("node", "text"):
            self.take()
            self.take("(")
            args = []
            if self.peek() != ("op", ")"):
                args.append(self.expr())
                while self.peek() == ("op", ","):
                    self.take()
                    args.append(self.expr())
            self.take(")")
            return ("call", value, args)
        return self.path()

    def path(self):
        anchor = ""
        if self.peek() in (("op", "/"), ("op", "//")):
            anchor = self.take()[1]
        steps = [self.step()]
        while self.peek() in (("op", "/"), ("op", "//")):
            if self.take()[1] == "//":
                raise Refused("a descendant step inside a path")
            steps.append(self.step())
        return ("path", anchor, steps)

    def step(self):
        kind, value = self.peek()
        if (kind, value) == ("op", "."):
            self.take()
            return ("dot", None, [])
        if (kind, value) == ("op", "@"):
            self.take()
            return ("attribute", self.name(), self.predicates())
        if kind == "name" and self.peek(1) == ("op", "::"):
            axis = self.take()[1]
            self.take("::")
            if axis not in ("child", "self", "ancestor", "attribute"):
                raise Refused(f"the axis {axis}")
            return (axis, self.name(), self.predicates())
        return ("child", self.name(), self.predicates())

    def name(self):
        kind, value = self.take()
        if kind != "name":
            raise Refused(f"expected a name, found {value!r}")
        return value

    def predicates(self):
        found = []
        while self.peek() == ("op", "["):
            self.take()
            found.append(self.expr())
            self.take("]")
        return found


# ---------------------------------------------------------------- translation

def literal(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def check_name(name, attribute=False):
    if attribute:
        if ":" in name or name == "*":
            raise Refused(f"the attribute @{name}")
        return
    if name == "*":
        return
    prefix, _, local = name.partition(":")
    if not local:
        raise Refused(f"the element {name} without a namespace prefix")
    if prefix not in NAMESPACES:
        raise Refused(f"the namespace prefix {prefix}")


def path_text(anchor, steps):
    parts = []
    for axis, name, _ in steps:
        if axis == "attribute":
            parts.append("@" + name)
        elif axis == "child":
            parts.append(name)
        else:
            raise Refused(f"the {axis} axis inside a path")
    return anchor + "/".join(parts)


def path(tree, context=False):
    """The C++ Path of a path: its steps as text, a step with a predicate
    closing a where() segment, the rest appended with then()."""
    if tree[0] != "path":
        raise Refused(f"{tree[0]} where a path is expected")
    _, anchor, steps = tree
    for position, (axis, name, predicates) in enumerate(steps):
        if axis not in ("child", "attribute"):
            raise Refused(f"the {axis} axis inside a path")
        check_name(name, axis == "attribute")
        if axis == "attribute" and position != len(steps) - 1:
            raise Refused("a step after an attribute")
        if len(predicates) > 1:
            raise Refused("a step with more than one predicate")
        if axis == "attribute" and predicates:
            raise Refused("a predicate on an attribute")
    if context and any(axis == "attribute" for axis, _, _ in steps):
        raise Refused("a context that is no element")
    segments, start = [], 0
    for position, (_, _, predicates) in enumerate(steps):
        if predicates or position == len(steps) - 1:
            text = path_text(anchor if start == 0 else "", steps[start:position + 1])
            segments.append((text, test(predicates[0]) if predicates else None))
            start = position + 1
    first_text, first_predicate = segments[0]
    if first_predicate is None and len(segments) == 1:
        return literal(first_text)
    code = (f"where({literal(first_text)}, {first_predicate})" if first_predicate
            else f"Path({literal(first_text)})")
    for text, predicate in segments[1:]:
        code += (f".then({literal(text)}, {predicate})" if predicate
                 else f".then({literal(text)})")
    return code


def is_path(tree):
    return tree[0] == "path" and all(axis in ("child", "attribute") for axis, _, _ in tree[2])


def single_step(tree, axis):
    return (tree[0] == "path" and tree[1] == "" and len(tree[2]) == 1
            and tree[2][0][0] == axis and not tree[2][0][2])


def without_last_predicate(tree):
    _, anchor, steps = tree
    axis, name, _ = steps[-1]
    return ("path", anchor, steps[:-1] + [(axis, name, [])])


def same_normalized_idiom(tree):
    """count(P[normalize-space(.) != normalize-space((P)[1])]) = 0, every
    node of P with the normalized value of the first: the path P or None."""
    if not (tree[0] == "cmp" and tree[1] == "=" and tree[3] == ("num", "0")):
        return None
    counted_ = tree[2]
    if not (counted_[0] == "call" and counted_[1] == "count" and len(counted_[2]) == 1):
        return None
    nodes = counted_[2][0]
    if nodes[0] != "path" or len(nodes[2][-1][2]) != 1:
        return None
    plain = without_last_predicate(nodes)
    expected = ("cmp", "!=", ("call", "normalize-space", [("path", "", [("dot", None, [])])]),
                ("call", "normalize-space", [("filter", plain, [("num", "1")])]))
    return plain if nodes[2][-1][2][0] == expected else None


def counted(op, number, nodes):
    """count(nodes) op number."""
    if number[0] != "num" or not number[1].isdigit():
        raise Refused("a count compared with no whole number")
    n = int(number[1])
    if nodes[0] == "call" and nodes[1] == "distinct-values" and len(nodes[2]) == 1:
        return f"distinctValues({path(nodes[2][0])}, Compare::{COMPARE[op]}, {n})"
    kinds = {("=", 0): "absent", ("<=", 1): "atMostOnce", ("=", 1): "exactlyOnce",
             (">=", 1): "present", (">", 0): "present"}
    if (op, n) in kinds:
        return f"{kinds[(op, n)]}({path(nodes)})"
    return f"counted({path(nodes)}, Compare::{COMPARE[op]}, {n})"


def test(tree):
    """The C++ Test of a boolean expression; refuses what it cannot run."""
    kind = tree[0]
    if kind in ("or", "and"):
        return ("anyOf" if kind == "or" else "allOf") + "({" + ", ".join(
            test(operand) for operand in tree[1]) + "})"
    if kind == "path":
        if single_step(tree, "self"):
            check_name(tree[2][0][1])
            return f"self({literal(tree[2][0][1])})"
        if single_step(tree, "ancestor"):
            check_name(tree[2][0][1])
            return f"ancestor({literal(tree[2][0][1])})"
        return f"present({path(tree)})"
    if kind == "call":
        name, args = tree[1], tree[2]
        if name == "not" and len(args) == 1:
            if is_path(args[0]):
                return f"absent({path(args[0])})"
            return f"negated({test(args[0])})"
        if (name == "ends-with" and len(args) == 2 and args[0] == ("call", "name", [])
                and args[1][0] == "lit" and ":" not in args[1][1]):
            return f"nameEndsWith({literal(args[1][1])})"
        raise Refused(f"the function {name}() here")
    if kind == "cmp":
        _, op, left, right = tree
        idiom = same_normalized_idiom(tree)
        if idiom is not None:
            return f"distinctNormalized({path(idiom)}, Compare::AtMost, 1)"
        if left[0] == "call" and left[1] == "count" and len(left[2]) == 1:
            return counted(op, right, left[2][0])
        if op == "=" and right[0] == "lit":
            if left[0] == "call" and left[1] == "normalize-space" and len(left[2]) == 1:
                return f"normalizedIs({path(left[2][0])}, {literal(right[1])})"
            if left[0] == "path":
                return f"valueIs({path(left)}, {literal(right[1])})"
        if op == "=" and right in (("call", "false", []), ("call", "true", [])):
            return f"booleanIs({path(left)}, {right[1]})"
        raise Refused(f"the comparison {op} here")
    if kind == "num":
        raise Refused("a number (a position) as a condition")
    raise Refused(f"{kind} as a condition")


def subject(tree):
    """The first relative path of plain steps in the test, predicates left
    out: the element a finding names below its context node."""
    if tree[0] == "path":
        if tree[1] == "" and is_path(tree):
            return path_text("", tree[2])
        return None
    for part in tree[1:]:
        for item in part if isinstance(part, list) else [part]:
            if isinstance(item, tuple):
                found = subject(item)
                if found:
                    return found
    return None


def match_pattern(text):
    parser = Parser(text)
    tree = parser.whole(parser.union)
    alternatives = tree[1] if tree[0] == "union" else [tree]
    return "{" + ", ".join(path(alternative, context=True) for alternative in alternatives) + "}"


# ---------------------------------------------------------------- rule set

def message(assertion, rule):
    text = " ".join("".join(assertion.itertext()).split())
    stripped = re.sub(r"^\[[^\]]*\]\s*-?\s*", "", text)
    if not stripped:
        raise Refused(f"{rule}: no message")
    return stripped


def table(sch):
    data, root = read_xml(sch)
    if root.get("queryBinding") != "xslt2":
        raise Refused(f"{sch}: the query binding is {root.get('queryBinding')}, not xslt2")
    for ns in root.findall(SCHEMATRON + "ns"):
        prefix, uri = ns.get("prefix"), ns.get("uri")
        if prefix in NAMESPACES and NAMESPACES[prefix] != uri:
            raise Refused(f"{sch}: the prefix {prefix} names {uri}")
    patterns = [pattern for pattern in root.iter(SCHEMATRON + "pattern")
                if any(PREFIX.match(a.get("id") or "")
                       for a in pattern.iter(SCHEMATRON + "assert"))]
    if len(patterns) != 1:
        raise Refused(f"{sch}: the CII-SR and CII-DT rules stand in {len(patterns)} patterns")
    pattern = patterns[0]
    contexts, rows, elsewhere = [], [], []
    for rule in pattern:
        if rule.tag != SCHEMATRON + "rule":
            raise Refused(f"{sch}: a {rule.tag} in the pattern")
        where = rule.get("context")
        try:
            contexts.append((" ".join(where.split()), match_pattern(where)))
        except Refused as reason:
            raise Refused(f"the context {where!r}: {reason}") from None
        for assertion in rule:
            rule_id, flag, test_text = (assertion.get("id"), assertion.get("flag"),
                                        assertion.get("test"))
            if assertion.tag != SCHEMATRON + "assert" or not PREFIX.match(rule_id or ""):
                raise Refused(f"{sch}: {rule_id or assertion.tag} in the pattern of the CII rules")
            if flag not in ("fatal", "warning", "information"):
                raise Refused(f"{rule_id}: the flag {flag}")
            if rule_id in CHECKED_ELSEWHERE:
                place, expected = CHECKED_ELSEWHERE[rule_id]
                if test_text != expected:
                    raise Refused(f"{rule_id}: its test changed; the check in {place} follows "
                                  f"{expected!r}, the set says {test_text!r}")
                elsewhere.append(f"{rule_id} ({place})")
                continue
            try:
                parser = Parser(test_text)
                tree = parser.whole(parser.expr)
                code = test(tree)
            except Refused as reason:
                raise Refused(f"{rule_id}: cannot translate {test_text!r}: {reason}") from None
            rows.append((rule_id, flag.capitalize(), len(contexts) - 1, code,
                         message(assertion, rule_id), subject(tree)))
    title = root.find(SCHEMATRON + "title")
    title = " ".join(title.text.split()) if title is not None and title.text else sch.name
    out = ["// Generated by validator/tools/syntaxrules.py from the EN 16931 CII rule set,",
           f"// {title}, {sch.name}, SHA-256",
           f"// {hashlib.sha256(data).hexdigest()}. Do not edit: regenerate (validator/README.md).",
           f"// Its pattern {pattern.get('id')}; checked elsewhere: {', '.join(elsewhere) or 'none'}.",
           "",
           "// The pattern's rule contexts in its order: a node is taken by the first",
           "// that matches it.",
           "const SyntaxContext SyntaxContexts[] = {"]
    for index, (text, code) in enumerate(contexts):
        out.append(f"    // {index}: {text}")
        out.append(f"    {{{code}}},")
    out += ["};", "",
            "// One row per assert: id, flag, context, test, the element a finding names",
            "// below its context node (nullptr: the context node), message.",
            "const SyntaxRule SyntaxRules[] = {"]
    for rule_id, flag, index, code, text, about in rows:
        out.append(f"    {{{literal(rule_id)}, {flag}, {index}, {code},")
        out.append(f"     {literal(about) if about else 'nullptr'}, {literal(text)}}},")
    out += ["};", ""]
    return "\n".join(out)


def main(argv):
    return run(argv, __doc__.split("\n\n")[1],
               Path(__file__).resolve().parent.parent / "syntaxrules.inc", table)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
