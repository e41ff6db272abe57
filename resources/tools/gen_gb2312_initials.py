#!/usr/bin/python3
"""Generate catalogue/Gb2312Level2Initials.inc: the pinyin first letters of the
GB2312 level-two characters (rows 56 to 87, 94 cells each).

GB2312 orders its level-one characters by pinyin, so their first letters follow
from a handful of boundary codes. The level-two characters are ordered by radical
and stroke count instead and need a table. We build it from the Unicode Han
database (Unihan) as shipped by Debian's `unicode-data` package:

  kGB0      GB 2312 row/cell of a character ("5601" = lead 0xA0+56, trail 0xA0+01)
  kMandarin its customary Mandarin reading(s); the first one is the mainland reading

Each cell gets the upper-cased first letter of the first kMandarin reading with
the tone mark stripped ("bó" -> "B"), or a blank when the character has no reading
or a cell is unassigned.

The script also checks the level-one boundary codes used by GetInitials against
kMandarin and prints the characters whose reading starts with a different letter.
These are reported only: the boundaries in the code are the rule.

Usage:  /usr/bin/python3 resources/tools/gen_gb2312_initials.py [UNIHAN_DIR] [OUTPUT]
Defaults: /usr/share/unicode and catalogue/Gb2312Level2Initials.inc beside this
repository. Standard library only; the output is committed and the build does not
run this script.
"""

import bz2
import os
import sys
import unicodedata
import zipfile

FIRST_ROW = 56          # first level-two row (lead byte 0xD8)
ROW_COUNT = 32          # rows 56..87 (lead bytes 0xD8..0xF7)
CELLS = 94              # cells 1..94 (trail bytes 0xA1..0xFE)

# First code of each letter in the level-one block; must match catalogue/Initials.cpp.
LEVEL_ONE_STARTS = [
    (0xB0A1, "A"), (0xB0C5, "B"), (0xB2C1, "C"), (0xB4EE, "D"), (0xB6EA, "E"),
    (0xB7A2, "F"), (0xB8C1, "G"), (0xB9FE, "H"), (0xBBF7, "J"), (0xBFA6, "K"),
    (0xC0AC, "L"), (0xC2E8, "M"), (0xC4C3, "N"), (0xC5B6, "O"), (0xC5BE, "P"),
    (0xC6DA, "Q"), (0xC8BB, "R"), (0xC8F6, "S"), (0xCBFA, "T"), (0xCDDA, "W"),
    (0xCEF4, "X"), (0xD1B9, "Y"), (0xD4D1, "Z"),
]
LEVEL_ONE_END = 0xD7F9
LEVEL_ONE_EXCEPTIONS = {0xB2CE: "S"}  # 参 is keyed by its reading shen


def open_unihan_file(unihan_dir, name):
    """Yield the lines of one Unihan file from a directory (plain or .bz2) or a zip."""
    if os.path.isfile(unihan_dir) and zipfile.is_zipfile(unihan_dir):
        with zipfile.ZipFile(unihan_dir) as archive:
            with archive.open(name) as stream:
                for raw in stream:
                    yield raw.decode("utf-8")
        return
    plain = os.path.join(unihan_dir, name)
    if os.path.exists(plain):
        with open(plain, encoding="utf-8") as stream:
            yield from stream
        return
    packed = plain + ".bz2"
    if os.path.exists(packed):
        with bz2.open(packed, "rt", encoding="utf-8") as stream:
            yield from stream
        return
    zipped = os.path.join(unihan_dir, "Unihan.zip")
    if os.path.exists(zipped):
        yield from open_unihan_file(zipped, name)
        return
    sys.exit("Unihan file %s not found under %s" % (name, unihan_dir))


def read_field(unihan_dir, file_name, field):
    """Map code point -> value of one Unihan field."""
    values = {}
    for line in open_unihan_file(unihan_dir, file_name):
        if not line.startswith("U+"):
            continue
        parts = line.rstrip("\n").split("\t")
        if len(parts) >= 3 and parts[1] == field:
            values[int(parts[0][2:], 16)] = parts[2]
    return values


def first_letter(reading):
    """Capital first letter of a pinyin reading without its tone mark, or a blank."""
    if not reading:
        return " "
    base = unicodedata.normalize("NFD", reading)[0].upper()
    return base if "A" <= base <= "Z" else " "


def level_one_letter(code):
    if code in LEVEL_ONE_EXCEPTIONS:
        return LEVEL_ONE_EXCEPTIONS[code]
    letter = None
    for start, candidate in LEVEL_ONE_STARTS:
        if code >= start:
            letter = candidate
    return letter


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    repo = os.path.dirname(os.path.dirname(here))
    unihan_dir = sys.argv[1] if len(sys.argv) > 1 else "/usr/share/unicode"
    output = sys.argv[2] if len(sys.argv) > 2 else os.path.join(
        repo, "catalogue", "Gb2312Level2Initials.inc")

    gb0 = read_field(unihan_dir, "Unihan_OtherMappings.txt", "kGB0")
    mandarin = read_field(unihan_dir, "Unihan_Readings.txt", "kMandarin")
    by_code = {}
    for cp, rowcell in gb0.items():
        row, cell = int(rowcell[:2]), int(rowcell[2:])
        by_code[((0xA0 + row) << 8) | (0xA0 + cell)] = cp

    rows = []
    assigned = blanks = 0
    for r in range(ROW_COUNT):
        letters = []
        for c in range(1, CELLS + 1):
            code = ((0xA0 + FIRST_ROW + r) << 8) | (0xA0 + c)
            cp = by_code.get(code)
            if cp is None:
                letters.append(" ")
                continue
            assigned += 1
            letter = first_letter(mandarin.get(cp, "").split(" ")[0])
            blanks += letter == " "
            letters.append(letter)
        rows.append("".join(letters))

    with open(output, "w", encoding="ascii", newline="\n") as out:
        out.write("// Generated by resources/tools/gen_gb2312_initials.py from the Unicode Han\n")
        out.write("// database (kGB0, kMandarin); do not edit by hand.\n")
        out.write("// Pinyin first letters of the GB2312 level-two characters: one string per\n")
        out.write("// lead byte 0xD8..0xF7, one letter per trail byte 0xA1..0xFE; a blank where\n")
        out.write("// a character has no reading or the cell is unassigned.\n")
        for i, row in enumerate(rows):
            out.write('    "%s", // 0x%02X\n' % (row, 0xA0 + FIRST_ROW + i))
    print("wrote %s: %d characters, %d without a reading" % (output, assigned, blanks))

    # Level-one check: the boundaries against the readings.
    mismatches = []
    for code, cp in sorted(by_code.items()):
        if not (0xB0A1 <= code <= LEVEL_ONE_END):
            continue
        expected = level_one_letter(code)
        readings = mandarin.get(cp, "").split(" ")
        actual = first_letter(readings[0])
        if actual != expected:
            mismatches.append("  0x%04X %s %s: boundary %s, kMandarin %s"
                              % (code, chr(cp), "U+%04X" % cp, expected, " ".join(readings)))
    print("level one: %d characters differ from their first kMandarin reading" % len(mismatches))
    for line in mismatches:
        print(line)


if __name__ == "__main__":
    main()
