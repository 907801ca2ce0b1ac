#!/usr/bin/python3
"""The POS settings methods of a recording server, for the station's tests.

Written apart from the C++ fake server and from the client, on Python's
standard library only, so that a mistake in the chained part lengths cannot
hide in code both sides share.

  pos_settings_peer.py SOURCES_FILE

SOURCES_FILE holds what QUERYPOSSETTING answers: a first line
"Next-PosID: N", then one line per part: "source KEY=VALUE|KEY=VALUE..." or
"assoc KEY=VALUE|...". The peer listens on 127.0.0.1, prints "port N", and
prints one line per request it served:

  QUERYPOSSETTING cseq=N want=V ack=HEX
  SETPOSSETTING cseq=N poscount=N status=ok|REASON parts=HEX,HEX,...

HEX is a part's bytes (without its Content-Length line) or the
acknowledgement, in hexadecimal ("-" for none).
"""
import socket
import socketserver
import sys
import threading


def hexed(data):
    return data.hex() if data else "-"


def read_head(stream):
    head = b""
    while not head.endswith(b"\r\n\r\n"):
        byte = stream.read(1)
        if not byte:
            return None
        head += byte
    return head.decode("latin-1")


def header(text, name):
    for line in text.split("\r\n"):
        if line.startswith(name + ":"):
            return line[len(name) + 1:].strip()
    return None


def load_parts(path):
    with open(path, encoding="utf-8") as f:
        lines = [line.rstrip("\n") for line in f if line.strip()]
    next_pos_id = lines[0].split(":", 1)[1].strip()
    parts = []
    count = 0
    for line in lines[1:]:
        kind, _, fields = line.partition(" ")
        text = "".join("%s: %s\r\n" % tuple(field.split("=", 1)) for field in fields.split("|") if field)
        parts.append(text.encode("latin-1"))
        count += kind == "source"
    return next_pos_id, count, parts


class Handler(socketserver.StreamRequestHandler):
    def handle(self):
        head = read_head(self.rfile)
        if head is None:
            return
        method = head.split(" ", 1)[0]
        cseq = header(head, "CSeq")
        if method == "QUERYPOSSETTING":
            self.query(head, cseq)
        elif method == "SETPOSSETTING":
            self.set(head, cseq)
        else:
            self.wfile.write(b"XASP/2.0 501 Not Implemented\r\nCSeq: %s\r\n\r\n" % cseq.encode())

    def query(self, head, cseq):
        next_pos_id, count, parts = self.server.answer
        # Close the chain from its end: each part announces the next one's
        # length, the last one 0.
        chained = [b""] * len(parts)
        following = 0
        for i in range(len(parts) - 1, -1, -1):
            chained[i] = parts[i] + b"Content-Length: %d\r\n\r\n" % following
            following = len(chained[i])
        first = len(chained[0]) if chained else 0
        reply = ("XASP/2.0 200 OK\r\nCSeq: %s\r\nNext-PosID: %s\r\nPos-Count: %d\r\nContent-Length: %d\r\n\r\n"
                 % (cseq, next_pos_id, count, first)).encode()
        self.wfile.write(reply + b"".join(chained))
        self.request.settimeout(5)
        try:
            ack = read_head(self.rfile) or ""
        except socket.timeout:
            ack = ""
        self.server.report("QUERYPOSSETTING cseq=%s want=%s ack=%s"
                           % (cseq, header(head, "Want-DeletedPos"), hexed(ack.encode("latin-1"))))

    def set(self, head, cseq):
        self.request.settimeout(5)
        status = "ok"
        parts = []
        length_text = header(head, "Content-Length")
        if "Content-Length: " in head:
            status = "head-has-blank-after-Content-Length"
        length = int(length_text)
        while length > 0:
            data = self.rfile.read(length)
            if len(data) != length:
                status = "short-part"
                break
            text = data.decode("latin-1")
            if not text.endswith("\r\n\r\n"):
                status = "part-without-empty-line"
                break
            body, _, tail = text[:-4].rpartition("Content-Length: ")
            if not tail.isdigit() or not body.endswith("\r\n") and body:
                status = "part-without-length"
                break
            parts.append(body.encode("latin-1"))
            length = int(tail)
        sources = sum(1 for part in parts if part.startswith(b"PosId:"))
        associations = sum(int(header(part.decode("latin-1"), "Association-Count") or 0)
                           for part in parts if part.startswith(b"PosId:"))
        if status == "ok" and (sources != int(header(head, "Pos-Count")) or sources + associations != len(parts)):
            status = "part-count-mismatch"
        self.wfile.write(b"XASP/2.0 200 OK\r\nCSeq: %s\r\n\r\n" % cseq.encode())
        self.server.report("SETPOSSETTING cseq=%s poscount=%s status=%s parts=%s"
                           % (cseq, header(head, "Pos-Count"), status,
                              ",".join(hexed(part) for part in parts) or "-"))


class Server(socketserver.ThreadingTCPServer):
    allow_reuse_address = True
    daemon_threads = True

    def __init__(self, answer):
        super().__init__(("127.0.0.1", 0), Handler)
        self.answer = answer
        self.lock = threading.Lock()

    def report(self, line):
        with self.lock:
            print(line, flush=True)


def main():
    server = Server(load_parts(sys.argv[1]))
    print("port %d" % server.server_address[1], flush=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    # Serves until its standard input ends.
    sys.stdin.read()
    server.shutdown()


if __name__ == "__main__":
    main()
