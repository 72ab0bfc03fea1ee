#!/usr/bin/python3
"""xwd_to_png.py: a TrueColor xwd screenshot to PNG, and how many pixels have each colour."""
import struct
import sys
import zlib


def read_xwd(path):
    data = open(path, "rb").read()
    fields = struct.unpack(">25I", data[:100])
    header_size, _, _, depth, width, height = fields[:6]
    byte_order, bpp, bytes_per_line, ncolors = fields[7], fields[11], fields[12], fields[19]
    # Pixels of 3 or 4 bytes (Xvfb's 24-bit screens store 3), rows padded to bytes_per_line.
    size = bpp // 8
    if depth < 24 or size not in (3, 4):
        raise SystemExit("xwd_to_png: only 24-bit TrueColor screens are read")
    pixels = data[header_size + 12 * ncolors:]
    rows = []
    for y in range(height):
        row = pixels[y * bytes_per_line:y * bytes_per_line + size * width]
        out = bytearray()
        for x in range(width):
            p = row[size * x:size * x + size]
            # Least significant byte first: blue, green, red; otherwise the other way round.
            out += bytes((p[2], p[1], p[0])) if byte_order == 0 else p[size - 3:]
        rows.append(bytes(out))
    return width, height, rows


def write_png(path, width, height, rows):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    raw = b"".join(b"\0" + r for r in rows)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    xwd, png, colours = sys.argv[1], sys.argv[2], sys.argv[3:]
    width, height, rows = read_xwd(xwd)
    write_png(png, width, height, rows)
    wanted = {bytes.fromhex(c): 0 for c in colours}
    for r in rows:
        for x in range(0, len(r), 3):
            p = r[x:x + 3]
            if p in wanted:
                wanted[p] += 1
    print(" ".join("%s=%d" % (k.hex(), v) for k, v in wanted.items()))


main()
