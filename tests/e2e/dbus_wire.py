# SPDX-License-Identifier: GPL-3.0-or-later
"""A minimal D-Bus client on a Unix socket: method calls, their replies, and
monitoring what others call.

One connection carries every call. Reading a whole accessibility tree takes
hundreds of calls, which a process per call (busctl, gdbus) makes last tens of
seconds instead of a fraction of one. Enough for AT-SPI and for a tray host's
side of StatusNotifierItem: arguments and replies of any signature (variants
read as their plain values), errors, calls that expect no reply, EXTERNAL
authentication on unix:path= addresses (as dbus-daemon and the accessibility
bus's launcher give them), little-endian messages. Signals are skipped while a
call waits for its reply. Every fault is a DBusError, a Failure of the tests.
"""

import os
import select
import socket
import struct
import time
import typing
import urllib.parse

from desktop import Failure

_ALIGN = {
    "y": 1,
    "b": 4,
    "n": 2,
    "q": 2,
    "i": 4,
    "u": 4,
    "x": 8,
    "t": 8,
    "d": 8,
    "h": 4,
    "s": 4,
    "o": 4,
    "g": 1,
    "a": 4,
    "(": 8,
    "{": 8,
    "v": 1,
}
_FIXED = {
    "y": "B",
    "b": "I",
    "n": "h",
    "q": "H",
    "i": "i",
    "u": "I",
    "x": "q",
    "t": "Q",
    "d": "d",
    "h": "I",
}
# Message types, and the codes of the header fields used.
METHOD_CALL, METHOD_RETURN, ERROR = 1, 2, 3
_PATH, _INTERFACE, _MEMBER, _ERROR_NAME, _REPLY_SERIAL, _DESTINATION, _SIGNATURE = (
    1,
    2,
    3,
    4,
    5,
    6,
    8,
)
_NO_REPLY_EXPECTED = 0x1
_BUS = ("org.freedesktop.DBus", "/org/freedesktop/DBus")


class DBusError(Failure):
    """The bus refused, answered with an error, closed or did not answer in time."""


