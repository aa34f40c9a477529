#!/usr/bin/env python3
"""Writes the code lists the validator checks codes against, one file per
list in ../codelists/, taken from the tests of the official rules that name
them.

usage: codelists.py RULESETS_DIR [OUTPUT_DIR]

RULESETS_DIR holds the EN 16931 CII set (en16931-cii/EN16931-CII-validation-
preprocessed.sch, whose BR-CL rules and BR-CO-09 spell their lists out) and
the XRechnung CII set (xrechnung-cii/common.sch, whose variables hold the
lists of the XRechnung extension and of the CVD guideline, and xrechnung-cii/
XRechnung-CII-validation.merged.sch for BR-DEX-01). OUTPUT_DIR defaults to
../codelists beside this script.

Each file: comment lines starting with "#" (what the list is, where it was
taken from), then one code a line, in the order the rule set lists them.
A test looks a code up as contains(LIST, ' CODE '), so a list holds exactly
the codes found so: one the list's string writes without a blank on both
sides is left out, and where two blanks meet the empty code is found,
written "" (each such case is said in a comment line).
Rules that share a list (BR-CL-03, 04 and 05, say) must spell it alike: a
list that differs between them, a rule or variable that is missing, or a
list that is empty is refused with the reason and nothing is written. Each
file is written to a temporary file beside it and renamed over it, so a link
at its name is replaced, not followed.
"""
import re
import sys
from pathlib import Path

from officialrules import SCHEMATRON, Refused, read_xml, write_replacing

EN16931 = "en16931-cii/EN16931-CII-validation-preprocessed.sch"
XRECHNUNG = "xrechnung-cii/XRechnung-CII-validation.merged.sch"
XRECHNUNG_VARIABLES = "xrechnung-cii/common.sch"

# file, what it holds, the EN 16931 rules whose tests spell it (all alike)
EN16931_LISTS = (
    ("untdid1001.txt", "UNTDID 1001 document name codes for invoices and credit notes", ("BR-CL-01",)),
    ("iso4217.txt", "ISO 4217 alphabetic currency codes", ("BR-CL-03", "BR-CL-04", "BR-CL-05")),
    ("untdid2475.txt", "UNTDID 2475 event time codes of the VAT point date", ("BR-CL-06",)),
    ("untdid1153.txt", "UNTDID 1153 reference code qualifiers of object identifiers", ("BR-CL-07",)),
    ("untdid4451.txt", "UNTDID 4451 text subject code qualifiers", ("BR-CL-08",)),
    ("iso6523.txt", "ISO 6523 ICD identifier scheme codes",
     ("BR-CL-10", "BR-CL-11", "BR-CL-21", "BR-CL-26")),
    ("untdid7143.txt", "UNTDID 7143 item type identification codes", ("BR-CL-13",)),
    ("iso3166.txt", "ISO 3166-1 alpha-2 country codes with 1A and XI", ("BR-CL-14", "BR-CL-15")),
    ("untdid4461.txt", "UNTDID 4461 payment means codes", ("BR-CL-16",)),
    ("uncl5305.txt", "UNCL 5305 VAT category codes", ("BR-CL-17", "BR-CL-18")),
    ("uncl5189.txt", "UNCL 5189 allowance reason codes", ("BR-CL-19",)),
    ("uncl7161.txt", "UNCL 7161 charge reason codes", ("BR-CL-20",)),
    ("vatex.txt", "CEF VATEX VAT exemption reason codes", ("BR-CL-22",)),
    ("unece20.txt", "UN/ECE Recommendation 20 unit codes with the Recommendation 21 extension",
     ("BR-CL-23",)),
    ("mimecode.txt", "MIME types of attached documents", ("BR-CL-24",)),
    ("eas.txt", "CEF EAS electronic address scheme codes", ("BR-CL-25",)),
    ("vatprefix.txt", "Country prefixes of VAT identifiers, EL for Greece among them", ("BR-CO-09",)),
)

