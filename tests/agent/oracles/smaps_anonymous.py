#!/usr/bin/python3
"""Private memory of a process from a smaps_rollup file, by the kernel's own
field names: its anonymous memory, Anonymous + Swap, each in kB.

Usage: smaps_anonymous.py PATH
Prints the sum in bytes, or "none" when a field is missing.
"""
import re
import sys

fields = {}
with open(sys.argv[1], encoding="ascii") as rollup:
    for line in rollup:
        match = re.fullmatch(r"(\w+):\s+(\d+) kB\n?", line)
        if match:
            fields[match.group(1)] = int(match.group(2))
wanted = ("Anonymous", "Swap")
if all(name in fields for name in wanted):
    print(sum(fields[name] for name in wanted) * 1024)
else:
    print("none")
