#!/usr/bin/env python3
"""Writes a small TrueType font whose glyphs are filled squares of known size.

usage: make_test_font.py OUT.ttf FAMILY [STYLE]

Units per em 1024 (at 128 px one unit is 1/8 px). Every letter, digit and
":" advances 640 units (80 px) and is a square from (64, 0) to (576, 512):
8 to 72 px right of its origin, 0 to 64 px above the baseline. The space
advances 320 units (40 px). Ascender 896 (112 px), descender -128 (16 px).
"""
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen


def square():
    pen = TTGlyphPen(None)
    pen.moveTo((64, 0))
    pen.lineTo((64, 512))
    pen.lineTo((576, 512))
    pen.lineTo((576, 0))
    pen.closePath()
    return pen.glyph()


def empty():
    return TTGlyphPen(None).glyph()


def main():
    out, family = sys.argv[1], sys.argv[2]
    style = sys.argv[3] if len(sys.argv) > 3 else "Regular"
    chars = [chr(c) for c in range(ord("A"), ord("Z") + 1)]
    chars += [chr(c) for c in range(ord("a"), ord("z") + 1)]
    chars += [chr(c) for c in range(ord("0"), ord("9") + 1)] + [":"]
    names = [".notdef", "space"] + ["g%04x" % ord(c) for c in chars]
    fb = FontBuilder(1024, isTTF=True)
    fb.setupGlyphOrder(names)
    cmap = {ord(" "): "space"}
    cmap.update({ord(c): "g%04x" % ord(c) for c in chars})
    fb.setupCharacterMap(cmap)
    glyphs = {".notdef": empty(), "space": empty()}
    glyphs.update({"g%04x" % ord(c): square() for c in chars})
    fb.setupGlyf(glyphs)
    metrics = {".notdef": (640, 0), "space": (320, 0)}
    metrics.update({"g%04x" % ord(c): (640, 64) for c in chars})
    fb.setupHorizontalMetrics(metrics)
    fb.setupHorizontalHeader(ascent=896, descent=-128)
    fb.setupNameTable({"familyName": family, "styleName": style})
    fb.setupOS2(sTypoAscender=896, sTypoDescender=-128, sTypoLineGap=0, usWinAscent=896, usWinDescent=128,
                fsSelection=0x40 if style == "Regular" else 0x20)
    fb.setupPost()
    fb.save(out)


if __name__ == "__main__":
    main()
