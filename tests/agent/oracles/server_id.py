#!/usr/bin/python3
"""Server ids derived from a network identity, written from the rule itself
(not from the library): a 64-byte buffer with the 6-byte identity at 17 and 23
and the role's tag at 41, zero bytes before the last non-zero one numbered
1, 2, ..., FNV-1a 64 over that run.

Usage: server_id.py SEED COUNT
Prints COUNT address cases and COUNT MAC cases, one per line:
  address KIND IP PORT ID
  mac KIND TEXT ID
"""
import random
import sys

MASK = (1 << 64) - 1
TAGS = {1: b"", 2: b"Mtdata", 4: b"Manage"}


def fnv1a64(data):
    h = 0xCBF29CE484222325
    for b in data:
        h ^= b
        h = (h * 0x100000001B3) & MASK
    return h


def hash_buffer(buf):
    data = bytearray(buf)
    last = max((i for i, b in enumerate(data) if b), default=-1)
    if last < 0:
        return 0
    n = 0
    for i in range(last):
        if data[i] == 0:
            n = (n + 1) & 0xFF
            data[i] = n
    return fnv1a64(data[: last + 1])


def make_id(kind, value):
    if kind not in TAGS or len(value) != 6 or not any(value):
        return 0
    buf = bytearray(64)
    buf[17:23] = value
    buf[23:29] = value
    tag = TAGS[kind]
    buf[41 : 41 + len(tag)] = tag
    return hash_buffer(buf)


def main():
    rng = random.Random(int(sys.argv[1]))
    count = int(sys.argv[2])
    kinds = [1, 2, 3, 4, 0, 5]
    for _ in range(count):
        kind = rng.choice(kinds)
        octets = [rng.choice([0, rng.randrange(256)]) for _ in range(4)]
        port = rng.choice([0, 80, 5150, 65535, rng.randrange(65536)])
        value = bytes(octets) + bytes([port & 0xFF, port >> 8])
        print("address", kind, ".".join(map(str, octets)), port, make_id(kind, value))
    for _ in range(count):
        kind = rng.choice(kinds)
        value = bytes(rng.choice([0, rng.randrange(256)]) for _ in range(6))
        sep = rng.choice(["", ":", "-"])
        text = sep.join("%02x" % b if rng.random() < 0.5 else "%02X" % b for b in value)
        print("mac", kind, text, make_id(kind, value))


main()
