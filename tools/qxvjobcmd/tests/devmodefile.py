"""A DEVMODE file as an application or a settings tool edits it: the driver's private block found
by its signature, fields written at their byte offsets, the checksum computed anew. Written with
struct alone, so the tests' DEVMODEs are not made by the code under test."""

import struct

BLOCK_SIZE = 11312
CHECKSUM_AT = 11304


class DevMode:
    def __init__(self, data):
        self.data = bytearray(data)
        at = 0
        while True:
            at = self.data.find(b"SPLX", at)
            if at < 4:
                raise ValueError("no private block")
            size, = struct.unpack_from("<I", self.data, at - 4)
            version, = struct.unpack_from("<I", self.data, at + 4)
            if size == BLOCK_SIZE and version == 1:
                break
            at += 4
        self.block = at - 4

    @classmethod
    def read(cls, path):
        with open(path, "rb") as f:
            return cls(f.read())

    def write(self, path):
        total = 0
        for i in range(0, CHECKSUM_AT, 4):
            total = (total + struct.unpack_from("<I", self.data, self.block + i)[0]) & 0xFFFFFFFF
        struct.pack_into("<I", self.data, self.block + CHECKSUM_AT, total)
        with open(path, "wb") as f:
            f.write(bytes(self.data))

    def get(self, offset, width=1, signed=False):
        code = {1: "b", 2: "h", 4: "i"}[width]
        return struct.unpack_from("<" + (code if signed else code.upper()), self.data, self.block + offset)[0]

    def set(self, offset, value, width=1):
        code = {1: "B", 2: "H", 4: "I"}[width]
        struct.pack_into("<" + code, self.data, self.block + offset, value & ((1 << (8 * width)) - 1))

    def set_text(self, offset, text, chars):
        """A wide text of a field of `chars` UTF-16 units, zero-filled after the text."""
        units = text.encode("utf-16-le")
        if len(units) // 2 >= chars:
            raise ValueError("text too long for the field")
        field = units + b"\0" * (2 * chars - len(units))
        self.data[self.block + offset:self.block + offset + 2 * chars] = field

    def get_text(self, offset, chars):
        raw = bytes(self.data[self.block + offset:self.block + offset + 2 * chars])
        return raw.decode("utf-16-le").split("\0", 1)[0]
