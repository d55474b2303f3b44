#!/usr/bin/env python3
"""Prints, after a test run, what each failed test said: the lines that tell
why (assertion failures, sanitizer reports, errors) and its last lines, so a
log whose end alone is kept still shows the cause.

    failure_digest.py BUILD_DIR
"""
import re
import sys
from pathlib import Path

MARKERS = re.compile(r"Failure|Expected|Which is|Value of|Actual|error|ERROR|Sanitizer|SUMMARY|runtime error|"
                     r"leak|Timeout|timed out|Segmentation|Aborted|terminate|panic|plantage", re.I)
PER_TEST = 40


def sections(log):
    name, lines, inside = None, [], False
    for line in log.splitlines():
        m = re.match(r"^\d+/\d+ Test: (.+)$", line)
        if m:
            name, lines, inside = m.group(1), [], False
            continue
        if line == "Output:":
            inside = True
            continue
        if line == "<end of output>":
            inside = False
            continue
        if inside and name:
            lines.append(line)
        if name and (line.startswith("Test Failed") or line.startswith("Test Passed")):
            yield name, line.startswith("Test Failed"), lines
            name = None


def main():
    build = Path(sys.argv[1])
    log_path = build / "Testing" / "Temporary" / "LastTest.log"
    try:
        log = log_path.read_text(errors="replace")
    except OSError as e:
        print(f"(no test log: {e})")
        return
    failed = [(n, l) for n, bad, l in sections(log) if bad]
    failed_names = set()
    listed = build / "Testing" / "Temporary" / "LastTestsFailed.log"
    if listed.exists():
        failed_names = {ln.split(":", 1)[-1] for ln in listed.read_text().split()}
    seen = {n for n, _ in failed}
    for n in sorted(failed_names - seen):  # timed out or not run: no section closed
        failed.append((n, []))
    if not failed:
        return
    print(f"== what the failed tests said ({build.name})")
    for name, lines in failed:
        lines = [l for l in lines if not l.startswith("----")]
        marked = [i for i, l in enumerate(lines) if MARKERS.search(l)][:PER_TEST - 8]
        shown = sorted(set(marked) | set(range(max(0, len(lines) - 8), len(lines))))
        print(f"-- {name}")
        for i in shown:
            print("   " + lines[i][:300])


if __name__ == "__main__":
    main()
