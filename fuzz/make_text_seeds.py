#!/usr/bin/env python3
"""Writes seed inputs for fuzz_text_form from the text form's own tests.

The texts there are C++ string literals, whole or in pieces joined with +;
the literals that hold a line end are taken for texts (the others are
messages and names). Each of them (adjacent literals joined, as the
compiler joins them) becomes a seed, and so does each header piece, a text
that begins with "type ", followed by each text that is not a header.

    make_text_seeds.py TEST_SOURCE OUT_DIR
"""
import pathlib
import re
import sys

# A run of adjacent plain string literals.
LITERALS = re.compile(r'"(?:[^"\\\n]|\\.)*"(?:\s*"(?:[^"\\\n]|\\.)*")*')
PIECE = re.compile(r'"((?:[^"\\\n]|\\.)*)"')
ESCAPES = {"n": "\n", "t": "\t", "r": "\r", "\\": "\\", '"': '"', "'": "'", "0": "\0"}


def unescape(body: str) -> str:
    return re.sub(r"\\(.)", lambda m: ESCAPES.get(m.group(1), m.group(1)), body)


def literals_of(source: str):
    for run in LITERALS.finditer(source):
        yield "".join(unescape(piece) for piece in PIECE.findall(run.group(0)))


def main():
    source, out = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    out.mkdir(parents=True, exist_ok=True)
    texts = sorted({t for t in literals_of(source.read_text()) if "\n" in t})
    heads = [t for t in texts if t.startswith("type ")]
    bodies = [t for t in texts if not t.startswith("type ")]
    seeds = set(texts) | {head + body for head in heads for body in bodies}
    for number, seed in enumerate(sorted(seeds)):
        (out / f"test-text-{number:04d}").write_bytes(seed.encode())
    print(f"{len(seeds)} text seeds from {source.name}")


if __name__ == "__main__":
    main()
