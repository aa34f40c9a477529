#!/usr/bin/env python3
"""Writes expected.tsv, the official rule sets' verdict on every document of the
differential test, for the validator's tests to hold its own verdict to.

usage: officialverdicts.py [--jobs N] [--check SCRIPT] [--output FILE]

The documents: einvoice/tests/data/*.xml and the bases and variants in
validator/tests/differential/ (base/*.xml, variants/*.xml, made by
variants.py). Each is run through SCRIPT -x --svrl DIR FILE once (SCRIPT
defaults to ../shared/rulesets/official-check.sh beside the repository),
which gives the schema's verdict and the reports of the EN 16931 and the
XRechnung rule sets at once. N runs at a time, 1 or 2 (default 2).

The file (OUTPUT defaults to validator/tests/differential/expected.tsv):
comment lines starting with "#", then a header line and one line per
document, sorted by path, tab-separated:
    file              the path from the repository's root
    sha256            of the document's bytes
    xsd               the schema's verdict: valid, invalid or malformed
    names_xrechnung   yes when the guideline identifier (BT-24) holds
                      "xrechnung" in any case, else no
    en16931_fatal, en16931_warning, xrechnung_fatal, xrechnung_warning
                      the ids of the svrl:failed-assert and
                      svrl:successful-report elements of each set's report
                      with that flag (no flag counts as fatal), sorted,
                      each once, comma-separated; "-" for none
A malformed document has no report: its id columns are "-". When a rule
set fails on a document (a dynamic error such as an element given twice
where its test wants one), its two id columns are "error": the XRechnung
set's, when the EN 16931 set alone runs through (the script is run again
without -x to tell), else all four.

Restartable: a document whose line holds its current SHA-256 is not run
again, unless the comment line naming the rule sets' SHA-256 differs (then
every document is). The file is rewritten after each document, so an
interrupted run keeps what it finished. Lines of documents that are gone
are dropped. A document larger than MAX_BYTES is refused, and a run of the
script that fails itself (no summary, a report that cannot be read) is
reported and left out; the exit status is then 1. The file is written to a
temporary file beside it and renamed over it, so a link at its name is
replaced, not followed.
"""
import argparse
import concurrent.futures
import hashlib
import re
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
from pathlib import Path

from officialrules import write_replacing

ROOT = Path(__file__).resolve().parents[2]
DIFFERENTIAL = ROOT / "validator/tests/differential"
DEFAULT_OUTPUT = DIFFERENTIAL / "expected.tsv"
DEFAULT_CHECK = ROOT.parent / "shared/rulesets/official-check.sh"
MAX_BYTES = 1024 * 1024
TIMEOUT_SECONDS = 600
SVRL = "{http://purl.oclc.org/dsdl/svrl}"
HEADER = ("file", "sha256", "xsd", "names_xrechnung", "en16931_fatal", "en16931_warning",
          "xrechnung_fatal", "xrechnung_warning")
SETS = ("en16931", "xrechnung")
GUIDELINE = ("{urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100}ExchangedDocumentContext/"
             "{urn:un:unece:uncefact:data:standard:ReusableAggregateBusinessInformationEntity:100}"
             "GuidelineSpecifiedDocumentContextParameter/"
             "{urn:un:unece:uncefact:data:standard:ReusableAggregateBusinessInformationEntity:100}ID")


class Failed(Exception):
    pass


def documents():
    """The paths of every document, from the repository's root, sorted."""
    found = []
    for folder in (ROOT / "einvoice/tests/data", DIFFERENTIAL / "base", DIFFERENTIAL / "variants"):
        found += [path.relative_to(ROOT).as_posix() for path in folder.glob("*.xml")]
    return sorted(found)


def rule_sets_digest(check):
    """The SHA-256 over the check script and the files it runs."""
    rulesets = check.parent
    digest = hashlib.sha256()
    for path in (check, rulesets / "en16931-cii/EN16931-CII-validation.xslt",
                 rulesets / "xrechnung-cii/XRechnung-CII-validation.xsl"):
        digest.update(path.read_bytes())
    return digest.hexdigest()


def read_document(relative):
    path = ROOT / relative
    if path.is_symlink() or not path.is_file() or path.stat().st_size > MAX_BYTES:
        raise Failed(f"{relative}: not a regular file of at most {MAX_BYTES} bytes")
    return path.read_bytes()


def names_xrechnung(data):
    """Whether the first guideline identifier holds "xrechnung", as the validator asks."""
    try:
        root = ET.fromstring(data)
    except ET.ParseError:
        return False
    element = root.find(GUIDELINE)
    text = "".join(element.itertext()) if element is not None else ""
    return "xrechnung" in text.lower()


def flagged_ids(svrl_path):
    """(fatal ids, warning ids) of one report."""
    try:
        root = ET.parse(svrl_path).getroot()
    except (OSError, ET.ParseError) as error:
        raise Failed(f"the report {svrl_path.name} cannot be read: {error}") from None
    fatal, warning = set(), set()
    for kind in ("failed-assert", "successful-report"):
        for hit in root.iter(SVRL + kind):
            rule = hit.get("id", "(no id)")
            flag = hit.get("flag")
            if flag in (None, "fatal", "error"):
                fatal.add(rule)
            elif flag == "warning":
                warning.add(rule)
    return fatal, warning


