#!/usr/bin/env python3
"""The printer's raw TCP port for the print-path status tests.

It listens on --port, or with --port 0 on a free port the system picks (so runs of the tests
side by side never meet each other's listeners), and names its process and port in the --ready
file ("PID PORT"). It accepts one job at a time, logs its bytes (hex) to --log, finds the reply path the job
names in its '@PJL COMMENT = "..."' line, maps the Windows path onto the system root
(C:\\... -> ROOT/C/..., each component matched without regard to case where it exists) and
writes the reply file given by --reply there (through a temporary file and a rename). With
--reply none it writes nothing.
"""
import argparse
import os
import signal
import re
import shutil
import socket


def host_path(root, windows):
    m = re.match(r"^([A-Za-z]):\\(.*)$", windows)
    if not m:
        return None
    path = os.path.join(root, m.group(1).upper())
    for part in m.group(2).split("\\"):
        if not part:
            continue
        match = part
        if os.path.isdir(path):
            for name in os.listdir(path):
                if name.lower() == part.lower():
                    match = name
                    break
        path = os.path.join(path, match)
    return path


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--address", required=True)
    p.add_argument("--port", type=int, required=True)
    p.add_argument("--root", required=True)
    p.add_argument("--reply", required=True)
    p.add_argument("--log", required=True)
    p.add_argument("--ready", required=True)
    p.add_argument("--lifetime", type=float, default=300.0, help="seconds before it ends by itself")
    a = p.parse_args()
    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    s.bind((a.address, a.port))
    s.listen(4)
    # A peer whose test went away before it could stop it ends by itself. The test's process may
    # have blocked signals, which a child inherits: take them back first.
    signal.pthread_sigmask(signal.SIG_UNBLOCK, {signal.SIGALRM, signal.SIGTERM, signal.SIGINT})
    signal.signal(signal.SIGALRM, lambda *_: os._exit(0))
    signal.alarm(int(a.lifetime))
    with open(a.ready + ".tmp", "w") as f:
        f.write("%d %d" % (os.getpid(), s.getsockname()[1]))
    os.rename(a.ready + ".tmp", a.ready)
    while True:
        conn, _ = s.accept()
        data = b""
        while True:
            chunk = conn.recv(65536)
            if not chunk:
                break
            data += chunk
        conn.close()
        with open(a.log, "a") as log:
            log.write(data.hex() + "\n")
        m = re.search(rb'@PJL COMMENT = "([^"\r\n]*)"\r\n', data)
        if not m or a.reply == "none":
            continue
        target = host_path(a.root, m.group(1).decode("latin-1"))
        if not target:
            continue
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copyfile(a.reply, target + ".part")
        os.rename(target + ".part", target)


if __name__ == "__main__":
    main()
