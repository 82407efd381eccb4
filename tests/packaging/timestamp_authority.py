#!/usr/bin/env python3
"""A local RFC 3161 timestamp authority for the signing test: answers each POSTed query with
`openssl ts -reply`, on a free loopback port that it prints on its first line.

  timestamp_authority.py CONFIG    (an openssl ts configuration naming the TSA key and certificate)
"""

import http.server
import subprocess
import sys
import tempfile


class Authority(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        if not 0 < length <= 65536:
            self.send_error(400, "a query of 1 to 65536 bytes")
            return
        query = self.rfile.read(length)
        with tempfile.NamedTemporaryFile() as q, tempfile.NamedTemporaryFile() as r:
            q.write(query)
            q.flush()
            made = subprocess.run(["openssl", "ts", "-reply", "-config", sys.argv[1],
                                   "-queryfile", q.name, "-out", r.name],
                                  capture_output=True, timeout=30)
            reply = r.read()
        if made.returncode != 0 or not reply:
            self.send_error(500, made.stderr.decode(errors="replace")[:200])
            return
        self.send_response(200)
        self.send_header("Content-Type", "application/timestamp-reply")
        self.send_header("Content-Length", str(len(reply)))
        self.end_headers()
        self.wfile.write(reply)

    def log_message(self, *args):
        pass


def main():
    server = http.server.HTTPServer(("127.0.0.1", 0), Authority)
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
