#!/usr/bin/env python3
# A player for the lock's tests that answers like zelm-player (every request ok, graph 1, a
# 1 s file) and, once a file is loaded, floods the lock: its pipe of notices kept full by
# three writers, and answers no request asked for.
import os
import socket
import struct
import threading

ANSWER = struct.Struct("=IIqqd")  # ok, reserved, values[2], seconds
RENDER = 2

sock = socket.socket(fileno=3)


def notices():
    chunk = b"e" * 65536
    while True:
        try:
            os.write(4, chunk)
        except BlockingIOError:
            pass


def answers():
    while True:
        sock.send(ANSWER.pack(1, 0, 1, 0, 1.0))


while True:
    request = sock.recv(65536)
    if not request:
        break
    sock.send(ANSWER.pack(1, 0, 1, 0, 1.0))
    if struct.unpack_from("=I", request)[0] == RENDER and threading.active_count() == 1:
        for flood in (notices, notices, notices, answers):
            threading.Thread(target=flood, daemon=True).start()
