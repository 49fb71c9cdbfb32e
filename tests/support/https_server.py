#!/usr/bin/env python3
"""A local HTTPS server for the update tests.

Serves the folder given as the first argument with the certificate and key of the next two, on a free
port of 127.0.0.1, and prints that port on its first line. A file whose name starts with "endless" is
streamed without end and without a length, as a broken or hostile server would; one whose name starts with
"stall" is never answered (the connection and its handshake stand, nothing comes); one whose name starts
with "slow" is answered with a length of 1000 bytes, of which one comes every half second; one whose name
starts with "truncated" promises twice its length and ends the connection after its bytes, as a download
cut off mid-way.
"""
import functools
import http.server
import os
import ssl
import sys
import time


class Handler(http.server.SimpleHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def log_message(self, *args):
        pass

    def do_GET(self):
        name = os.path.basename(self.path)
        if name.startswith("stall"):
            time.sleep(3600)
            return
        if name.startswith("slow"):
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Content-Length", "1000")
            self.end_headers()
            try:
                for _ in range(1000):
                    self.wfile.write(b"s")
                    self.wfile.flush()
                    time.sleep(0.5)
            except OSError:
                pass
            return
        if name.startswith("endless"):
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.end_headers()
            chunk = b"\0" * 65536
            try:
                while True:
                    self.wfile.write(chunk)
            except OSError:
                pass
            return
        if os.path.basename(self.path).startswith("truncated"):
            path = self.translate_path(self.path)
            with open(path, "rb") as f:
                data = f.read()
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Content-Length", str(2 * len(data)))
            self.end_headers()
            self.wfile.write(data)
            self.wfile.flush()
            self.close_connection = True
            return
        super().do_GET()


def main():
    root, cert, key = sys.argv[1:4]
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(Handler, directory=root))
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
