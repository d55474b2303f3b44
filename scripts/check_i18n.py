#!/usr/bin/env python3
"""Checks the translation tables against the code.

Every French text given as a literal to i18n::tr, i18n::tr_args or
i18n::tr_args_maybe in the sources must have an entry with a non-empty "en",
"de", "it" and "es" text, carrying the same {placeholders} as the French text.
The tables themselves must be objects of objects of texts, with no key
repeated within a table or across tables.

Usage: check_i18n.py [--src DIR]... [--tables DIR]
Prints each problem as "file:line: ..." and exits with 1 when there is one.
"""
import argparse
import json
import os
import re
import sys

TABLES = ["base.json", "interface.json", "effets.json", "scenes.json", "divers.json"]
LANGUAGES = ["en", "de", "it", "es"]
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".inl")
PLACEHOLDER = re.compile(r"\{([A-Za-z_][A-Za-z0-9_]*)\}")

SIMPLE_ESCAPES = {"n": "\n", "t": "\t", "r": "\r", "0": "\0", "\\": "\\", "'": "'",
                  '"': '"', "?": "?", "a": "\a", "b": "\b", "f": "\f", "v": "\v"}


def decode_literal(body):
    """The bytes of a C++ ordinary string literal's body, as text."""
    out = bytearray()
    i = 0
    while i < len(body):
        c = body[i]
        if c != "\\":
            out += c.encode("utf-8")
            i += 1
            continue
        n = body[i + 1]
        if n == "x":
            j = i + 2
            while j < len(body) and body[j] in "0123456789abcdefABCDEF":
                j += 1
            out.append(int(body[i + 2:j], 16) & 0xFF)
            i = j
        elif n in "01234567":
            j = i + 1
            while j < len(body) and j < i + 4 and body[j] in "01234567":
                j += 1
            out.append(int(body[i + 1:j], 8) & 0xFF)
            i = j
        elif n in "uU":
            width = 4 if n == "u" else 8
            out += chr(int(body[i + 2:i + 2 + width], 16)).encode("utf-8")
            i += 2 + width
        else:
            out += SIMPLE_ESCAPES.get(n, n).encode("utf-8")
            i += 2
    return out.decode("utf-8", errors="replace")


def tokens(text):
    """(kind, value, line) for identifiers, string literals and punctuation;
    comments, character literals and numbers are skipped."""
    i, line, n = 0, 1, len(text)
    while i < n:
        c = text[i]
        if c == "\n":
            line += 1
            i += 1
        elif c.isspace():
            i += 1
        elif text.startswith("//", i):
            while i < n and text[i] != "\n":
                i += 1
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            line += text.count("\n", i, end)
            i = end
        elif c == "R" and text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            paren = text.find("(", i + 2)
            delim = text[i + 2:paren]
            end = text.find(")" + delim + '"', paren)
            end = n if end < 0 else end
            yield ("raw", text[paren + 1:end], line)
            line += text.count("\n", i, end)
            i = end + len(delim) + 2
        elif c == '"':
            j = i + 1
            while j < n and text[j] != '"':
                j += 2 if text[j] == "\\" else 1
            yield ("str", decode_literal(text[i + 1:j]), line)
            i = j + 1
        elif c == "'":
            j = i + 1
            while j < n and text[j] != "'":
                j += 2 if text[j] == "\\" else 1
            i = j + 1
        elif c.isalpha() or c == "_":
            j = i
            while j < n and (text[j].isalnum() or text[j] == "_"):
                j += 1
            word = text[i:j]
            # Prefixed literals (u8"", L"", u"", U"") are not French texts for tr.
            if j < n and text[j] == '"' and word in ("u8", "u", "U", "L"):
                k = j + 1
                while k < n and text[k] != '"':
                    k += 2 if text[k] == "\\" else 1
                i = k + 1
                continue
            yield ("id", word, line)
            i = j
        elif c.isdigit():
            j = i
            while j < n and (text[j].isalnum() or text[j] in ".'_"):
                j += 1
            i = j
        elif text.startswith("::", i) or text.startswith("->", i):
            yield ("op", text[i:i + 2], line)
            i += 2
        else:
            yield ("op", c, line)
            i += 1


