#!/usr/bin/env python3
"""Writes the two tables of wdflib/KneeNorm.h, octaveCellPowers and nodePowers.

kneeNorm reads powers of its exponent p and of q, the double nearest 1 / p, from two tables that a
double cannot compute to the last bit: 2^(-p f) c^(p s) rounded to the nearest double, and
(1 + k / 32)^q to 106 bits as a pair of doubles. This program computes them in decimal arithmetic of
80 digits, from the exact values of the two doubles and the table shapes that KneeNorm.h declares
(so a change there is a change here), and rounds each value once.

    tools/generate-kneenorm-tables.py HEADER            print both tables as C++
    tools/generate-kneenorm-tables.py --write HEADER    replace the tables in HEADER
    tools/generate-kneenorm-tables.py --check HEADER    exit 1 when HEADER holds other tables

The test build runs --check on wdflib/KneeNorm.h.
"""
import argparse
import re
import sys
from decimal import Decimal, localcontext

DIGITS = 80
VALUES_PER_LINE = 4


def header_constant(text, name):
    match = re.search(r"inline constexpr (?:double|int) %s = ([0-9.eE+-]+);" % name, text)
    if match is None:
        sys.exit("generate-kneenorm-tables: no constant %s in the header" % name)
    return match.group(1)


def cell_powers(p, fifths, cells_per_octave):
    """2^(-p f) c^(p s) for c = 1 + (i + 1/2) / cells, by [s = +1][f][i], s = -1 first."""
    rows = []
    for side, label in ((-1, "from 1 on"), (1, "below 1")):
        for f in range(fifths):
            values = []
            for i in range(cells_per_octave):
                centre = 1 + (Decimal(i) + Decimal("0.5")) / cells_per_octave
                values.append(float(Decimal(2) ** (-p * f) * centre ** (p * side)))
            rows.append((label, side, f, values))
    return rows


def node_powers(q, nodes_per_unit):
    """(1 + k / nodes)^q, k = 0..nodes, as the nearest double and the nearest double to the rest."""
    pairs = []
    for k in range(nodes_per_unit + 1):
        power = (1 + Decimal(k) / nodes_per_unit) ** q
        high = float(power)
        pairs.append((high, float(power - Decimal(high))))
    return pairs


def literal(value):
    return "0.0" if value == 0.0 else value.hex()


def cell_table(p_text, rows):
    lines = ["inline constexpr std::array<double, octaveCellCount> octaveCellPowers = {"]
    for label, side, f, values in rows:
        lines.append("    // %s: 2^(-%s f) c^%s%s, f = %d" % (label, p_text, "-" if side < 0 else "", p_text, f))
        for start in range(0, len(values), VALUES_PER_LINE):
            chunk = values[start:start + VALUES_PER_LINE]
            lines.append("    " + " ".join(literal(v) + "," for v in chunk))
    lines.append("};")
    return "\n".join(lines) + "\n"


def node_table(pairs):
    lines = ["inline constexpr std::array<SplitDouble, nodesPerUnit + 1> nodePowers = {{"]
    for high, low in pairs:
        lines.append("    SplitDouble{%s, %s}," % (literal(high), literal(low)))
    lines.append("}};")
    return "\n".join(lines) + "\n"


def generated_tables(header):
    p_text = header_constant(header, "kneeNormExponent")
    with localcontext() as context:
        context.prec = DIGITS
        # The exact values of the two doubles, not of their decimal spellings.
        p = Decimal(float(p_text))
        q = Decimal(float(header_constant(header, "kneeNormInverseExponent")))
        rows = cell_powers(p, int(header_constant(header, "fifths")),
                           int(header_constant(header, "cellsPerOctave")))
        pairs = node_powers(q, int(header_constant(header, "nodesPerUnit")))
    return [cell_table(p_text, rows), node_table(pairs)]


def table_spans(header):
    """Where each table's definition lies in the header, from its first line to its closing line."""
    spans = []
    for opening, closing in (("octaveCellPowers = {\n", "\n};\n"), ("nodePowers = {{\n", "\n}};\n")):
        middle = header.find(opening)
        if middle < 0:
            sys.exit("generate-kneenorm-tables: no table ending in '%s' in the header" % opening.strip())
        start = header.rfind("\n", 0, middle) + 1
        spans.append((start, header.index(closing, middle) + len(closing)))
    return spans


def first_difference(expected, found):
    for number, (want, have) in enumerate(zip(expected.splitlines(), found.splitlines()), 1):
        if want != have:
            return "line %d of the table: the header has\n  %s\nand the generator writes\n  %s" % (
                number, have, want)
    return "the tables differ in length"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    action = parser.add_mutually_exclusive_group()
    action.add_argument("--write", action="store_true", help="replace the tables in HEADER")
    action.add_argument("--check", action="store_true", help="exit 1 when HEADER holds other tables")
    parser.add_argument("header")
    args = parser.parse_args()

    with open(args.header, encoding="utf-8") as source:
        header = source.read()
    tables = generated_tables(header)

    if not (args.write or args.check):
        sys.stdout.write("".join(tables))
        return 0

    spans = table_spans(header)
    if args.check:
        for table, (start, end) in zip(tables, spans):
            if header[start:end] != table:
                print("%s: %s" % (args.header, first_difference(table, header[start:end])), file=sys.stderr)
                return 1
        print("%s: both tables are what the generator writes" % args.header)
        return 0

    for table, (start, end) in sorted(zip(tables, spans), key=lambda entry: -entry[1][0]):
        header = header[:start] + table + header[end:]
    with open(args.header, "w", encoding="utf-8") as target:
        target.write(header)
    return 0


if __name__ == "__main__":
    sys.exit(main())
