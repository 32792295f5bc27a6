#!/usr/bin/env bash
# Writes a fuzzer's seed inputs into the folder given (default
# build-fuzz/seeds): valid and broken bitmaps of several shapes. For the
# convert fuzzer (the default) each comes behind the two settings bytes it
# reads first (see tests/fuzz/convert_fuzzer.cpp); with "load" as the second
# argument, behind the one byte of the load fuzzer (tests/fuzz/load_fuzzer.cpp),
# and the file names that fuzzer offers are seeded too. The folder is emptied
# first.
set -euo pipefail
out=${1:-build-fuzz/seeds}
layout=${2:-convert}
case "$layout" in
  convert | load) ;;
  *) echo "usage: $0 [FOLDER] [convert|load]" >&2; exit 2 ;;
esac
mkdir -p "$out"
find "$out" -maxdepth 1 -type f -name 'seed-*' -delete

python3 - "$out" "$layout" <<'PY'
import os
import random
import struct
import sys

out = sys.argv[1]
layout = sys.argv[2]
rng = random.Random(6)

# Settings byte 0: bit 0 interlace, 1 colourZeroBlack, 2 forceWhite,
# 3 intermediateColours, 4 tiles, 5-6 paletteMode, 7 write the outputs.
# Byte 1: 0..239 give 2 + byte % 3 colours, 240..251 give 5..16.
def settings(interlace=1, zero_black=1, white=0, inter=0, tiles=0, mode=0, write=0, colours=4):
    flags = interlace | zero_black << 1 | white << 2 | inter << 3 | tiles << 4 | mode << 5 | write << 7
    return bytes([flags, colours - 2 if colours <= 4 else 240 + colours - 5])

def bitmap(w, h, pixel, bpp=24, compression=0, info_size=40, offset=None, rows=None, cols=None,
           pad=True):
    """A bitmap file; pixel(x, y) gives (r, g, b) for picture row y (0 = top)."""
    if offset is None:
        offset = 14 + info_size
    rows = abs(h) if rows is None else rows
    cols = abs(w) if cols is None else cols
    stride = (cols * 3 + 3) & ~3
    data = bytearray()
    for stored in range(rows):
        y = rows - 1 - stored if h > 0 else stored
        row = bytearray()
        for x in range(cols):
            r, g, b = pixel(x, y)
            row += bytes([b, g, r])
        row += bytes(stride - len(row))
        data += row
    info = struct.pack('<IiiHHIIiiII', info_size, w, h, 1, bpp, compression, len(data), 2835, 2835, 0, 0)
    info += bytes(info_size - len(info))
    header = b'BM' + struct.pack('<IHHI', 14 + len(info) + len(data), 0, 0, offset)
    body = header + info
    if pad and offset > len(body):
        body += bytes(offset - len(body))
    return bytes(body) + bytes(data)

gradient = lambda x, y: ((x * 5) & 255, (y * 3) & 255, ((x + y) * 2) & 255)
noise = lambda x, y: (rng.randrange(256), rng.randrange(256), rng.randrange(256))
flat = lambda x, y: (120, 130, 140)
checker = lambda x, y: (250, 250, 250) if (x + y) % 2 else (10, 10, 60)
bands = lambda x, y: [(255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 255), (0, 0, 0)][(x // 8) % 5]
white = lambda x, y: (255, 255, 255)

seeds = {
    'valid-8x8': settings() + bitmap(8, 8, gradient),
    'valid-16x16-tiles': settings(tiles=1) + bitmap(16, 16, flat),
    'valid-64x48-noise-inter': settings(inter=1, mode=1) + bitmap(64, 48, noise),
    'valid-100x60-modeC': settings(mode=2, colours=3, zero_black=0) + bitmap(100, 60, gradient),
    'valid-32x32-white-2col': settings(white=1, colours=2) + bitmap(32, 32, white),
    'valid-40x24-bands-16col': settings(colours=16, mode=3, tiles=1, inter=1) + bitmap(40, 24, bands),
    'valid-64x64-noise-12col': settings(colours=12, tiles=1, white=1) + bitmap(64, 64, noise),
    'valid-8x8-bands-16col': settings(colours=16, mode=3, tiles=1, inter=1) + bitmap(8, 8, bands),
    'valid-8x8-noise-9col': settings(colours=9, mode=1, white=1) + bitmap(8, 8, noise),
    'valid-8x8-flat-16col-nonblack': settings(colours=16, zero_black=0, tiles=1) + bitmap(8, 8, flat),
    'valid-512x8-widest': settings(tiles=1, inter=1) + bitmap(512, 8, gradient),
    'valid-8x424-tallest': settings(mode=2) + bitmap(8, 424, gradient),
    'valid-8x212-tallest-single': settings(interlace=0, tiles=1) + bitmap(8, 212, checker),
    'valid-24x20-checker-write': settings(write=1, tiles=1) + bitmap(24, 20, checker),
    'valid-24x20-checker-flat-write': settings(interlace=0, write=1) + bitmap(24, 20, checker),
    'valid-320x200': settings(interlace=0, tiles=1, inter=1) + bitmap(320, 200, gradient),
    'valid-512x424': settings(tiles=1) + bitmap(512, 424, gradient),
    'valid-v5-header-64x64': settings() + bitmap(64, 64, noise, info_size=124),
    'top-down-32x32': settings() + bitmap(32, -32, gradient),
    'bpp8-16x16': settings() + bitmap(16, 16, gradient, bpp=8),
    'bpp8-300x500': settings(interlace=0) + bitmap(300, 500, gradient, bpp=8, rows=2, cols=4),
    'rle8-16x16': settings() + bitmap(16, 16, gradient, compression=1),
    'bitfields-16x16': settings() + bitmap(16, 16, gradient, compression=3),
    'height-300-not-interlaced': settings(interlace=0) + bitmap(512, 300, gradient, rows=4),
    'height-425': settings() + bitmap(512, 425, gradient, rows=4),
    'width-513': settings() + bitmap(513, 100, gradient, rows=2, cols=4),
    'width-516': settings() + bitmap(516, 100, gradient, rows=2, cols=4),
    'width-10': settings() + bitmap(10, 10, gradient),
    'small-4x100': settings() + bitmap(4, 100, gradient),
    'small-100x4': settings() + bitmap(100, 4, gradient),
    'offset-past-end': settings() + bitmap(8, 8, gradient, offset=100000, pad=False),
    'offset-near-4g': settings() + bitmap(8, 8, gradient, offset=0xFFFFFFF0, pad=False),
    'offset-inside-header': settings() + bitmap(8, 8, gradient, offset=20),
    'empty': settings(),
    'header-1': settings() + bitmap(8, 8, gradient)[:1],
    'header-14': settings() + bitmap(8, 8, gradient)[:14],
    'header-53': settings() + bitmap(8, 8, gradient)[:53],
    'header-54': settings() + bitmap(8, 8, gradient)[:54],
}
whole = bitmap(16, 16, gradient)
seeds['cut-short-by-one'] = settings() + whole[:-1]

if layout == 'load':
    # Byte 0 of the load fuzzer: bit 0 interlace, bit 1 through a file,
    # bits 2-5 the file's name.
    seeds = {name: bytes([data[0] & 1]) + data[2:] for name, data in seeds.items()}
    for selector in range(12):
        seeds['name-%d' % selector] = bytes([1 | 2 | selector << 2]) + bitmap(8, 8, gradient)

for name, data in seeds.items():
    with open(os.path.join(out, 'seed-' + name), 'wb') as f:
        f.write(data)
PY
