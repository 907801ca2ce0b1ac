#!/usr/bin/python3
"""A REST management server for the agent tests, written apart from the agent.

Serves the four resources of a REST management server from an installation
file (JSON, the first argument):
  {"accounts": {"user": "password", ...},
   "keys": {...},        reply of POST /api/authentication_keys
   "services": {...},    reply of GET /api/services
   "devices": {...},     reply of GET /api/services/all/devices?embed=components
   "profiles": {"D/C": {...}, ...}}
                         reply of GET /api/services/recording/devices/D/components/C/stream_profiles
Requests need HTTP Basic credentials of an account (else 401); an unknown
path or a missing reply is 404. Listens on 127.0.0.1 at a port the system
picks and prints "port N". Commands on standard input, one a line:
  fault KIND [PATH-PREFIX]  -> ok     replies to paths starting with the
                                      prefix (every path without one) change:
      401       status 401, no body
      500       status 500, a short text body
      text      status 200 with a body that is not JSON
      types     status 200, every "id" a number and every "port" a text
      oversize  status 200 with a 17 MiB JSON body
      chunked   the same reply sent with chunked transfer coding
      close     the same reply without a length, ended by closing
      comments  the same reply with // and /* */ comments between tokens
  clear                     -> ok     no faults any more
  requests                  -> one JSON line: [[method, path, authorization], ...]
"""
import base64
import http.server
import json
import sys
import threading

lock = threading.Lock()
faults = []
requests = []
installation = {}


def retyped(value):
    if isinstance(value, dict):
        out = {}
        for key, item in value.items():
            if key == "id" and isinstance(item, str) and item.isdigit():
                out[key] = int(item)
            elif key == "port" and isinstance(item, int):
                out[key] = str(item)
            else:
                out[key] = retyped(item)
        return out
    if isinstance(value, list):
        return [retyped(item) for item in value]
    return value


def commented(text):
    # Comments after every comma and before the first brace.
    return "/* reply */ " + text.replace(", ", ", // a comment\n")


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def reply_for(self):
        path = self.path
        if self.command == "POST" and path == "/api/authentication_keys":
            return installation.get("keys")
        if self.command != "GET":
            return None
        if path == "/api/services":
            return installation.get("services")
        if path == "/api/services/all/devices?embed=components":
            return installation.get("devices")
        prefix, suffix = "/api/services/recording/devices/", "/stream_profiles"
        if path.startswith(prefix) and path.endswith(suffix):
            parts = path[len(prefix):-len(suffix)].split("/components/")
            if len(parts) == 2:
                return installation.get("profiles", {}).get(parts[0] + "/" + parts[1])
        return None

    def authorized(self):
        header = self.headers.get("Authorization", "")
        if not header.startswith("Basic "):
            return False
        try:
            user, _, password = base64.b64decode(header[6:]).decode("utf-8").partition(":")
        except ValueError:
            return False
        return installation.get("accounts", {}).get(user) == password

    def send(self, status, body, form=None):
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        if form == "chunked":
            self.send_header("Transfer-Encoding", "chunked")
        elif form != "close":
            self.send_header("Content-Length", str(len(body)))
        self.send_header("Connection", "close")
        self.end_headers()
        if form == "chunked":
            for at in range(0, len(body), 7):
                piece = body[at:at + 7]
                self.wfile.write(b"%x\r\n" % len(piece) + piece + b"\r\n")
            self.wfile.write(b"0\r\n\r\n")
        else:
            self.wfile.write(body)
        self.close_connection = True

    def handle_any(self):
        with lock:
            requests.append([self.command, self.path, self.headers.get("Authorization", "")])
            fault = next((kind for kind, prefix in faults if self.path.startswith(prefix)), None)
        if fault == "401" or not self.authorized():
            return self.send(401, b"")
        if fault == "500":
            return self.send(500, b"server fault")
        reply = self.reply_for()
        if reply is None:
            return self.send(404, b"")
        if fault == "text":
            return self.send(200, b"<html>not json</html>")
        if fault == "types":
            reply = retyped(reply)
        if fault == "oversize":
            return self.send(200, b'{"data": [], "pad": "' + b"x" * (17 * 1024 * 1024) + b'"}')
        text = json.dumps(reply)
        if fault == "comments":
            text = commented(text)
        self.send(200, text.encode("utf-8"), fault if fault in ("chunked", "close") else None)

    do_GET = handle_any
    do_POST = handle_any

    def log_message(self, *args):
        pass


def main():
    global installation
    with open(sys.argv[1], encoding="utf-8") as f:
        installation = json.load(f)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    print(f"port {server.server_address[1]}", flush=True)
    for line in sys.stdin:
        words = line.split()
        if not words:
            continue
        if words[0] == "fault" and len(words) in (2, 3):
            with lock:
                faults.insert(0, (words[1], words[2] if len(words) == 3 else ""))
            print("ok", flush=True)
        elif words[0] == "clear":
            with lock:
                faults.clear()
            print("ok", flush=True)
        elif words[0] == "requests":
            with lock:
                print(json.dumps(requests), flush=True)
        else:
            print("error", flush=True)
    server.shutdown()


if __name__ == "__main__":
    main()