def literal_at(toks, k):
    """Adjacent string literals from toks[k] joined, or None."""
    parts = []
    while k < len(toks) and toks[k][0] in ("str", "raw"):
        parts.append(toks[k][1])
        k += 1
    return "".join(parts) if parts else None


def texts_in(path):
    """(line, French text) of every literal passed to tr, tr_args and tr_args_maybe."""
    with open(path, encoding="utf-8", errors="replace") as f:
        toks = list(tokens(f.read()))
    found = []
    for k, (kind, value, line) in enumerate(toks):
        if kind != "id" or value not in ("tr", "tr_args", "tr_args_maybe"):
            continue
        if k + 1 >= len(toks) or toks[k + 1][1] != "(":
            continue
        if k > 0:
            prev = toks[k - 1][1]
            if prev in (".", "->"):
                continue
            if prev == "::" and (k < 2 or toks[k - 2][1] != "i18n"):
                continue
            if toks[k - 1][0] == "id" and prev not in ("return", "case", "co_return", "co_yield"):
                continue  # a declaration such as "std::string_view tr(...)"
        start = k + 2
        if value == "tr_args_maybe":
            depth = 0
            j = start
            while j < len(toks):
                t = toks[j][1]
                if t in "([{":
                    depth += 1
                elif t in ")]}":
                    if depth == 0:
                        break
                    depth -= 1
                elif t == "," and depth == 0:
                    break
                j += 1
            if j >= len(toks) or toks[j][1] != ",":
                continue
            start = j + 1
        text = literal_at(toks, start)
        if text is not None:
            found.append((line, text))
    return found


def load_tables(folder, problems):
    merged = {}
    origin = {}
    for name in TABLES:
        path = os.path.join(folder, name)
        def pairs(items, _name=name):
            seen = {}
            for key, val in items:
                if key in seen:
                    problems.append(f"{path}: « {key} » repeated within {_name}")
                seen[key] = val
            return seen
        try:
            with open(path, encoding="utf-8") as f:
                raw = f.read()
            if raw.startswith("\ufeff"):
                problems.append(f"{path}: byte-order mark")
            table = json.loads(raw, object_pairs_hook=pairs)
        except (OSError, ValueError) as e:
            problems.append(f"{path}: unreadable ({e})")
            continue
        if not isinstance(table, dict):
            problems.append(f"{path}: not an object")
            continue
        for key, langs in table.items():
            if not isinstance(langs, dict) or not all(isinstance(v, str) for v in langs.values()):
                problems.append(f"{path}: « {key} » is not an object of texts")
                continue
            if key in origin:
                problems.append(f"{path}: « {key} » already in {origin[key]}")
            origin[key] = name
            merged[key] = langs
            if "fr" in langs:
                problems.append(f"{path}: « {key} » has a \"fr\" text")
            want = sorted(set(PLACEHOLDER.findall(key)))
            for lang in LANGUAGES:
                text = langs.get(lang, "")
                if text and sorted(set(PLACEHOLDER.findall(text))) != want:
                    problems.append(f"{path}: « {key} » {lang}: placeholders {sorted(set(PLACEHOLDER.findall(text)))} instead of {want}")
    return merged


def main():
    here = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    ap = argparse.ArgumentParser()
    ap.add_argument("--src", action="append")
    ap.add_argument("--tables", default=os.path.join(here, "assets", "i18n"))
    args = ap.parse_args()
    sources = args.src or [os.path.join(here, "src")]

    problems = []
    merged = load_tables(args.tables, problems)
    checked = 0
    for root_dir in sources:
        for root, dirs, files in os.walk(root_dir):
            dirs.sort()
            for name in sorted(files):
                if not name.endswith(SOURCE_SUFFIXES):
                    continue
                path = os.path.join(root, name)
                for line, text in texts_in(path):
                    checked += 1
                    entry = merged.get(text)
                    if entry is None:
                        problems.append(f"{path}:{line}: « {text} » missing from every table")
                        continue
                    missing = [lang for lang in LANGUAGES if not entry.get(lang)]
                    if missing:
                        problems.append(f"{path}:{line}: « {text} » missing in {', '.join(missing)}")
    for p in problems:
        print(p)
    print(f"check_i18n: {checked} texts checked, {len(merged)} entries, {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
