#!/usr/bin/python3
"""Writes the seed corpus of the text-session fuzz target: streams of server
messages as a recording server sends them on a text session (plain and LZ4
bodies, acknowledgements, observer methods, broken framing, a kick).
Run from anywhere: python3 tests/fuzz/make-text-session-corpus.py"""
import json
import os
import struct

import lz4.block

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "text_session")


def msg(method, headers, body=b"", proto=b"XATEXTSESSION/1.0", packed=False):
    wire = lz4.block.compress(body, store_size=False) if packed else body
    head = method + b" " + proto + b"\r\n" + b"".join(k + b": " + v + b"\r\n" for k, v in headers)
    head += b"Content-Length: %d\r\n" % len(wire)
    if packed:
        head += b"Content-Encoding: lz4\r\nRaw-Length: %d\r\n" % len(body)
    return head + b"\r\n" + wire


SEEDS = {
    "transactions":
        msg(b"TEXTTRANSACTION", [(b"PosID", b"5"), (b"CameraID", b"3"), (b"CompleteTransaction", b"1")],
            b"[# Start #]\r\nA\r\n[# End #]\r\n")
        + msg(b"TEXTTRANSACTION", [(b"CameraID", b"4")], b"ITEM 1\r\nITEM 2\r\n" * 20, packed=True)
        + msg(b"METADATATRANSACTION", [(b"CameraID", b"9"), (b"Content-Type", b"multipart/mixed; boundary=B")],
              b"T\r\n--B\r\nx\r\n--B--"),
    "acks_and_osd":
        msg(b"ACK", [], b"KEEPALIVE", proto=b"XATEXTSESSION/1.0 200 OK")
        + msg(b"ACK", [], b"TEXTCONNECT", proto=b"XATEXTSESSION/1.0 606 FAIL")
        + msg(b"TEXTOSDINFO", [(b"Font-Name", b"Arial"), (b"Font-Size", b"12"), (b"BG-Opacity", b"300")])
        + msg(b"ack", [(b"X", b"1")])
        + msg(b"TEXTTRANSACTION", [(b"X", b"1")], proto=b"XATEXTSESSION/2.0"),
    "observers":
        msg(b"UPDATEIVSINFO", [], b"IVSInfoType: Config\r\nIVSChannelCount: 2\r\n"
            b"IVSConfigDataLength0000: 5\r\nIVSConfigData0000: hello world\r\n")
        + msg(b"UPDATEIVSINFO", [], b"IVSInfoType: Result\r\nIVSChannelCount: 1\r\n"
              b"IVSResultDataLength0000: 900\r\nIVSResultData0000: x\r\n")
        + msg(b"PRIVACYMASKINFO", [], b"Mask: 1") + msg(b"UPDATESTREAMSTATUS", [], b"S: 1")
        + msg(b"TEXTCONNECTDATA", [], b"bin\x00ary", packed=True) + msg(b"TALKBYSOMEONE", [], b"hi")
        + msg(b"IMVCAMERAPOSITION", [(b"CameraID", b"70000"), (b"CameraPosition", b"2")])
        + msg(b"UPDATEFAILOVERINFO", [], b"FailoverIP: " + b"9" * 300 + b"\r\nFailoverPort: 1\r\n"),
    "events_and_shapes":
        msg(b"EVENTACTIONINFO", [], b"EventOccured: 1\r\nEventID: 3\r\nDateTime: 2024-1-2-3-4-5\r\n"
            b"EventType: 2\r\nEventName: A\r\nChannel: 1\r\nDescription: d\r\n")
        + msg(b"EVENTACTIONINFO", [], b"EventType: 60\r\nEventEnable: 1\r\nEventMsg: 1_2\r\nActionType: 0\r\n"
              b"MarkRegionCount: 500\r\nMarkRegion_00: r\r\n")
        + msg(b"EVENTACTIONINFO", [], b"EventType: 105\r\nEventEnable: 1\r\nActionType: 1\r\n")
        + msg(b"METADATAEXTENSION", [(b"Version", b"0"), (b"NumberOfMdx", b"9")],
              struct.pack("<QI", 1, 5) + b"1_x_2" + struct.pack("<I", 40)
              + json.dumps({"lds": [{"rc": 1}], "text": [{"ln": [{"s": "a"}]}]}).encode()[:40]
              + struct.pack("<QI", 2, 99999)),
    "bad_framing":
        b"TEXTTRANSACTION XATEXTSESSION/1.0\r\nX: 1\r\nContent-Length: -4\r\n\r\n"
        + b"TEXTTRANSACTION XATEXTSESSION/1.0\r\nContent-Length: 5\r\nContent-Encoding: lz4\r\n"
          b"Raw-Length: 70\r\n\r\n\xff\xff\xff\xff\xff"
        + b"TEXTTRANSACTION XATEXTSESSION/1.0\r\nContent-Length: 3\r\nContent-Encoding: lz4\r\n\r\nabc"
        + b"KICKBYSERVER X\r\nContent-Length: 13\r\n\r\nKickReason: 4",
}

os.makedirs(OUT, exist_ok=True)
for name, data in SEEDS.items():
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data)
