#!/usr/bin/env python3
"""A stand-in SNMP version 1 agent for the device-services tests.

It listens on ADDRESS:161 (UDP), decodes every request with its own BER reader, logs each
datagram as a line of hex to --log, and answers GET requests from a JSON table:
  {"1.3.6.1.2.1.1.2.0": ["oid", "1.3.6.1.4.1.47152.1.1.1.1.1.10.1.1"],
   "1.3.6.1.2.1.25.2.3.1.5.1": ["int", 512], "...": ["str", "text"], "...": ["raw", "41", "00ffffffff"]}
A key ending in ".*" answers every OID below it (a table without end). An OID missing from the
table gets noSuchName (error status 2, index 1). --mode picks what it does besides: normal,
silent, community (answers with the community "private"), stale:N (each answer is preceded by N
answers carrying the previous request id), and damaged:KIND (the answer is spoiled: lenpast,
truncated, tag, emptylist, longoid, zero).
--delay S sends every answer S seconds after its request came, as a slow device does: each
datagram is answered, so the tries a client sends again are answered late too. With --together
the answers to a request's later tries go out right after the answer to its first one (a device
that works through the copies of a request it queued meanwhile). --forward HOST
makes it a slow link in front of a real agent: every request goes on to HOST:161 and the real
agent's answers come back after the delay (the table is not used).
"""
import argparse
import heapq
import json
import os
import select
import signal
import socket
import sys
import time


def read_length(data, i):
    first = data[i]
    i += 1
    if first < 0x80:
        return first, i
    n = first & 0x7F
    if n == 0 or n > 4 or i + n > len(data):
        raise ValueError("bad length")
    value = int.from_bytes(data[i:i + n], "big")
    return value, i + n


def read_tlv(data, i):
    if i + 2 > len(data):
        raise ValueError("short")
    tag = data[i]
    length, j = read_length(data, i + 1)
    if j + length > len(data):
        raise ValueError("past end")
    return tag, data[j:j + length], j + length


def children(content):
    out, i = [], 0
    while i < len(content):
        tag, value, i = read_tlv(content, i)
        out.append((tag, value))
    return out


def decode_int(content):
    return int.from_bytes(content, "big", signed=True)


