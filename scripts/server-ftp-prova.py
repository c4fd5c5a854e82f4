#!/usr/bin/python3
"""FTP server on 127.0.0.1 for the tests: one account, a random port printed on the first
line of standard output, every command received appended to a log file (passwords left
out). It stops when its standard input closes or after a time limit, whichever comes first.
With --fine it plays a slow server after every upload: "trattieni" never sends the final
reply, "goccia" sends it one character at a time; either way it first logs
"RISPOSTA FINALE TRATTENUTA"."""
import argparse
import logging
import os
import sys
import threading

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--root", required=True)
    p.add_argument("--user", required=True)
    p.add_argument("--password", required=True)
    p.add_argument("--log", required=True)
    p.add_argument("--limit", type=float, default=900.0)
    p.add_argument("--fine", choices=["normale", "trattieni", "goccia"], default="normale")
    a = p.parse_args()
    logging.basicConfig(level=logging.WARNING)

    authorizer = DummyAuthorizer()
    authorizer.add_user(a.user, a.password, a.root, perm="elradfmw")
    log = open(a.log, "a", buffering=1, encoding="utf-8")

    class Handler(FTPHandler):
        def pre_process_command(self, line, cmd, arg):
            log.write("PASS ****\n" if cmd == "PASS" else line + "\n")
            return super().pre_process_command(line, cmd, arg)

        def respond(self, resp, *args, **kwargs):
            if a.fine == "normale" or not resp.startswith("226"):
                return super().respond(resp, *args, **kwargs)
            log.write("RISPOSTA FINALE TRATTENUTA\n")
            if a.fine == "goccia":
                testo = resp + "\r\n"

                def goccia(i):
                    if i < len(testo) and self.connected:
                        self.push(testo[i])
                        self.ioloop.call_later(0.4, goccia, i + 1)

                goccia(0)

    Handler.authorizer = authorizer
    Handler.passive_ports = None
    Handler.auth_failed_timeout = 0.1
    server = FTPServer(("127.0.0.1", 0), Handler)
    print(server.address[1], flush=True)

    def stop_when_stdin_closes():
        sys.stdin.read()
        server.close_all()
        os._exit(0)

    threading.Thread(target=stop_when_stdin_closes, daemon=True).start()
    threading.Timer(a.limit, lambda: os._exit(0)).start()
    server.serve_forever(timeout=0.2)


if __name__ == "__main__":
    main()
