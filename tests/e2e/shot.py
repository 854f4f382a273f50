#!/usr/bin/env python3
"""Reads screenshots of a terminal window that holds an 80x25 screen.

  shot.py cells FILE R0 R1 C0 C1    the most common colour at the middle pixels of the
                                    cells in rows R0-R1, columns C0-C1: "RRGGBB N/M"
  shot.py differ A B [R0 R1 C0 C1]  how many cells there (the whole screen when not
                                    given) have any pixel that differs between A and B
  shot.py png FILE OUT              FILE as a PNG picture, for a person to look at
  shot.py near RRGGBB WANT TOL      true when each channel is within TOL of WANT's
  shot.py foot                      from sway's tree on standard input, the rectangle
                                    of the foot window as grim takes it: "X,Y WxH"

FILE is what xwd writes (ZPixmap, 24 or 32 bits a pixel) or a binary PPM (grim -t ppm).
It shows the window alone: the cells fill it but for an equal border all round, so the
cell size is the window's size over 80 and 25.
"""
import json
import struct
import sys
import zlib
from collections import Counter


class Image:
    def __init__(self, path):
        with open(path, "rb") as f:
            data = f.read()
        if data[:2] == b"P6":
            self._ppm(data)
        else:
            self._xwd(data)
        self.cw, self.ch = self.w // 80, self.h // 25
        self.bx, self.by = (self.w - 80 * self.cw) // 2, (self.h - 25 * self.ch) // 2

    def _ppm(self, data):
        fields, pos = [], 2
        while len(fields) < 3:
            while data[pos:pos + 1].isspace():
                pos += 1
            if data[pos:pos + 1] == b"#":
                pos = data.index(b"\n", pos)
                continue
            end = pos
            while not data[end:end + 1].isspace():
                end += 1
            fields.append(int(data[pos:end]))
            pos = end
        self.w, self.h, maxval = fields
        if maxval != 255:
            raise SystemExit(f"PPM with maxval {maxval}")
        self.pixels, self.stride, self.bpp = data[pos + 1:], 3 * self.w, 3
        self.rgb = lambda off: self.pixels[off:off + 3].hex()

    def _xwd(self, data):
        h = struct.unpack(">25I", data[:100])
        (size, version, fmt, _depth, w, hgt, _xoff, byte_order, _unit, _bit_order, _pad, bits,
         stride, _class, rmask, gmask, bmask, _brgb, _cmap, ncolors) = h[:20]
        if version != 7 or fmt != 2 or bits not in (24, 32):
            raise SystemExit(f"XWD format {fmt}, version {version}, {bits} bits a pixel: not read")
        self.w, self.h, self.stride, self.bpp = w, hgt, stride, bits // 8
        self.pixels = data[size + 12 * ncolors:]
        order = "little" if byte_order == 0 else "big"

        def channel(v, mask):
            shift = (mask & -mask).bit_length() - 1
            return (v & mask) >> shift

        def rgb(off):
            v = int.from_bytes(self.pixels[off:off + self.bpp], order)
            return "%02x%02x%02x" % (channel(v, rmask), channel(v, gmask), channel(v, bmask))

        self.rgb = rgb

    def offset(self, x, y):
        return y * self.stride + x * self.bpp

    def centre(self, row, col):
        return self.rgb(self.offset(self.bx + col * self.cw + self.cw // 2, self.by + row * self.ch + self.ch // 2))

    def cell_rows(self, row, col):
        x = self.bx + col * self.cw
        for y in range(self.by + row * self.ch, self.by + (row + 1) * self.ch):
            off = self.offset(x, y)
            yield self.pixels[off:off + self.cw * self.bpp]


def block(args):
    r0, r1, c0, c1 = (int(a) for a in args) if args else (0, 24, 0, 79)
    return [(r, c) for r in range(r0, r1 + 1) for c in range(c0, c1 + 1)]


def png(img, out):
    raw = bytearray()
    for y in range(img.h):
        raw.append(0)
        for x in range(img.w):
            raw += bytes.fromhex(img.rgb(img.offset(x, y)))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    with open(out, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", img.w, img.h, 8, 2, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(bytes(raw), 6)) + chunk(b"IEND", b""))


def foot_rect(tree):
    stack = [tree]
    while stack:
        n = stack.pop()
        if n.get("app_id") == "foot":
            r = n["rect"]
            return f"{r['x']},{r['y']} {r['width']}x{r['height']}"
        stack += n.get("nodes", []) + n.get("floating_nodes", [])
    return None


def main():
    cmd, args = sys.argv[1], sys.argv[2:]
    if cmd == "cells":
        img = Image(args[0])
        seen = Counter(img.centre(r, c) for r, c in block(args[1:]))
        colour, n = seen.most_common(1)[0]
        print(f"{colour} {n}/{sum(seen.values())}")
    elif cmd == "differ":
        a, b = Image(args[0]), Image(args[1])
        if (a.w, a.h) != (b.w, b.h):
            print(25 * 80)
            return
        print(sum(1 for r, c in block(args[2:]) if list(a.cell_rows(r, c)) != list(b.cell_rows(r, c))))
    elif cmd == "png":
        png(Image(args[0]), args[1])
    elif cmd == "near":
        got, want, tol = bytes.fromhex(args[0]), bytes.fromhex(args[1]), int(args[2])
        sys.exit(0 if all(abs(g - w) <= tol for g, w in zip(got, want)) else 1)
    elif cmd == "foot":
        rect = foot_rect(json.load(sys.stdin))
        if rect is None:
            sys.exit(1)
        print(rect)
    else:
        raise SystemExit(f"shot.py: no command {cmd}")


main()