def decode_oid(content):
    ids = [content[0] // 40, content[0] % 40]
    v = 0
    for b in content[1:]:
        v = (v << 7) | (b & 0x7F)
        if not b & 0x80:
            ids.append(v)
            v = 0
    return ".".join(str(x) for x in ids)


def enc_length(n):
    if n < 128:
        return bytes([n])
    body = n.to_bytes((n.bit_length() + 7) // 8, "big")
    return bytes([0x80 | len(body)]) + body


def tlv(tag, content):
    return bytes([tag]) + enc_length(len(content)) + content


def enc_int(v, tag=0x02):
    n = 1
    while not -(1 << (8 * n - 1)) <= v < (1 << (8 * n - 1)):
        n += 1
    return tlv(tag, v.to_bytes(n, "big", signed=True))


def enc_oid(text):
    ids = [int(x) for x in text.strip(".").split(".")]
    out = bytearray([40 * ids[0] + ids[1]])
    for v in ids[2:]:
        groups = [v & 0x7F]
        v >>= 7
        while v:
            groups.append(0x80 | (v & 0x7F))
            v >>= 7
        out += bytes(reversed(groups))
    return tlv(0x06, bytes(out))


def value_of(entry):
    kind = entry[0]
    if kind == "int":
        return enc_int(entry[1])
    if kind == "str":
        return tlv(0x04, entry[1].encode("latin-1"))
    if kind == "oid":
        return enc_oid(entry[1])
    if kind == "raw":
        return tlv(int(entry[1], 16), bytes.fromhex(entry[2]))
    raise ValueError(kind)


def look_up(table, name):
    if name in table:
        return table[name]
    for key, value in table.items():
        if key.endswith(".*") and name.startswith(key[:-1]):
            return value
    return None


def response(community, request_id, status, index, name, value):
    binding = tlv(0x30, tlv(0x30, enc_oid(name) + value))
    pdu = tlv(0xA2, enc_int(request_id) + enc_int(status) + enc_int(index) + binding)
    return tlv(0x30, enc_int(0) + tlv(0x04, community) + pdu)


def spoil(kind, answer, community, request_id, name):
    if kind == "lenpast":  # the outer length runs past the datagram
        return answer[:1] + bytes([0x82, 0x7F, 0xFF]) + answer[2:]
    if kind == "truncated":
        return answer[: len(answer) // 2]
    if kind == "tag":  # a GetRequest where the response belongs
        i = answer.index(b"\xA2")
        return answer[:i] + b"\xA0" + answer[i + 1:]
    if kind == "emptylist":
        pdu = tlv(0xA2, enc_int(request_id) + enc_int(0) + enc_int(0) + tlv(0x30, b""))
        return tlv(0x30, enc_int(0) + tlv(0x04, community) + pdu)
    if kind == "longoid":  # an identifier value of 33 components
        return response(community, request_id, 0, 0, name, enc_oid(".".join(["1", "3"] + ["6"] * 31)))
    if kind == "zero":
        return b""
    raise ValueError(kind)


def answer_of(a, table, data, log):
    """The answer a request gets, or None when it gets none."""
    if a.mode == "silent":
        return None
    try:
        tag, message, _ = read_tlv(data, 0)
        version, community, pdu = children(message)
        pdu_tag, pdu_content = pdu
        request_id, _, _, bindings = children(pdu_content)
        first = children(bindings[1])[0]
        name = decode_oid(children(first[1])[0][1])
    except (ValueError, IndexError) as e:
        log.write("undecodable: %s\n" % e)
        return None
    rid = decode_int(request_id[1])
    answer_community = b"private" if a.mode == "community" else community[1]
    value = look_up(table, name)
    if value is not None:
        answer = response(answer_community, rid, 0, 0, name, value_of(value))
    else:
        answer = response(answer_community, rid, 2, 1, name, tlv(0x05, b""))
    out = []
    if a.mode.startswith("stale:"):
        for _ in range(int(a.mode.split(":")[1])):
            out.append(response(answer_community, rid - 1, 0, 0, name, tlv(0x05, b"")))
    if a.mode.startswith("damaged:"):
        answer = spoil(a.mode.split(":")[1], answer, answer_community, rid, name)
    out.append(answer)
    return out


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--address", required=True)
    p.add_argument("--port", type=int, default=161)
    p.add_argument("--table", required=True)
    p.add_argument("--log", required=True)
    p.add_argument("--ready", required=True)
    p.add_argument("--lifetime", type=float, default=300.0, help="seconds before it ends by itself")
    p.add_argument("--mode", default="normal")
    p.add_argument("--delay", type=float, default=0.0, help="seconds before each answer is sent")
    p.add_argument("--together", action="store_true", help="answer a request's later tries with its first")
    p.add_argument("--forward", default="", help="a real agent's address to relay to")
    a = p.parse_args()
    with open(a.table) as f:
        table = {k.strip("."): v for k, v in json.load(f).items()}
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.bind((a.address, a.port))
    relay = None
    if a.forward:
        relay = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        relay.connect((a.forward, 161))
    # A peer whose test went away before it could stop it ends by itself. The test's process may
    # have blocked signals, which a child inherits: take them back first.
    signal.pthread_sigmask(signal.SIG_UNBLOCK, {signal.SIGALRM, signal.SIGTERM, signal.SIGINT})
    signal.signal(signal.SIGALRM, lambda *_: os._exit(0))
    signal.alarm(int(a.lifetime))
    with open(a.ready + ".tmp", "w") as f:
        f.write(str(os.getpid()))
    os.rename(a.ready + ".tmp", a.ready)
    log = open(a.log, "a")
    due = []  # (time, order, datagram, peer): answers waiting for their moment
    order = 0
    first_due = {}  # request datagram -> when its first answer goes out (--together)
    client = None
    while True:
        wait = max(0.0, due[0][0] - time.monotonic()) if due else None
        readable, _, _ = select.select([s] + ([relay] if relay else []), [], [], wait)
        now = time.monotonic()
        if s in readable:
            data, client = s.recvfrom(65535)
            log.write(data.hex() + "\n")
            log.flush()
            if relay:
                relay.send(data)
            else:
                when = now + a.delay
                if a.together:
                    when = first_due.setdefault(data, when)
                    if when < now:  # a try of a request answered long ago: a new request
                        when = first_due[data] = now + a.delay
                for answer in answer_of(a, table, data, log) or []:
                    heapq.heappush(due, (when, order, answer, client))
                    order += 1
        if relay and relay in readable:
            try:
                answer = relay.recv(65535)
            except OSError:  # the real agent is not there (yet): its port is unreachable
                answer = None
            if answer is not None and client:
                heapq.heappush(due, (now + a.delay, order, answer, client))
                order += 1
        while due and due[0][0] <= time.monotonic():
            _, _, answer, peer = heapq.heappop(due)
            s.sendto(answer, peer)


if __name__ == "__main__":
    sys.exit(main())
