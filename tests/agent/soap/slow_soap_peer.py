#!/usr/bin/python3
"""A SOAP server that misbehaves in time or size, written apart from gSOAP.

Usage: slow_soap_peer.py MODE BODYFILE [SECONDS]
Listens on 127.0.0.1 at a port the system picks, prints "port N" and serves
every connection on a thread of its own: it reads the request (up to the end
of the body its Content-Length announces), then answers with BODYFILE as a
"200 OK" text/xml reply in the way MODE says:
  stall    headers and the first half of the body, then nothing more while
           the connection stays open
  trickle  the HTTP head at once, then the body one byte every SECONDS
           (default 0.5)
  flood    headers without a length, then the body up to the start tag of
           the body's first element and "x" bytes without end, until the
           client hangs up
  whole    the reply at once (a peer that behaves)
  full     never accepts: the listener's queue is kept full, so that a
           client's connection attempt gets no answer
The peer runs until its standard input closes.
"""
import socket
import sys
import threading
import time


def read_request(connection):
    data = b""
    while b"\r\n\r\n" not in data:
        chunk = connection.recv(65536)
        if not chunk:
            return False
        data += chunk
    head, _, body = data.partition(b"\r\n\r\n")
    length = 0
    for line in head.split(b"\r\n")[1:]:
        name, _, value = line.partition(b":")
        if name.strip().lower() == b"content-length":
            length = int(value.strip())
    while len(body) < length:
        chunk = connection.recv(65536)
        if not chunk:
            return False
        body += chunk
    return True


def wait_for_hang_up(connection):
    try:
        while connection.recv(65536):
            pass
    except OSError:
        pass


def serve(connection, mode, body, seconds):
    try:
        if not read_request(connection):
            return
        head = b"HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=utf-8\r\nConnection: close\r\n"
        if mode == "flood":
            first = body.index(b">", body.index(b"<SOAP-ENV:Body>") + len(b"<SOAP-ENV:Body>")) + 1
            connection.sendall(head + b"\r\n" + body[:first])
            filler = b"x" * 65536
            while True:
                connection.sendall(filler)
        head += b"Content-Length: %d\r\n\r\n" % len(body)
        if mode == "stall":
            connection.sendall(head + body[: len(body) // 2])
            wait_for_hang_up(connection)
        elif mode == "trickle":
            connection.sendall(head)
            for offset in range(len(body)):
                time.sleep(seconds)
                connection.sendall(body[offset:offset + 1])
        else:
            connection.sendall(head + body)
            wait_for_hang_up(connection)
    except OSError:
        pass
    finally:
        connection.close()


def main():
    mode = sys.argv[1]
    with open(sys.argv[2], "rb") as file:
        body = file.read()
    seconds = float(sys.argv[3]) if len(sys.argv) > 3 else 0.5
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    if mode == "full":
        # Linux queues one connection beyond a backlog of 0 and drops the
        # handshakes that come after it.
        listener.listen(0)
        fillers = []
        for _ in range(2):
            filler = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            filler.setblocking(False)
            try:
                filler.connect(listener.getsockname())
            except BlockingIOError:
                pass
            fillers.append(filler)
        print(f"port {listener.getsockname()[1]}", flush=True)
        sys.stdin.read()
        return
    listener.listen(8)

    def accept():
        while True:
            connection, _ = listener.accept()
            threading.Thread(target=serve, args=(connection, mode, body, seconds), daemon=True).start()

    threading.Thread(target=accept, daemon=True).start()
    print(f"port {listener.getsockname()[1]}", flush=True)
    sys.stdin.read()


if __name__ == "__main__":
    main()