# file, what it holds, the XRechnung variables (or rule) it joins, in order
XRECHNUNG_LISTS = (
    ("xrechnung-iso6523.txt", "ISO 6523 ICD codes of the XRechnung extension, DiGA codes first",
     ("DIGA-CODES", "ISO-6523-ICD-CODES")),
    ("xrechnung-eas.txt", "CEF EAS codes of the XRechnung extension, DiGA codes first",
     ("DIGA-CODES", "CEF-EAS-CODES")),
    ("xrechnung-untdid7143.txt", "UNTDID 7143 codes of the XRechnung CVD guideline, CVD first",
     ("CVD-CODE", "UNTDID-7143-CODES")),
    ("cvdvehicle.txt", "Vehicle categories of the XRechnung CVD guideline", ("CVD-VEHICLE-CATEGORY",)),
    ("cva.txt", "Clean vehicle attribute values of the XRechnung CVD guideline", ("CVA-CODES",)),
    ("xrechnung-mimecode.txt", "MIME types of attached documents in the XRechnung extension",
     ("BR-DEX-01",)),
)

SPACED = re.compile(r"contains\('([^']*)',\s*concat\(")
EQUALS = re.compile(r"@mimeCode\s*=\s*'([^']*)'")
QUOTED = re.compile(r"'([^']*)'")


def searched(rule, test):
    """What an assert's test looks codes up in: the string it searches with
    contains(' ' + code + ' '), or the list of values it compares @mimeCode
    with."""
    spaced = SPACED.findall(test)
    if len(spaced) == 1:
        return spaced[0]
    compared = EQUALS.findall(test)
    if compared and not spaced:
        return compared
    raise Refused(f"{rule}: no single code list in its test")


def asserts(root):
    return {a.get("id"): a.get("test") for a in root.iter(SCHEMATRON + "assert")}


def variables(root):
    return {v.get("name"): v.get("value") for v in root.iter(SCHEMATRON + "let")}


def rule_list(rules, tests):
    lists = []
    for rule in rules:
        if rule not in tests:
            raise Refused(f"{rule}: not in the rule set")
        lists.append(searched(rule, tests[rule]))
    if any(codes != lists[0] for codes in lists):
        raise Refused(f"{', '.join(rules)}: their lists differ")
    return lists[0]


def variable_list(name, values):
    """A variable's string, or its sequence of strings as a list."""
    if name not in values:
        raise Refused(f"{name}: not a variable of the XRechnung set")
    value = values[name].strip()
    quoted = QUOTED.findall(value)
    return quoted if value.startswith("(") else quoted[0]


def codes_and_notes(found):
    """The codes a test finds and what to say of the list: a code the
    string holds without a blank on both sides is never found, and where
    two blanks meet, the empty code is."""
    if isinstance(found, list):
        return found, []
    codes = [code for code in found.split() if f" {code} " in found]
    notes = [f"{code} is never found: it lacks a blank on one side"
             for code in found.split() if code not in codes]
    if "  " in found:
        codes.append('""')
        notes.append('the empty code, written "", is found: two blanks meet in the list')
    return codes, notes


def files(rulesets_dir):
    en16931 = asserts(read_xml(rulesets_dir / EN16931)[1])
    xrechnung = asserts(read_xml(rulesets_dir / XRECHNUNG)[1])
    values = variables(read_xml(rulesets_dir / XRECHNUNG_VARIABLES)[1])
    result = {}
    for name, what, rules in EN16931_LISTS:
        found = rule_list(rules, en16931)
        result[name] = (what, f"the tests of {', '.join(rules)} in {EN16931}", found)
    for name, what, sources in XRECHNUNG_LISTS:
        if sources[0].startswith("BR-"):
            found, origin = rule_list(sources, xrechnung), XRECHNUNG
        else:
            parts = [variable_list(source, values) for source in sources]
            found = parts[0] if len(parts) == 1 else "".join(parts)
            origin = XRECHNUNG_VARIABLES
        result[name] = (what, f"{' and '.join(sources)} in {origin}", found)
    lists = {}
    for name, (what, origin, found) in result.items():
        codes, notes = codes_and_notes(found)
        if not codes:
            raise Refused(f"{name}: the list is empty")
        lists[name] = (what, origin, codes, notes)
    return lists


def main(argv):
    if len(argv) not in (2, 3):
        print(__doc__.split("\n\n")[1], file=sys.stderr)
        return 2
    output = (Path(argv[2]) if len(argv) == 3
              else Path(__file__).resolve().parent.parent / "codelists")
    try:
        lists = files(Path(argv[1]))
    except Refused as reason:
        print(f"codelists.py: refused: {reason}", file=sys.stderr)
        return 1
    for name, (what, origin, codes, notes) in lists.items():
        header = f"# {what}.\n# Generated by validator/tools/codelists.py from {origin}.\n"
        header += "".join(f"# As the rule set searches it, {note}.\n" for note in notes)
        write_replacing(output / name, header + "\n".join(codes) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
