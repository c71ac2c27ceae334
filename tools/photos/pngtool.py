#!/usr/bin/env python3
"""Rewrites a PNG so it carries only IHDR, IDAT and IEND, and checks its format.

usage: pngtool.py IN OUT --size W H --type {rgb,rgba}

The plug-in's resource table wants bare 8-bit, non-interlaced files: POV-Ray
and ImageMagick add gamma, time and text chunks, which are dropped here. The
filtered scanlines are kept as they are and recompressed into one IDAT.
For RGBA files the outermost ring of pixels must be fully transparent, because
the editor turns and scales the photographs and a visible edge would show.
"""
import argparse
import struct
import sys
import zlib

SIGNATURE = b"\x89PNG\r\n\x1a\n"


def chunks(data):
    if data[:8] != SIGNATURE:
        raise ValueError("not a PNG file")
    pos = 8
    while pos < len(data):
        length, = struct.unpack(">I", data[pos:pos + 4])
        kind = data[pos + 4:pos + 8]
        yield kind, data[pos + 8:pos + 8 + length]
        pos += 12 + length


def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xffffffff)


def unfilter(raw, width, height, bpp):
    stride = width * bpp
    rows = []
    prev = bytearray(stride)
    pos = 0
    for _ in range(height):
        ftype = raw[pos]
        line = bytearray(raw[pos + 1:pos + 1 + stride])
        pos += 1 + stride
        if ftype == 1:
            for i in range(bpp, stride):
                line[i] = (line[i] + line[i - bpp]) & 255
        elif ftype == 2:
            for i in range(stride):
                line[i] = (line[i] + prev[i]) & 255
        elif ftype == 3:
            for i in range(stride):
                left = line[i - bpp] if i >= bpp else 0
                line[i] = (line[i] + ((left + prev[i]) >> 1)) & 255
        elif ftype == 4:
            for i in range(stride):
                a = line[i - bpp] if i >= bpp else 0
                b = prev[i]
                c = prev[i - bpp] if i >= bpp else 0
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if (pa <= pb and pa <= pc) else (b if pb <= pc else c)
                line[i] = (line[i] + pred) & 255
        elif ftype != 0:
            raise ValueError("bad filter type %d" % ftype)
        rows.append(line)
        prev = line
    return rows


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("src")
    ap.add_argument("dst")
    ap.add_argument("--size", nargs=2, type=int, required=True)
    ap.add_argument("--type", choices=["rgb", "rgba"], required=True)
    args = ap.parse_args()

    data = open(args.src, "rb").read()
    ihdr = None
    idat = b""
    for kind, body in chunks(data):
        if kind == b"IHDR":
            ihdr = body
        elif kind == b"IDAT":
            idat += body

    width, height, depth, ctype, comp, filt, interlace = struct.unpack(">IIBBBBB", ihdr)
    want_type = 2 if args.type == "rgb" else 6
    problems = []
    if (width, height) != tuple(args.size):
        problems.append("size %dx%d, want %dx%d" % (width, height, *args.size))
    if depth != 8 or ctype != want_type or interlace != 0:
        problems.append("depth %d type %d interlace %d, want 8/%d/0" % (depth, ctype, interlace, want_type))
    if problems:
        sys.exit("%s: %s" % (args.src, "; ".join(problems)))

    raw = zlib.decompress(idat)
    if ctype == 6:
        rows = unfilter(raw, width, height, 4)
        edge = [rows[0], rows[-1]]
        alphas = [r[i] for r in edge for i in range(3, width * 4, 4)]
        alphas += [r[3] for r in rows] + [r[width * 4 - 1] for r in rows]
        if any(alphas):
            sys.exit("%s: the surround is not fully transparent" % args.src)

    out = SIGNATURE + chunk(b"IHDR", ihdr) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    open(args.dst, "wb").write(out)


if __name__ == "__main__":
    main()
