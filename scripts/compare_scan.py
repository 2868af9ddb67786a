#!/usr/bin/env python3
"""Compares a scan the demo saved (a 24-bit PNG) with scanimage's PNM of the same settings, pixel
by pixel: the demo keeps 8 bits a sample (a 16-bit sample's high byte) and shows grey and 1-bit
images as grey RGB, 1-bit set pixels black. Prints what differs; exit code 1 when anything does.
Usage: scripts/compare_scan.py DEMO.png SCANIMAGE.pnm
"""
import struct
import sys
import zlib


def read_png(path):
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path}: not a PNG")
    at, idat, header = 8, b"", None
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    width, height, depth, colour, _, _, interlace = header
    channels = {2: 3, 6: 4}.get(colour)
    if depth != 8 or channels is None or interlace:
        raise ValueError(f"{path}: a PNG of depth {depth}, colour type {colour}")
    raw, stride = zlib.decompress(idat), width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            a = line[x - channels] if x >= channels else 0
            b, c = previous[x], previous[x - channels] if x >= channels else 0
            if kind == 1:
                line[x] = (line[x] + a) & 255
            elif kind == 2:
                line[x] = (line[x] + b) & 255
            elif kind == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line[x * channels:x * channels + 3][i] for x in range(width) for i in range(3)))
        previous = line
    return width, height, b"".join(rows)


def read_pnm(path):
    data = open(path, "rb").read()
    fields, at = [], 0
    while len(fields) < (3 if data[:2] == b"P4" else 4):
        while data[at:at + 1].isspace():
            at += 1
        if data[at:at + 1] == b"#":
            at = data.index(b"\n", at)
            continue
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[at:end])
        at = end
    at += 1
    kind, width, height = fields[0], int(fields[1]), int(fields[2])
    body = data[at:]
    if kind == b"P4":
        stride = (width + 7) // 8
        out = bytearray()
        for y in range(height):
            for x in range(width):
                v = 0 if body[y * stride + x // 8] >> (7 - x % 8) & 1 else 255
                out += bytes((v, v, v))
        return width, height, bytes(out)
    channels = 3 if kind == b"P6" else 1
    wide = int(fields[3]) > 255
    samples = body[::2] if wide else body  # PNM's 16-bit samples are big-endian: the high byte first
    samples = samples[:width * height * channels]
    if channels == 1:
        samples = bytes(v for s in samples for v in (s, s, s))
    return width, height, samples


def main():
    demo, reference = read_png(sys.argv[1]), read_pnm(sys.argv[2])
    if demo[:2] != reference[:2]:
        print(f"{sys.argv[1]}: {demo[0]} x {demo[1]} px, scanimage {reference[0]} x {reference[1]}")
        return 1
    differing = sum(1 for i in range(0, len(demo[2]), 3) if demo[2][i:i + 3] != reference[2][i:i + 3])
    if differing:
        print(f"{sys.argv[1]}: {differing} of {demo[0] * demo[1]} pixels differ from scanimage's")
        return 1
    print(f"{sys.argv[1]}: {demo[0]} x {demo[1]} px, the same as scanimage's")
    return 0


if __name__ == "__main__":
    sys.exit(main())
