#!/usr/bin/python3
"""The 1.x protocol library stand-in's journal, read with struct.

Usage: onex_journal.py JOURNAL
  prints one line per journalled call: the operation, the target and the
  decoded record, little-endian as the library reads it:
    setTimeoutA 15 | setServerAddress - http://h:p | setPassword - (fields: 0)
    ptzControl 5 kind=14 axes=1/0/0,1/1/0,1/1/0,0/0/0 zero
      (axis blocks: enabled/direction/speed; "zero" when every byte the
       kind does not use is 0, else "dirty")
    ptzControl 5 kind=5 area=640,480,10,20,1,1,50 zero
    ptzControl 5 kind=9 value=3 zero name=Door
    setPtzPatrol 5 count=2 [North auto=1 idle=30 presets=1:5,2:6] [South ...]
    getRecordingDates 900 start=<ticks> end=<ticks> area=0 dst=480
    queryBackupDataSize 7 start=<ticks> end=<ticks>
    setEMapImage 12 format=png size=1234 md5=<hex of the picture's bytes>
"""
import hashlib
import struct
import sys

TIMEOUTS = ('setTimeoutA', 'setTimeoutB', 'setTimeoutC')
TEXTS = ('setServerAddress', 'setUserName')


def ptz(record, extra):
    kind, = struct.unpack_from('<i', record, 0)
    used = 4
    if kind in (1, 14):
        axes = [struct.unpack_from('<B3xii', record, 4 + 12 * i) for i in range(4)]
        pads = [record[5 + 12 * i:8 + 12 * i] for i in range(4)]
        used = 52
        text = 'axes=' + ','.join('%d/%d/%d' % a for a in axes)
        if any(p != b'\0\0\0' for p in pads):
            text += ' padded'
    elif kind == 2:
        text = 'stop=' + ','.join(str(b) for b in record[4:8])
        used = 8
    elif kind == 5:
        text = 'area=' + ','.join(str(v) for v in struct.unpack_from('<7i', record, 4))
        used = 32
    elif kind in (6, 8, 9, 10):
        text = 'value=%d' % struct.unpack_from('<i', record, 4)
        used = 8
    else:
        text = ''
    rest = 'zero' if all(b == 0 for b in record[used:]) else 'dirty'
    out = 'kind=%d %s %s' % (kind, text, rest) if text else 'kind=%d %s' % (kind, rest)
    if len(record) != 52:
        out += ' size=%d' % len(record)
    if extra:
        out += ' name=' + extra[0].decode('utf-8')
    return out


def patrols(fields):
    count, = struct.unpack('<I', fields[0])
    out = ['count=%d' % count]
    for i in range(0, len(fields) - 1, 2):
        name = fields[1 + i].decode('utf-8')
        packed = fields[2 + i]
        flag, idle, presets = struct.unpack_from('<BiI', packed, 0)
        pairs = [struct.unpack_from('<ii', packed, 9 + 8 * p) for p in range(presets)]
        out.append('[%s auto=%d idle=%d presets=%s]' % (name, flag, idle, ','.join('%d:%d' % p for p in pairs)))
    return ' '.join(out)


def main():
    for line in open(sys.argv[1], encoding='ascii').read().split('\n')[:-1]:
        parts = line.split('\t')
        operation, target = parts[0], parts[1]
        fields = [bytes.fromhex(f) for f in parts[2:]]
        if operation == 'setPassword' or not fields:
            text = '(fields: %d)' % len(fields) if operation == 'setPassword' else ''
        elif operation in TIMEOUTS or operation in ('outputRelayControl', 'login'):
            text = '%d' % struct.unpack('<i', fields[0])
        elif operation in TEXTS:
            text = fields[0].decode('utf-8')
        elif operation == 'ptzControl':
            text = ptz(fields[0], fields[1:])
        elif operation == 'setPtzPatrol':
            text = patrols(fields)
        elif operation == 'getRecordingDates':
            text = 'start=%d end=%d area=%d dst=%d' % struct.unpack('<qqii', fields[0] + fields[1] + fields[2] + fields[3])
        elif operation == 'setEMapImage':
            data = fields[1] if len(fields) > 1 else b''
            text = 'format=%s size=%d md5=%s' % (fields[0].decode('utf-8'), len(data), hashlib.md5(data).hexdigest())
        elif operation == 'queryBackupDataSize':
            text = 'start=%d end=%d' % struct.unpack('<qq', fields[0] + fields[1])
        else:
            text = '(fields: %d)' % len(fields)
        print(('%s %s %s' % (operation, target, text)).rstrip())


main()