class Message(typing.NamedTuple):
    """One message read from the bus."""

    kind: int  # METHOD_CALL, METHOD_RETURN, ERROR or a signal
    fields: dict  # header field code -> value
    values: list  # the body's values

    @property
    def member(self):
        return self.fields.get(_MEMBER)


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
            for item in value.items() if element[0] == "{" else value:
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
            value = self.data[self.pos + 4 : self.pos + 4 + n].decode()
            self.pos += 5 + n
            return value
        if c == "g":
            n = self.data[self.pos]
            value = self.data[self.pos + 1 : self.pos + 1 + n].decode()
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
        options = {
            k: urllib.parse.unquote(v)
            for k, v in (p.split("=", 1) for p in rest.split(",") if "=" in p)
        }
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
        try:
            self.sock = _connect(address)
        except OSError as error:
            raise DBusError(f"cannot connect to {address}: {error}") from error
        self.sock.settimeout(timeout)
        self.buffer = bytearray()
        self.serial = 0
        try:
            self._authenticate()
            self.call(*_BUS, "org.freedesktop.DBus", "Hello")
        except BaseException:
            self.sock.close()
            raise

    def _authenticate(self):
        # The bus compares this uid with the one the kernel gives for the socket's
        # peer; which users it lets in is its configuration's choice (desktop.py).
        uid = str(os.getuid()).encode().hex()
        try:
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
        except OSError as error:
            raise DBusError(f"authentication failed: {error}") from error

    def close(self):
        self.sock.close()

    def _send(self, data):
        try:
            self.sock.sendall(data)
        except OSError as error:
            raise DBusError(f"the connection to the bus failed: {error}") from error

    def _receive(self, wait):
        """Adds what the bus sent to the buffer, waiting at most wait seconds for it."""
        try:
            if not select.select([self.sock], [], [], wait)[0]:
                return False
            chunk = self.sock.recv(65536)
        except OSError as error:
            raise DBusError(f"the connection to the bus failed: {error}") from error
        if not chunk:
            raise DBusError("the bus closed the connection")
        self.buffer += chunk
        return True

    def _next_message(self):
        """The first message in the buffer, taken from it; None while it is incomplete."""
        if len(self.buffer) < 16:
            return None
        (body_length,) = struct.unpack_from("<I", self.buffer, 4)
        (fields_length,) = struct.unpack_from("<I", self.buffer, 12)
        header_end = 16 + fields_length + (-(16 + fields_length) % 8)
        total = header_end + body_length
        if len(self.buffer) < total:
            return None
        data = bytes(self.buffer[:total])
        del self.buffer[:total]
        if data[0:1] != b"l":
            raise DBusError("big-endian messages are not supported")
        fields = dict(_Reader(data, 12).get("a(yv)"))
        body = _Reader(data, header_end)
        return Message(data[1], fields, [body.get(t) for t in _split(fields.get(_SIGNATURE, ""))])

    def _read_message(self, deadline):
        while (message := self._next_message()) is None:
            left = deadline - time.monotonic()
            if left <= 0 or not self._receive(left):
                raise DBusError(f"no answer from the bus within {self.timeout:g} s")
        return message

    def call(
        self, destination, path, interface, member, signature="", *arguments, expect_reply=True
    ):
        """Calls a method and waits for its reply: the list of its values. Late
        replies to calls that timed out and signals are skipped.

        With expect_reply=False the call is flagged as expecting no reply and
        returns at once, as a tray host sends clicks: a handler that runs a
        nested event loop (a menu, a dialog) answers only once that loop ends.
        """
        self.serial += 1
        body = _Writer()
        for kind, value in zip(_split(signature), arguments):
            body.put(kind, value)
        fields = [
            (_PATH, ("o", path)),
            (_INTERFACE, ("s", interface)),
            (_MEMBER, ("s", member)),
            (_DESTINATION, ("s", destination)),
        ]
        if signature:
            fields.append((_SIGNATURE, ("g", signature)))
        header = _Writer()
        flags = 0 if expect_reply else _NO_REPLY_EXPECTED
        header.data += struct.pack(
            "<cBBBII", b"l", METHOD_CALL, flags, 1, len(body.data), self.serial
        )
        header.put("a(yv)", fields)
        header.pad(8)
        try:
            self._send(bytes(header.data) + bytes(body.data))
            if not expect_reply:
                return None
            deadline = time.monotonic() + self.timeout
            while True:
                reply = self._read_message(deadline)
                if (
                    reply.kind in (METHOD_RETURN, ERROR)
                    and reply.fields.get(_REPLY_SERIAL) == self.serial
                ):
                    break
            if reply.kind == ERROR:
                raise DBusError(
                    f"{reply.fields.get(_ERROR_NAME)}: "
                    f"{reply.values[0] if reply.values else ''}"
                )
            return reply.values
        except DBusError as error:
            raise DBusError(f"{interface}.{member} on {destination} {path}: {error}") from error

    def get(self, destination, path, interface, name):
        """The value of a property."""
        return self.call(
            destination, path, "org.freedesktop.DBus.Properties", "Get", "ss", interface, name
        )[0]

    def become_monitor(self, *rules):
        """Makes this connection a monitor (org.freedesktop.DBus.Monitoring): from
        now on it receives a copy of every message that matches one of the match
        rules, and sends nothing more. The bus lets only root and its own user
        monitor."""
        self.call(*_BUS, "org.freedesktop.DBus.Monitoring", "BecomeMonitor", "asu", list(rules), 0)

    def received(self):
        """The messages that have arrived so far, read without waiting: what a
        monitor has seen since it last asked."""
        while self._receive(0):
            pass
        messages = []
        while (message := self._next_message()) is not None:
            messages.append(message)
        return messages
