#!/usr/bin/env python3
"""The i18n check finds exactly the problems planted in tests/i18n/fixture."""
import os
import subprocess
import sys

here = os.path.dirname(os.path.abspath(__file__))
script = os.path.join(here, "..", "..", "scripts", "check_i18n.py")
fixture = os.path.join(here, "fixture")
run = subprocess.run([sys.executable, script, "--src", os.path.join(fixture, "src"),
                      "--tables", os.path.join(fixture, "tables")],
                     capture_output=True, text=True, cwd=fixture)
lines = [l.replace(fixture + os.sep, "") for l in run.stdout.splitlines()]
want = [
    "tables/effets.json: « Lieu {a} » en: placeholders ['b'] instead of ['a']",
    "tables/scenes.json: « Présent » already in base.json",
    "tables/divers.json: « Brut » repeated within divers.json",
    "src/a.cpp:8: « Absent {x} » missing from every table",
    "src/a.cpp:9: « Partiel » missing in es",
    "src/sub/b.h:1: « Brut » missing in de, it, es",
    "check_i18n: 7 texts checked, 6 entries, 6 problems",
]
ok = run.returncode == 1 and lines == want
if not ok:
    print("exit code", run.returncode)
    print("got:\n  " + "\n  ".join(lines))
    print("want:\n  " + "\n  ".join(want))
sys.exit(0 if ok else 1)
