"""Pictures of the whole output, as mutter's screen cast gives them."""

import struct
import zlib

# --- pictures ---------------------------------------------------------------

class Picture:
    """An RGB picture of the whole output."""

    def __init__(self, width, height, rgb):
        self.width, self.height, self.rgb = width, height, rgb

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.rgb[i:i + 3])

    def save_png(self, path):
        rows = b"".join(b"\0" + self.rgb[y * self.width * 3:(y + 1) * self.width * 3] for y in range(self.height))

        def chunk(kind, data):
            return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)

        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0))
                    + chunk(b"IDAT", zlib.compress(rows, 3)) + chunk(b"IEND", b""))

    @staticmethod
    def from_ppm(data):
        # P6 c.WIDTH c.HEIGHT MAX, one whitespace, then the samples.
        fields, pos = [], 0
        while len(fields) < 4:
            while data[pos:pos + 1].isspace():
                pos += 1
            start = pos
            while not data[pos:pos + 1].isspace():
                pos += 1
            fields.append(data[start:pos])
        w, h = int(fields[1]), int(fields[2])
        return Picture(w, h, bytes(data[pos + 1:pos + 1 + w * h * 3]))

    def checkerboard(self):
        """Where wev's window shows: the box of its two checker greys."""
        xs, ys = [], []
        for y in range(0, self.height, 4):
            for x in range(0, self.width, 4):
                p = self.pixel(x, y)
                if p in ((102, 102, 102), (238, 238, 238)):
                    xs.append(x)
                    ys.append(y)
        if len(xs) < 100:
            return None
        return (min(xs), min(ys), max(xs) - min(xs) + 1, max(ys) - min(ys) + 1)

    def same_around(self, other, x, y, radius=3):
        for v in range(y - radius, y + radius + 1):
            for u in range(x - radius, x + radius + 1):
                if self.pixel(u, v) != other.pixel(u, v):
                    return False
        return True