def joined(ids):
    return ",".join(sorted(ids)) if ids else "-"


def run_check(check, relative, folder, xrechnung):
    """The schema's verdict and whether the rule sets ran, from one run of the script.
    Raises Failed when the script itself fails (a usage or tool error, no summary)."""
    command = [str(check)] + (["-x"] if xrechnung else []) + ["--svrl", folder, str(ROOT / relative)]
    try:
        run = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                             timeout=TIMEOUT_SECONDS)
    except subprocess.TimeoutExpired:
        raise Failed(f"{relative}: no verdict within {TIMEOUT_SECONDS} s") from None
    output = run.stdout.decode("utf-8", "replace")
    summary = re.search(r"^SUMMARY xsd=(\S+) .*RESULT=(\S+)$", output, re.M)
    if not summary or (run.returncode == 2 and summary.group(2) != "ERROR"):
        raise Failed(f"{relative}: the check failed (exit {run.returncode}):\n{output}")
    xsd = {"valid": "valid", "invalid": "invalid", "not-well-formed": "malformed"}.get(
        summary.group(1))
    if xsd is None:
        raise Failed(f"{relative}: an unknown schema verdict {summary.group(1)}")
    return xsd, summary.group(2) != "ERROR"


def set_ids(folder, name):
    fatal, warning = flagged_ids(Path(folder) / f"{name}.svrl")
    return [joined(fatal), joined(warning)]


def verdict(check, relative):
    """The line of one document. Raises Failed when the run fails."""
    data = read_document(relative)
    with tempfile.TemporaryDirectory(prefix="officialverdicts-") as folder:
        xsd, ran = run_check(check, relative, folder, True)
        if xsd == "malformed":
            ids = ["-"] * 4
        elif ran:
            ids = set_ids(folder, "en16931") + set_ids(folder, "xrechnung")
        else:
            # One run applies both sets, so a failure of either fails both: the EN 16931
            # set alone tells whether it was the one.
            with tempfile.TemporaryDirectory(prefix="officialverdicts-") as alone:
                ran = run_check(check, relative, alone, False)[1]
                ids = (set_ids(alone, "en16931") if ran else ["error"] * 2) + ["error"] * 2
    return [relative, hashlib.sha256(data).hexdigest(), xsd,
            "yes" if names_xrechnung(data) else "no"] + ids


def read_lines(output, digest):
    """{file: fields} of the current file, empty when it was made with other rule sets."""
    if not output.is_file():
        return {}
    lines = output.read_text(encoding="utf-8").splitlines()
    if f"# rule sets: SHA-256 {digest}" not in lines:
        return {}
    rows = {}
    for line in lines:
        fields = line.split("\t")
        if line.startswith("#") or len(fields) != len(HEADER) or tuple(fields) == HEADER:
            continue
        rows[fields[0]] = fields
    return rows


def write_lines(output, digest, rows):
    text = ("# Generated by validator/tools/officialverdicts.py: the official verdict on each\n"
            "# document of the differential test (official-check.sh -x).\n"
            f"# rule sets: SHA-256 {digest}\n" + "\t".join(HEADER) + "\n"
            + "".join("\t".join(rows[file]) + "\n" for file in sorted(rows)))
    write_replacing(output, text)


def refresh(check, output, jobs):
    """Runs the documents without a current verdict, jobs at a time; the number that failed."""
    digest = rule_sets_digest(check)
    files = documents()
    rows = {file: fields for file, fields in read_lines(output, digest).items() if file in files}
    pending = []
    for file in files:
        if file not in rows or rows[file][1] != hashlib.sha256(read_document(file)).hexdigest():
            rows.pop(file, None)
            pending.append(file)
    write_lines(output, digest, rows)
    print(f"{len(files) - len(pending)} verdicts current, {len(pending)} to run", flush=True)
    failures = 0
    pool = concurrent.futures.ThreadPoolExecutor(max_workers=jobs)
    try:
        runs = [pool.submit(verdict, check, file) for file in pending]
        for done, run in enumerate(concurrent.futures.as_completed(runs), 1):
            try:
                fields = run.result()
            except (Failed, OSError) as error:
                print(f"officialverdicts.py: {error}", file=sys.stderr, flush=True)
                failures += 1
                continue
            rows[fields[0]] = fields
            write_lines(output, digest, rows)
            print(f"[{done}/{len(pending)}] {fields[0]}: {fields[2]} {' '.join(fields[4:])}",
                  flush=True)
    finally:
        pool.shutdown(cancel_futures=True)
    return failures


def main(arguments):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--jobs", type=int, choices=(1, 2), default=2)
    parser.add_argument("--check", type=Path, default=DEFAULT_CHECK)
    parser.add_argument("--output", type=Path, default=DEFAULT_OUTPUT)
    options = parser.parse_args(arguments)
    try:
        return 1 if refresh(options.check, options.output, options.jobs) else 0
    except (Failed, OSError) as error:
        print(f"officialverdicts.py: {error}", file=sys.stderr)
        return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
