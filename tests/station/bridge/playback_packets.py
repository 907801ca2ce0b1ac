#!/usr/bin/env python3
"""Reads a file of recorded playback packets and prints one line per packet.

The file holds, per packet, the 12-byte packet record (u32 total length, u8
picture count, u8 audio count, u16 reserved, u32 milliseconds) followed by
the packet's bytes. A packet is a run of sub-frames, each a 12-byte header
(u16 0x01FF, u16 type, u32 value, u32 length) and its bytes, little-endian;
the audio sub-frames come first and the one picture last.

Output per packet:
  packet total=<n> audio=<n> time=<ms> subs=<type>:<value>:<length>[,...] md5=<md5 of the picture bytes>
A broken packet prints "error <reason>" and the script exits with 1.
"""
import hashlib
import struct
import sys


def fail(reason):
    print("error " + reason)
    sys.exit(1)


def main():
    data = open(sys.argv[1], "rb").read()
    offset = 0
    while offset < len(data):
        if len(data) - offset < 12:
            fail("short packet record")
        total, pictures, audio, reserved, millis = struct.unpack_from("<IBBHI", data, offset)
        offset += 12
        if pictures != 1 or reserved != 0:
            fail("picture count %d reserved %d" % (pictures, reserved))
        if len(data) - offset < total:
            fail("packet shorter than its total")
        packet = data[offset:offset + total]
        offset += total
        subs = []
        at = 0
        picture_md5 = ""
        while at < total:
            if total - at < 12:
                fail("short sub-frame header")
            marker, kind, value, length = struct.unpack_from("<HHII", packet, at)
            if marker != 0x01FF:
                fail("marker %#x" % marker)
            body = packet[at + 12:at + 12 + length]
            if len(body) != length:
                fail("sub-frame longer than the packet")
            at += 12 + length
            subs.append((kind, value, length))
            if at == total:
                if kind not in (1, 2):
                    fail("last sub-frame type %d is no picture" % kind)
                picture_md5 = hashlib.md5(body).hexdigest()
            elif kind in (1, 2) or value != 0:
                fail("audio sub-frame type %d value %d" % (kind, value))
        if len(subs) != audio + 1:
            fail("audio count %d for %d sub-frames" % (audio, len(subs)))
        print("packet total=%d audio=%d time=%d subs=%s md5=%s" % (
            total, audio, millis, ",".join("%d:%d:%d" % s for s in subs), picture_md5))


if __name__ == "__main__":
    main()
