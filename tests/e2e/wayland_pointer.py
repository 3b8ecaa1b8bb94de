# SPDX-License-Identifier: GPL-3.0-or-later
"""A pointer device for a wlroots compositor, made through the
zwlr_virtual_pointer_v1 protocol by speaking the Wayland wire protocol directly
(standard library only).

sway's headless backend has no input devices, and `swaymsg seat ... cursor
press` reaches no client: this pointer gives the seat real motion and button
events, so clients see clicks as from a mouse. Written by hand because Debian
has nothing that serves: no Wayland bindings for Python (python3-pywayland is
not packaged), no wlrctl in Debian 12, and ydotool needs the kernel's uinput
device, which a test in a chroot or a container cannot count on.
"""

import select
import socket
import struct
import time

from desktop import Failure

# linux/input-event-codes.h
BUTTONS = {"left": 0x110, "right": 0x111, "middle": 0x112}

_MANAGER = "zwlr_virtual_pointer_manager_v1"


class VirtualPointer:
    def __init__(self, socket_path):
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.connect(socket_path)
        self.next_id = 2  # 1 is wl_display
        self.buffer = b""
        self.globals = {}
        self.registry = self._new_id()
        self._send(1, 1, "n", self.registry)  # wl_display.get_registry
        self._roundtrip()
        if _MANAGER not in self.globals:
            self.sock.close()
            raise Failure(f"the compositor offers no {_MANAGER}")
        manager = self._new_id()
        self._send(self.registry, 0, "usun", self.globals[_MANAGER], _MANAGER, 1, manager)  # bind
        self.pointer = self._new_id()
        self._send(manager, 0, "on", 0, self.pointer)  # create_virtual_pointer, default seat
        self._roundtrip()

    def move(self, x, y, width, height):
        """Absolute motion to x, y within an area of width x height: the output layout."""
        self._send(
            self.pointer, 1, "uuuuu", self._time(), int(x), int(y), int(width), int(height)
        )  # motion_absolute
        self._frame()

    def button(self, name, pressed):
        self._send(self.pointer, 2, "uuu", self._time(), BUTTONS[name], 1 if pressed else 0)
        self._frame()

    def close(self):
        try:
            self._send(self.pointer, 8, "")  # destroy
            self._roundtrip()
        except (OSError, Failure):
            pass
        self.sock.close()

    def _frame(self):
        self._send(self.pointer, 4, "")  # frame: the events above belong together
        self._roundtrip()

    @staticmethod
    def _time():
        return int(time.monotonic() * 1000) & 0xFFFFFFFF

    def _new_id(self):
        self.next_id += 1
        return self.next_id - 1

    def _send(self, obj, opcode, signature, *args):
        body = b""
        for kind, value in zip(signature, args):
            if kind == "s":
                data = value.encode() + b"\0"
                body += struct.pack("<I", len(data)) + data + b"\0" * (-len(data) % 4)
            else:  # u: uint, o: object id, n: new id
                body += struct.pack("<I", value)
        self.sock.sendall(struct.pack("<II", obj, (8 + len(body)) << 16 | opcode) + body)

    def _roundtrip(self, timeout=5.0):
        """wl_display.sync, reading events until its callback fires; records globals."""
        callback = self._new_id()
        self._send(1, 0, "n", callback)
        deadline = time.monotonic() + timeout
        while True:
            while len(self.buffer) >= 8:
                obj, word = struct.unpack_from("<II", self.buffer)
                size, opcode = word >> 16, word & 0xFFFF
                if len(self.buffer) < size:
                    break
                body, self.buffer = self.buffer[8:size], self.buffer[size:]
                if obj == 1 and opcode == 0:
                    raise Failure(f"Wayland protocol error: {body!r}")
                if obj == self.registry and opcode == 0:  # wl_registry.global
                    name, length = struct.unpack_from("<II", body)
                    self.globals[body[8 : 8 + length - 1].decode()] = name
                if obj == callback and opcode == 0:
                    return
            remaining = deadline - time.monotonic()
            if remaining <= 0 or not select.select([self.sock], [], [], remaining)[0]:
                raise Failure("the compositor did not answer")
            chunk = self.sock.recv(65536)
            if not chunk:
                raise Failure("the compositor closed the connection")
            self.buffer += chunk
