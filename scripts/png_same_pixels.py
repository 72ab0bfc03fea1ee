#!/usr/bin/python3
"""png_same_pixels.py: whether two trees of drawview's outputs hold the same pictures.

    /usr/bin/python3 scripts/png_same_pixels.py A B

Every file of A must be in B and B must have no other. A PNG matches when both decode (zlib,
every chunk's CRC checked) to the same header and the same rows after undoing each row's
filter, whatever their deflate bytes or filters; any other file must match byte for byte.
Prints each difference and exits 1 if there is any.
"""
import pathlib
import struct
import sys
import zlib


def chunks(data):
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("no PNG signature")
    at = 8
    while at < len(data):
        (length,) = struct.unpack(">I", data[at:at + 4])
        kind, body = data[at + 4:at + 8], data[at + 8:at + 8 + length]
        (crc,) = struct.unpack(">I", data[at + 8 + length:at + 12 + length])
        if zlib.crc32(kind + body) != crc:
            raise ValueError("bad CRC in " + kind.decode("latin-1"))
        yield kind, body
        at += 12 + length


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    return a if pa <= pb and pa <= pc else b if pb <= pc else c


def pixels(data):
    """The IHDR, the other chunks but IDAT, and the unfiltered rows of a PNG file."""
    header, others, deflated = None, [], b""
    for kind, body in chunks(data):
        if kind == b"IHDR":
            header = body
        elif kind == b"IDAT":
            deflated += body
        else:
            others.append((kind, body))
    width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", header)
    if depth != 8 or interlace != 0 or colour not in (0, 2, 4, 6):
        raise ValueError("an unexpected kind of PNG: %r" % (header,))
    bpp = {0: 1, 2: 3, 4: 2, 6: 4}[colour]
    raw = zlib.decompress(deflated)
    size = width * bpp
    if len(raw) != height * (size + 1):
        raise ValueError("%d bytes of rows for %d x %d" % (len(raw), width, height))
    rows, above = [], bytearray(size)
    for y in range(height):
        kind, row = raw[y * (size + 1)], bytearray(raw[y * (size + 1) + 1:(y + 1) * (size + 1)])
        if kind == 1:
            for i in range(bpp, size):
                row[i] = (row[i] + row[i - bpp]) & 0xFF
        elif kind == 2:
            row = bytearray((r + u) & 0xFF for r, u in zip(row, above))
        elif kind == 3:
            for i in range(size):
                row[i] = (row[i] + ((row[i - bpp] if i >= bpp else 0) + above[i]) // 2) & 0xFF
        elif kind == 4:
            for i in range(size):
                left = row[i - bpp] if i >= bpp else 0
                corner = above[i - bpp] if i >= bpp else 0
                row[i] = (row[i] + paeth(left, above[i], corner)) & 0xFF
        elif kind != 0:
            raise ValueError("row %d has filter %d" % (y, kind))
        rows.append(bytes(row))
        above = row
    return header, others, b"".join(rows)


def main():
    a, b = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    names_a = {p.relative_to(a) for p in a.rglob("*") if p.is_file()}
    names_b = {p.relative_to(b) for p in b.rglob("*") if p.is_file()}
    faults = ["only in %s: %s" % (a, n) for n in sorted(names_a - names_b)]
    faults += ["only in %s: %s" % (b, n) for n in sorted(names_b - names_a)]
    pngs = 0
    for name in sorted(names_a & names_b):
        x, y = (a / name).read_bytes(), (b / name).read_bytes()
        if x == y:
            continue
        if x[:8] == y[:8] == b"\x89PNG\r\n\x1a\n":
            pngs += 1
            try:
                if pixels(x) == pixels(y):
                    continue
                faults.append("pixels differ: %s" % name)
            except (ValueError, zlib.error, struct.error) as e:
                faults.append("%s: %s" % (name, e))
        else:
            faults.append("bytes differ: %s" % name)
    for f in faults:
        print(f)
    print("%d files, %d PNGs with other bytes compared by pixels, %d differences" %
          (len(names_a | names_b), pngs, len(faults)))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
