#!/usr/bin/env python3
"""Round trip of every management operation element through `xasoap read`.

The lists in operations/*.txt name each operation with whether a strict read
of its empty request and response must fail for a missing required member
(written from the service's message tables, not from the header). For each
element this checks:
  - the empty element reads leniently (rc 0) and is written back as
    np:<op> / np:<op>Response;
  - written back, every member holds its default: numbers 0, booleans
    false, texts and literal XML empty, optional members absent;
  - read strictly it fails with SOAP_OCCURS (44) exactly when it has a
    required member;
  - with every number and boolean it writes filled with a value of its own,
    it reads back and is written back unchanged: members land in their own
    fields and come out in the same order.
Prints one line per failure and ends 1 when any failed.
"""
import argparse
import glob
import os
import sys
import xml.etree.ElementTree as ET

from xasoap_read import read_management, xasoap_np

SOAP_OCCURS = 44

def read_lists(folder):
    rows = []
    for path in sorted(glob.glob(os.path.join(folder, "*.txt"))):
        with open(path, encoding="utf-8") as f:
            for number, line in enumerate(f, 1):
                line = line.split("#", 1)[0].strip()
                if not line:
                    continue
                fields = line.split()
                if len(fields) != 4 or fields[1] not in ("stub", "-") \
                        or fields[2] not in ("yes", "no") or fields[3] not in ("yes", "no"):
                    raise SystemExit(f"{path}:{number}: expected 'operation stub|- yes|no yes|no'")
                rows.append((os.path.basename(path), fields[0], fields[1] == "stub",
                             fields[2] == "yes", fields[3] == "yes"))
    return rows


class Reader:
    def __init__(self, tool, np):
        self.tool, self.np = tool, np

    def read(self, body, strict=False):
        """Returns (rc, element written back or None)."""
        return read_management(self.tool, self.np, body, strict)


def fill(element, counter):
    """Gives every number and boolean leaf a value of its own; returns how many."""
    filled = 0
    for child in element:
        if len(child):
            filled += fill(child, counter)
            continue
        text = (child.text or "").strip()
        if text == "0":
            counter[0] += 1
            child.text = str(counter[0] % 120 + 1)
            filled += 1
        elif text == "false":
            child.text = "true"
            filled += 1
    return filled


def not_defaults(element, path=""):
    """The leaves and attributes written with a value other than a default."""
    found = []
    for key, value in element.attrib.items():
        if value not in ("", "0", "false") and not key.endswith("}type") and not key.startswith("{http://www.w3"):
            found.append(f"{path}@{key}={value}")
    for child in element:
        where = f"{path}/{child.tag.rsplit('}', 1)[-1]}"
        if len(child):
            found += not_defaults(child, where)
        elif (child.text or "").strip() not in ("", "0", "false"):
            found.append(f"{where}={child.text.strip()}")
        else:
            found += not_defaults(child, where)
    return found


def shape(element):
    """The element as nested tuples: local tag, attributes but xmlns, text, children."""
    def local(tag):
        return tag.rsplit("}", 1)[-1]
    attributes = tuple(sorted((local(k), v) for k, v in element.attrib.items()))
    return (local(element.tag), attributes, (element.text or "").strip(),
            tuple(shape(child) for child in element))


def serialize(element):
    return ET.tostring(element, encoding="unicode")


def check(reader, np, name, required):
    failures = []
    empty = f"<np:{name}></np:{name}>"
    rc, written = reader.read(empty)
    if rc != 0 or written is None:
        return [f"{name}: empty element read leniently gives rc {rc}"]
    if written.tag != f"{{{np}}}{name}":
        failures.append(f"{name}: written back as {written.tag}")
    for leaf in not_defaults(written):
        failures.append(f"{name}: the empty element read leniently holds {leaf}")
    rc, _ = reader.read(empty, strict=True)
    expected = SOAP_OCCURS if required else 0
    if rc != expected:
        failures.append(f"{name}: strict read of the empty element gives rc {rc}, expected {expected}")
    counter = [0]
    if fill(written, counter):
        sent = shape(written)
        rc, again = reader.read(serialize(written))
        if rc != 0 or again is None:
            failures.append(f"{name}: filled element read gives rc {rc}")
        elif shape(again) != sent:
            failures.append(f"{name}: filled element written back differs:\n  sent {sent}\n  got  {shape(again)}")
    return failures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--xasoap", required=True)
    parser.add_argument("--lists", required=True)
    args = parser.parse_args()
    np = xasoap_np(args.xasoap)
    ET.register_namespace("np", np)
    rows = read_lists(args.lists)
    names = [row[1] for row in rows]
    duplicates = sorted({n for n in names if names.count(n) > 1})
    failures = [f"listed twice: {n}" for n in duplicates]
    reader = Reader(args.xasoap, np)
    for _, operation, _, request_required, response_required in rows:
        failures += check(reader, np, operation, request_required)
        failures += check(reader, np, operation + "Response", response_required)
    for failure in failures:
        print(failure)
    print(f"{len(rows)} operations, {2 * len(rows)} elements, {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
