#!/usr/bin/env python3
"""Writes seed inputs for fuzz_decode_glyph from the project's sample fonts.

Each seed is one glyph of a sample as the decoder target reads it: font
type, grid width - 1, grid height - 1, capacity, glyph index, the 1024
bytes of the font's code tree, then the glyph's coded bytes.
"""
import pathlib
import struct
import sys

SIGNATURES = {b"\xff\xff\xff\xfe": 0, b"\xff\xff\xff\xfc": 1, b"\xfd\xfd\x03\x00": 2}


def seeds_of(font: bytes):
    font_type = SIGNATURES[font[:4]]
    first, last, width, height = struct.unpack_from("<hhhh", font, 4)
    entries = last - first + 2
    offsets = struct.unpack_from("<%dI" % entries, font, 12)
    tree_start = 12 + 4 * entries
    node_count = font[tree_start]
    tree = font[tree_start:tree_start + 4 * (node_count + 1)].ljust(1024, b"\0")
    for k in range(entries - 1):
        coded = font[offsets[k]:offsets[k + 1]]
        yield bytes([font_type, width - 1, height - 1]) + struct.pack("<HH", 16384, k) + tree + coded


def main():
    samples, out = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    out.mkdir(parents=True, exist_ok=True)
    for font_path in sorted(samples.glob("*.qfont")):
        for k, seed in enumerate(seeds_of(font_path.read_bytes())):
            (out / ("%s-%d" % (font_path.stem, k))).write_bytes(seed)


if __name__ == "__main__":
    main()
