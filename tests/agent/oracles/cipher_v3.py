#!/usr/bin/python3
"""The agents' version-3 text cipher, written from its description with the
standard library only: version byte 3, flags (1 compressed, 2 checksum,
4 SHA-1), then the body (random byte, integrity field, payload) scrambled
with the 8-byte key (lowest byte first) chained over the scrambled bytes.
The checksum is the 16-bit CRC Qt's qChecksum computes (ISO 3309 / X.25:
reflected polynomial 0x1021, initial 0xffff, final xor 0xffff); a compressed
payload is a 4-byte big-endian length followed by a zlib stream.

Usage: cipher_v3.py MODE KEYHEX FILE
  decrypt:          each line of FILE is Base64; prints "ok HEX" with the
                    plain bytes, or "error N" (2 version, 3 integrity or bad
                    payload), or "short".
  encrypt:          each line is the plain bytes in hex; prints Base64.
  encrypt-raw F:    (MODE is "encrypt-raw:F") each line is the payload as
                    stored, in hex; the flags F are used as they are.
"""
import base64
import binascii
import hashlib
import random
import struct
import sys
import zlib


def crc16_x25(data):
    crc = 0xFFFF
    for b in data:
        crc ^= b
        for _ in range(8):
            crc = (crc >> 1) ^ 0x8408 if crc & 1 else crc >> 1
    return crc ^ 0xFFFF


def key_bytes(keyhex):
    return int(keyhex, 16).to_bytes(8, "little")


def scramble(body, key):
    out = bytearray()
    prev = 0
    for i, b in enumerate(body):
        c = b ^ key[i % 8] ^ prev
        out.append(c)
        prev = c
    return bytes(out)


def unscramble(body, key):
    out = bytearray()
    prev = 0
    for i, c in enumerate(body):
        out.append(c ^ prev ^ key[i % 8])
        prev = c
    return bytes(out)


def seal(flags, payload, key, rng):
    integrity = b""
    if flags & 2:
        integrity = struct.pack(">H", crc16_x25(payload))
    elif flags & 4:
        integrity = hashlib.sha1(payload).digest()
    body = bytes([rng.randrange(256)]) + integrity + payload
    return bytes([3, flags]) + scramble(body, key)


def encrypt(plain, key, rng):
    packed = struct.pack(">I", len(plain)) + zlib.compress(plain, 9)
    if len(packed) < len(plain):
        return seal(1 | 2, packed, key, rng)
    return seal(2, plain, key, rng)


def decrypt(cipher, key):
    if len(cipher) < 3:
        return "short"
    if cipher[0] != 3:
        return "error 2"
    flags = cipher[1]
    rest = unscramble(cipher[2:], key)[1:]
    if flags & 2:
        if len(rest) < 2 or struct.unpack(">H", rest[:2])[0] != crc16_x25(rest[2:]):
            return "error 3"
        rest = rest[2:]
    elif flags & 4:
        if len(rest) < 20 or hashlib.sha1(rest[20:]).digest() != rest[:20]:
            return "error 3"
        rest = rest[20:]
    if flags & 1:
        if len(rest) < 4:
            return "error 3"
        (length,) = struct.unpack(">I", rest[:4])
        try:
            rest = zlib.decompress(rest[4:])
        except zlib.error:
            return "error 3"
        if len(rest) != length:
            return "error 3"
    return "ok " + rest.hex()


def main():
    mode, keyhex, path = sys.argv[1], sys.argv[2], sys.argv[3]
    key = key_bytes(keyhex)
    rng = random.Random()
    with open(path) as f:
        lines = f.read().split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    for line in lines:
        if mode == "decrypt":
            print(decrypt(base64.b64decode(line), key))
        elif mode == "encrypt":
            print(base64.b64encode(encrypt(binascii.unhexlify(line), key, rng)).decode())
        elif mode.startswith("encrypt-raw:"):
            flags = int(mode.split(":")[1])
            print(base64.b64encode(seal(flags, binascii.unhexlify(line), key, rng)).decode())


main()
