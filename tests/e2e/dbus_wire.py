# SPDX-License-Identifier: GPL-3.0-or-later
"""A minimal D-Bus client on a Unix socket: method calls and their replies.

One connection carries every call. Reading a whole accessibility tree takes
hundreds of calls, which a process per call (busctl, gdbus) makes last tens of
seconds instead of a fraction of one. Enough for AT-SPI: arguments and replies
of any signature, errors, EXTERNAL authentication on unix:path= addresses (as
dbus-daemon and the accessibility bus's launcher give them), little-endian
messages. Signals are skipped.
"""

import os
import select
import socket
import struct
import time
import urllib.parse

_ALIGN = {"y": 1, "b": 4, "n": 2, "q": 2, "i": 4, "u": 4, "x": 8, "t": 8, "d": 8, "h": 4,
          "s": 4, "o": 4, "g": 1, "a": 4, "(": 8, "{": 8, "v": 1}
_FIXED = {"y": "B", "b": "I", "n": "h", "q": "H", "i": "i", "u": "I", "x": "q", "t": "Q",
          "d": "d", "h": "I"}
_CALL, _RETURN, _ERROR = 1, 2, 3


class DBusError(Exception):
    """The bus refused, answered with an error, closed or did not answer in time."""


def _split(signature):
    """The complete types of a signature: 'sa{sv}i' -> ['s', 'a{sv}', 'i']."""
    types, i = [], 0
    while i < len(signature):
        j = _end(signature, i)
        types.append(signature[i:j])
        i = j
    return types


def _end(signature, i):
    if signature[i] == "a":
        return _end(signature, i + 1)
    if signature[i] in "({":
        depth, j = 0, i
        while True:
            depth += {"(": 1, "{": 1, ")": -1, "}": -1}.get(signature[j], 0)
            j += 1
            if depth == 0:
                return j
    return i + 1


class _Writer:
    def __init__(self):
        self.data = bytearray()

    def pad(self, n):
        self.data += b"\0" * (-len(self.data) % n)

    def put(self, kind, value):
        c = kind[0]
        self.pad(_ALIGN[c])
        if c in _FIXED:
            self.data += struct.pack("<" + _FIXED[c], value)
        elif c in "so":
            raw = value.encode()
            self.data += struct.pack("<I", len(raw)) + raw + b"\0"
        elif c == "g":
            raw = value.encode()
            self.data += bytes([len(raw)]) + raw + b"\0"
        elif c == "v":  # value: (signature, inner value)
            self.put("g", value[0])
            self.put(value[0], value[1])
        elif c == "a":
            self.data += b"\0\0\0\0"
            length_at = len(self.data)
            element = kind[1:]
            self.pad(_ALIGN[element[0]])
            start = len(self.data)
            for item in (value.items() if element[0] == "{" else value):
                self.put(element, item)
            struct.pack_into("<I", self.data, length_at - 4, len(self.data) - start)
        elif c in "({":
            for member, item in zip(_split(kind[1:-1]), value):
                self.put(member, item)
        else:
            raise DBusError(f"cannot write type {kind}")


class _Reader:
    def __init__(self, data, offset):
        self.data = data
        self.pos = offset

    def get(self, kind):
        c = kind[0]
        self.pos += -self.pos % _ALIGN[c]
        if c in _FIXED:
            (value,) = struct.unpack_from("<" + _FIXED[c], self.data, self.pos)
            self.pos += struct.calcsize(_FIXED[c])
            return bool(value) if c == "b" else value
        if c in "so":
            (n,) = struct.unpack_from("<I", self.data, self.pos)
            value = self.data[self.pos + 4:self.pos + 4 + n].decode()
            self.pos += 5 + n
            return value
        if c == "g":
            n = self.data[self.pos]
            value = self.data[self.pos + 1:self.pos + 1 + n].decode()
            self.pos += 2 + n
            return value
        if c == "v":
            return self.get(self.get("g"))
        if c == "a":
            (n,) = struct.unpack_from("<I", self.data, self.pos)
            self.pos += 4
            element = kind[1:]
            self.pos += -self.pos % _ALIGN[element[0]]
            end = self.pos + n
            items = []
            while self.pos < end:
                items.append(self.get(element))
            return dict(items) if element[0] == "{" else items
        if c in "({":
            return tuple(self.get(member) for member in _split(kind[1:-1]))
        raise DBusError(f"cannot read type {kind}")


