#!/usr/bin/python3
"""An HTTP peer for the SOAP client tests, written apart from gSOAP.

Listens on 127.0.0.1 at a port the system picks and prints "port N". Each
request gets the next canned reply (500 with an empty body when none is
queued) and is recorded. Commands on standard input, one a line, fields in
hex so that any bytes pass:
  reply STATUS HEX(content-type) HEX(body)  -> ok
  count                                     -> count N
  request I                                 -> req HEX(method) HEX(path) HEX(headers) HEX(body)
Headers are "Name: value" lines joined by a line feed, as received.
"""
import http.server
import sys
import threading

lock = threading.Lock()
replies = []
requests = []


def unhex(text):
    return b"" if text == "-" else bytes.fromhex(text)


def tohex(data):
    return data.hex() if data else "-"


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def handle_any(self):
        length = int(self.headers.get("Content-Length", "0") or "0")
        body = self.rfile.read(length) if length > 0 else b""
        headers = "\n".join(f"{name}: {value}" for name, value in self.headers.items())
        with lock:
            requests.append((self.command, self.path, headers, body))
            status, content_type, payload = replies.pop(0) if replies else (500, b"", b"")
        self.send_response(status)
        if content_type:
            self.send_header("Content-Type", content_type.decode("latin-1"))
        self.send_header("Content-Length", str(len(payload)))
        self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.write(payload)
        self.close_connection = True

    do_POST = handle_any
    do_GET = handle_any

    def log_message(self, *args):
        pass


def main():
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    print(f"port {server.server_address[1]}", flush=True)
    for line in sys.stdin:
        words = line.split()
        if not words:
            continue
        if words[0] == "reply" and len(words) == 4:
            with lock:
                replies.append((int(words[1]), unhex(words[2]), unhex(words[3])))
            print("ok", flush=True)
        elif words[0] == "count":
            with lock:
                print(f"count {len(requests)}", flush=True)
        elif words[0] == "request" and len(words) == 2:
            with lock:
                index = int(words[1])
                if index >= len(requests):
                    print("none", flush=True)
                    continue
                method, path, headers, body = requests[index]
            print("req", tohex(method.encode()), tohex(path.encode()), tohex(headers.encode("latin-1")),
                  tohex(body), flush=True)
        else:
            print("error", flush=True)
    server.shutdown()


if __name__ == "__main__":
    main()
