#!/usr/bin/python3
"""Server side of an XATEXTSESSION/1.0 session for the station's tests.

Written apart from the C++ peer (framing, Content-Length and LZ4 with
python3-lz4), so the two cannot share a mistake. It listens on 127.0.0.1,
prints "port N", then obeys one command per line on standard input and
answers one line on standard output. Byte strings travel as hex ("-" for an
empty one):

  accept MS                      -> ok | timeout
  send METHOD PROTO HEADERS BODY LZ4 CLEN RAWLEN -> ok
        HEADERS: "name: value" lines joined by LF; LZ4: 0 or 1;
        CLEN, RAWLEN: "-" for the right value, "none" to leave it out, or a number
  raw BYTES                      -> ok
  read MS                        -> msg LINE HEAD BODY | timeout | closed
  waitclosed MS                  -> closed | timeout
  close                          -> ok
"""
import re
import socket
import sys

import lz4.block


def unhex(text):
    return b"" if text == "-" else bytes.fromhex(text)


def tohex(data):
    return data.hex() if data else "-"


class Peer:
    def __init__(self):
        self.listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(1)
        self.conn = None
        self.buffer = b""
        self.closed = False

    def accept(self, ms):
        self.listener.settimeout(ms / 1000.0)
        try:
            self.conn, _ = self.listener.accept()
        except socket.timeout:
            return "timeout"
        return "ok"

    def send(self, method, proto, headers, body, use_lz4, clen, rawlen):
        wire = lz4.block.compress(body, store_size=False) if use_lz4 else body
        lines = [method + b" " + proto]
        for line in headers.split(b"\n") if headers else []:
            name, _, value = line.partition(b": ")
            lines.append(name + b": " + value)
        if clen != "none":
            lines.append(b"Content-Length: " + (str(len(wire)) if clen == "-" else clen).encode())
        if use_lz4:
            lines.append(b"Content-Encoding: lz4")
            if rawlen != "none":
                lines.append(b"Raw-Length: " + (str(len(body)) if rawlen == "-" else rawlen).encode())
        self.conn.sendall(b"\r\n".join(lines) + b"\r\n\r\n" + wire)
        return "ok"

    def fill(self, deadline_ms):
        """Receive more bytes; False on time-out or end of connection."""
        if self.closed:
            return False
        self.conn.settimeout(deadline_ms / 1000.0)
        try:
            data = self.conn.recv(65536)
        except socket.timeout:
            return False
        except OSError:
            data = b""
        if not data:
            self.closed = True
            return False
        self.buffer += data
        return True

    def take_until(self, terminator, ms):
        while terminator not in self.buffer:
            if not self.fill(ms):
                return None
        end = self.buffer.index(terminator) + len(terminator)
        part, self.buffer = self.buffer[:end], self.buffer[end:]
        return part

    def take(self, count, ms):
        while len(self.buffer) < count:
            if not self.fill(ms):
                return None
        part, self.buffer = self.buffer[:count], self.buffer[count:]
        return part

    def read(self, ms):
        line = self.take_until(b"\r\n", ms)
        if line is None:
            return "closed" if self.closed else "timeout"
        head = self.take_until(b"\r\n\r\n", ms)
        if head is None:
            return "closed" if self.closed else "timeout"
        match = re.search(rb"^Content-Length:\s*(\d+)", head, re.M)
        body = b""
        if match and int(match.group(1)) > 0:
            body = self.take(int(match.group(1)), ms)
            if body is None:
                return "closed" if self.closed else "timeout"
        return "msg %s %s %s" % (tohex(line[:-2]), tohex(head), tohex(body))

    def wait_closed(self, ms):
        self.buffer = b""
        while not self.closed:
            if not self.fill(ms) and not self.closed:
                return "timeout"
            self.buffer = b""
        return "closed"

    def close(self):
        if self.conn:
            self.conn.close()
        self.conn = None
        self.closed = True
        return "ok"


def main():
    peer = Peer()
    print("port %d" % peer.listener.getsockname()[1], flush=True)
    for command in sys.stdin:
        words = command.split()
        if not words:
            continue
        op = words[0]
        if op == "accept":
            answer = peer.accept(int(words[1]))
        elif op == "send":
            answer = peer.send(unhex(words[1]), unhex(words[2]), unhex(words[3]), unhex(words[4]),
                               words[5] == "1", words[6], words[7])
        elif op == "raw":
            peer.conn.sendall(unhex(words[1]))
            answer = "ok"
        elif op == "read":
            answer = peer.read(int(words[1]))
        elif op == "waitclosed":
            answer = peer.wait_closed(int(words[1]))
        elif op == "close":
            answer = peer.close()
        else:
            answer = "error unknown command"
        print(answer, flush=True)


if __name__ == "__main__":
    main()