def _connect(address):
    for choice in address.split(";"):
        transport, _, rest = choice.partition(":")
        options = {k: urllib.parse.unquote(v)
                   for k, v in (p.split("=", 1) for p in rest.split(",") if "=" in p)}
        if transport != "unix" or "path" not in options:
            continue
        sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        try:
            sock.connect(options["path"])
        except OSError:
            sock.close()
            raise
        return sock
    raise DBusError(f"no usable transport in {address}")


class Connection:
    """One connection to a bus; every call waits at most timeout seconds for its reply."""

    def __init__(self, address, timeout=5.0):
        self.timeout = timeout
        self.sock = _connect(address)
        self.sock.settimeout(timeout)
        self.buffer = bytearray()
        self.serial = 0
        try:
            self._authenticate()
            self.call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                      "Hello")
        except BaseException:
            self.sock.close()
            raise

    def _authenticate(self):
        uid = str(os.getuid()).encode().hex()
        self.sock.sendall(b"\0AUTH EXTERNAL " + uid.encode() + b"\r\n")
        reply = b""
        while not reply.endswith(b"\r\n"):
            chunk = self.sock.recv(256)
            if not chunk:
                raise DBusError("the bus closed the connection during authentication")
            reply += chunk
        if not reply.startswith(b"OK"):
            raise DBusError(f"authentication refused: {reply!r}")
        self.sock.sendall(b"BEGIN\r\n")

    def close(self):
        self.sock.close()

    def _read_message(self, deadline):
        """(kind, serial, header fields, body values) of the next message."""
        while True:
            if len(self.buffer) >= 16:
                (body_length,) = struct.unpack_from("<I", self.buffer, 4)
                (fields_length,) = struct.unpack_from("<I", self.buffer, 12)
                header_end = 16 + fields_length + (-(16 + fields_length) % 8)
                total = header_end + body_length
                if len(self.buffer) >= total:
                    data = bytes(self.buffer[:total])
                    del self.buffer[:total]
                    if data[0:1] != b"l":
                        raise DBusError("big-endian messages are not supported")
                    fields = dict(_Reader(data, 12).get("a(yv)"))
                    body = _Reader(data, header_end)
                    values = [body.get(t) for t in _split(fields.get(8, ""))]
                    return data[1], struct.unpack_from("<I", data, 8)[0], fields, values
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self.sock], [], [], left)[0]:
                raise DBusError(f"no answer from the bus within {self.timeout:g} s")
            chunk = self.sock.recv(65536)
            if not chunk:
                raise DBusError("the bus closed the connection")
            self.buffer += chunk

    def call(self, destination, path, interface, member, signature="", *arguments):
        """Calls a method and waits for its reply: the list of its values. Late
        replies to calls that timed out and signals are skipped."""
        self.serial += 1
        body = _Writer()
        for kind, value in zip(_split(signature), arguments):
            body.put(kind, value)
        fields = [(1, ("o", path)), (2, ("s", interface)), (3, ("s", member)),
                  (6, ("s", destination))]
        if signature:
            fields.append((8, ("g", signature)))
        header = _Writer()
        header.data += struct.pack("<cBBBII", b"l", _CALL, 0, 1, len(body.data), self.serial)
        header.put("a(yv)", fields)
        header.pad(8)
        self.sock.sendall(bytes(header.data) + bytes(body.data))
        deadline = time.monotonic() + self.timeout
        while True:
            kind, _, reply_fields, values = self._read_message(deadline)
            if kind in (_RETURN, _ERROR) and reply_fields.get(5) == self.serial:
                if kind == _ERROR:
                    raise DBusError(f"{reply_fields.get(4)}: {values[0] if values else ''}")
                return values
