#!/usr/bin/env python3
"""Reads a ctest JUnit report (ctest --output-junit).

ctest-report.py skips <report> <gcc|sanitized> <allow-list>
    Fails, naming each one with its reason, when a test of the report was
    skipped (or disabled) and no line of the allow-list allows it in that
    tree. A line of the list is "<gcc|sanitized|any> <test name regex>
    <reason>"; the regex must match the whole name.
ctest-report.py failed <report> <phase>
    Prints the failed tests of the phase, each with the first lines above
    its last 12 that say why (FAIL, gtest's failures), then those 12 lines
    (at most 20 tests).
"""
import re
import sys
import xml.etree.ElementTree as ET


def fail(message):
    print("ctest-report: " + message, file=sys.stderr)
    sys.exit(1)


def cases_of(report):
    try:
        return list(ET.parse(report).getroot().iter("testcase"))
    except (OSError, ET.ParseError) as error:
        fail("cannot read the JUnit report %s: %s" % (report, error))


def allowed_skips(path, tree):
    rules = []
    try:
        lines = open(path, encoding="utf-8").read().splitlines()
    except OSError as error:
        fail("cannot read the allow-list %s: %s" % (path, error))
    for number, line in enumerate(lines, 1):
        line = line.strip()
        if not line or line.startswith("#"):
            continue
        fields = line.split(None, 2)
        if len(fields) < 3 or fields[0] not in ("gcc", "sanitized", "any"):
            fail("%s:%d: expected \"<gcc|sanitized|any> <test name regex> <reason>\"" % (path, number))
        try:
            pattern = re.compile(fields[1])
        except re.error as error:
            fail("%s:%d: bad regex %s: %s" % (path, number, fields[1], error))
        if fields[0] in ("any", tree):
            rules.append(pattern)
    return rules


# gtest prints "<file>:<line>: Skipped" and the reason on the next line.
def reason_of(case):
    lines = (case.findtext("system-out") or "").splitlines()
    for i, line in enumerate(lines):
        if line.endswith(": Skipped") and i + 1 < len(lines) and lines[i + 1].strip():
            return lines[i + 1].strip()
    skipped = case.find("skipped")
    if skipped is not None and skipped.get("message"):
        return skipped.get("message")
    return case.get("status", "")


def skips(report, tree, allow):
    if tree not in ("gcc", "sanitized"):
        fail("the tree is gcc or sanitized, not %s" % tree)
    rules = allowed_skips(allow, tree)
    stray = []
    for case in cases_of(report):
        if case.get("status") not in ("notrun", "disabled"):
            continue
        name = case.get("name", "")
        if not any(rule.fullmatch(name) for rule in rules):
            stray.append("  %s: %s" % (name, reason_of(case)))
    if stray:
        fail("%d skipped test(s) not on %s for the %s tree:\n%s" % (len(stray), allow, tree, "\n".join(stray)))


def failed(report, phase):
    broken = [case for case in cases_of(report) if case.get("status") == "fail"]
    if not broken:
        return
    print("test.sh: failed in \"%s\":" % phase)
    for case in broken[:20]:
        print("  " + case.get("name", ""))
        lines = [line for line in (case.findtext("system-out") or "").splitlines() if line.strip("-")]
        tail = lines[-12:]
        # A check's reasons may stand above what it printed last: its FAIL
        # lines and gtest's failures (with the two lines that explain each)
        # come first.
        reasons = []
        for i, line in enumerate(lines[:-12]):
            if "FAIL" in line:
                reasons.append(line)
            elif line.endswith(": Failure"):
                reasons.extend(lines[i:i + 3])
        for line in reasons[:8]:
            print("    ! " + line)
        for line in tail:
            print("    | " + line)


def main():
    if len(sys.argv) == 5 and sys.argv[1] == "skips":
        skips(*sys.argv[2:])
    elif len(sys.argv) == 4 and sys.argv[1] == "failed":
        failed(*sys.argv[2:])
    else:
        fail("usage: ctest-report.py skips <report> <gcc|sanitized> <allow-list> | failed <report> <phase>")


main()
