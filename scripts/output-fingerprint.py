#!/usr/bin/env python3
"""Records everything a pixolo-convert binary does, so that two builds can be
compared byte for byte.

    scripts/output-fingerprint.py [--workers N] [--only TEXT] BINARY RESULTS
    scripts/output-fingerprint.py --compare BEFORE AFTER

The first form makes a corpus of pictures in a temporary folder (bitmaps of
many sizes and kinds, good and broken, written here; PNG, JPEG, GIF, WebP and
TIFF made from them by ImageMagick's `convert`), runs BINARY on it with every
value of every option, the combinations of the options that shape a
conversion, batches, usage errors and every language, and writes one record
per run into RESULTS, which must be missing or empty. Each run happens in a
folder of its own holding fresh copies of the files it names. Its record
holds the arguments, the environment given, the exit status, standard output
and standard error byte for byte, and every file in the folder afterwards
(kind, mode, size and sha256, or a link's target), with the files that
appeared, disappeared or changed. The run's folder, the temporary folder and
BINARY's folder are written as <RUN>, <TMP> and <BIN>, so that records made
in different places compare. RESULTS/corpus.txt lists the corpus' files.

The second form compares two such folders (diff -r) and exits 0 only when
they are identical.
"""

import argparse
import concurrent.futures
import hashlib
import math
import os
import random
import re
import shlex
import shutil
import stat
import struct
import subprocess
import sys
import tempfile
import time
from dataclasses import dataclass, field

# ---------------------------------------------------------------------------
# Bitmaps, written byte by byte.


def bmp(w, h, rgb, bpp=24, compression=0, info_size=40, top_down=False):
    """A bitmap file of the picture `rgb` (w * h * 3 bytes, top row first).

    bpp 24 and 32 store the colours; 8 a grey palette, with compression 1
    RLE8; 16 the 5-5-5 form; 32 with compression 3 the masks after the
    header."""
    pixels = [rgb[i:i + 3] for i in range(0, w * h * 3, 3)]
    palette = b''
    masks = b''
    rows = []
    for y in range(h):
        line = pixels[y * w:(y + 1) * w]
        if bpp == 24:
            row = b''.join(bytes((b, g, r)) for r, g, b in line)
        elif bpp == 32:
            row = b''.join(bytes((b, g, r, 0)) for r, g, b in line)
        elif bpp == 16:
            row = b''.join(struct.pack('<H', (r >> 3) << 10 | (g >> 3) << 5 | b >> 3) for r, g, b in line)
        else:
            row = bytes((r * 77 + g * 150 + b * 29) >> 8 for r, g, b in line)
        rows.append(row)
    if bpp == 8:
        palette = b''.join(bytes((i, i, i, 0)) for i in range(256))
    if compression == 3:
        masks = struct.pack('<III', 0xFF0000, 0x00FF00, 0x0000FF)
    if not top_down:
        rows.reverse()
    data = bytearray()
    for row in rows:
        if compression == 1:
            i = 0
            while i < len(row):
                run = 1
                while i + run < len(row) and run < 255 and row[i + run] == row[i]:
                    run += 1
                data += bytes((run, row[i]))
                i += run
            data += b'\0\0'
        else:
            data += row + bytes(-len(row) % 4)
    if compression == 1:
        data += b'\0\1'
    offset = 14 + info_size + len(masks) + len(palette)
    info = struct.pack('<IiiHHIIiiII', info_size, w, -h if top_down else h, 1, bpp, compression,
                       len(data), 2835, 2835, 256 if bpp == 8 else 0, 0)
    info += bytes(info_size - len(info))
    header = b'BM' + struct.pack('<IHHI', offset + len(data), 0, 0, offset)
    return header + info + masks + palette + bytes(data)


def photo(w, h, seed):
    """Smooth colour gradients with waves and grain, like a photograph."""
    rng = random.Random(seed)
    a, b, c = (rng.uniform(2, 9) for _ in range(3))
    cols = [(math.sin(a * x / w), math.cos(b * x / w)) for x in range(w)]
    rows = [(math.cos(c * y / h), y / max(h - 1, 1)) for y in range(h)]
    out = bytearray(w * h * 3)
    i = 0
    for cy, fy in rows:
        for sx, cx in cols:
            grain = rng.randint(-18, 18)
            out[i] = max(0, min(255, int(128 + 90 * sx * cy + grain)))
            out[i + 1] = max(0, min(255, int(40 + 180 * fy + 30 * cx + grain)))
            out[i + 2] = max(0, min(255, int(128 + 100 * cx * sx - 50 * fy + grain)))
            i += 3
    return bytes(out)


def flat(w, h, seed):
    """A few rectangles of flat colour over a plain ground: drawings, logos."""
    rng = random.Random(seed)
    colours = [(255, 255, 255), (0, 0, 0), (128, 128, 128), (230, 180, 150), (20, 60, 200),
               (200, 30, 40), (250, 240, 60), (90, 170, 90)]
    out = bytearray(bytes(colours[0]) * (w * h))
    for _ in range(12):
        x0, y0 = rng.randrange(w), rng.randrange(h)
        x1, y1 = rng.randrange(x0, w) + 1, rng.randrange(y0, h) + 1
        colour = bytes(rng.choice(colours[1:]))
        for y in range(y0, y1):
            out[(y * w + x0) * 3:(y * w + x1) * 3] = colour * (x1 - x0)
    return bytes(out)


def bands(w, h, seed):
    """Vertical bands of pure colours, eight dots wide."""
    del seed
    colours = [(255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 255), (0, 0, 0)]
    return b''.join(bytes(colours[(x // 8) % 5]) for _ in range(h) for x in range(w))


CONTENT = {'photo': photo, 'flat': flat, 'bands': bands}

# The 24-bit bitmaps that convert as they are, each alone and under every
# option's values.
GOOD = ['photo-8x8.bmp', 'flat-8x8.bmp', 'bands-40x24.bmp', 'photo-64x48.bmp', 'photo-256x192.bmp',
        'flat-256x192.bmp', 'photo-320x200.bmp', 'photo-512x212.bmp', 'flat-512x212.bmp',
        'photo-512x300.bmp', 'photo-512x424.bmp', 'flat-512x424.bmp', 'photo-12x424.bmp',
        'photo-512x8.bmp']
# Bitmaps that are refused as they are (several are imported with fit or
# fill), names of their own, and a folder.
ODD = ['photo-9x9.bmp', 'photo-10x10.bmp', 'photo-516x100.bmp', 'photo-600x8.bmp', 'photo-512x425.bmp',
       'photo-640x480.bmp', 'photo-4x100.bmp', 'photo-100x4.bmp', 'photo-4x4.bmp', 'bpp8-64x48.bmp',
       'rle8-64x48.bmp', 'bpp16-64x48.bmp', 'bpp32-64x48.bmp', 'bitfields32-64x48.bmp',
       'topdown-64x48.bmp', 'v5header-64x48.bmp', 'cut-half.bmp', 'cut-one-byte.bmp', 'header-54.bmp',
       'header-14.bmp', 'header-1.bmp', 'empty.bmp', 'text.bmp', 'offset-past-end.bmp',
       'width-negative.bmp', 'picture.dat', 'UPPER.BMP', 'trailing blanks.bmp  ', 'new\nline.bmp',
       b'caf\xe9.bmp'.decode('utf-8', 'surrogateescape'), 'folder.bmp', 'missing.bmp']
# Pictures for --resize fit and fill, made by ImageMagick from the bitmaps
# named; each with the options `convert` is given.
IMPORTS = [
    ('photo-640x480.png', 'photo-640x480.bmp', []),
    ('photo-640x480.jpg', 'photo-640x480.bmp', []),
    ('photo-640x480.gif', 'photo-640x480.bmp', []),
    ('photo-640x480.webp', 'photo-640x480.bmp', []),
    ('photo-640x480.tif', 'photo-640x480.bmp', []),
    ('photo-640x480-progressive.jpg', 'photo-640x480.bmp', ['-interlace', 'Plane']),
    ('photo-640x480-lzw.tif', 'photo-640x480.bmp', ['-compress', 'LZW']),
    ('photo-123x77.png', 'photo-123x77.bmp', []),
    ('photo-123x77.jpg', 'photo-123x77.bmp', ['-quality', '70']),
    ('photo-123x77-grey.png', 'photo-123x77.bmp', ['-colorspace', 'Gray']),
    ('photo-123x77-16bit.png', 'photo-123x77.bmp', ['-depth', '16']),
    ('photo-123x77-alpha.png', 'photo-123x77.bmp', ['-alpha', 'set', '-bordercolor', 'none', '-border', '9']),
    ('photo-123x77-cmyk.jpg', 'photo-123x77.bmp', ['-colorspace', 'CMYK']),
    ('photo-123x77-turned.tif', 'photo-123x77.bmp', ['-orient', 'RightTop']),
    ('photo-200x400.png', 'photo-200x400.bmp', []),
    ('photo-200x400.webp', 'photo-200x400.bmp', ['-quality', '60']),
    ('flat-300x300.gif', 'flat-300x300.bmp', []),
    ('flat-300x300.tif', 'flat-300x300.bmp', []),
    ('flat-300x300.png', 'flat-300x300.bmp', []),
    ('photo-1000x12.png', 'photo-1000x12.bmp', []),
    ('photo-12x1000.png', 'photo-12x1000.bmp', []),
    ('photo-6x6.png', 'photo-6x6.bmp', []),
]
# Files that cannot be imported.
BROKEN_IMPORTS = ['cut-half.png', 'cut-half.jpg', 'text.png', 'empty.png', 'png-inside.jpg', 'drawing.svg']
IMPORTED = [name for name, _, _ in IMPORTS]


def picture(name):
    """The bitmap `name` (content-WxH.bmp) describes."""
    content, size = name[:-4].split('-')
    w, h = (int(n) for n in size.split('x'))
    return bmp(w, h, CONTENT[content](w, h, w * 1000 + h))


def make_bitmaps(folder):
    files = {}
    for name in GOOD + ODD + [source for _, source, _ in IMPORTS]:
        if re.fullmatch(r'(%s)-\d+x\d+\.bmp' % '|'.join(CONTENT), name):
            files[name] = picture(name)
    small = photo(64, 48, 6448)
    files['bpp8-64x48.bmp'] = bmp(64, 48, small, bpp=8)
    files['rle8-64x48.bmp'] = bmp(64, 48, flat(64, 48, 6448), bpp=8, compression=1)
    files['bpp16-64x48.bmp'] = bmp(64, 48, small, bpp=16)
    files['bpp32-64x48.bmp'] = bmp(64, 48, small, bpp=32)
    files['bitfields32-64x48.bmp'] = bmp(64, 48, small, bpp=32, compression=3)
    files['topdown-64x48.bmp'] = bmp(64, 48, small, top_down=True)
    files['v5header-64x48.bmp'] = bmp(64, 48, small, info_size=124)
    whole = files['photo-64x48.bmp']
    files['cut-half.bmp'] = whole[:len(whole) // 2]
    files['cut-one-byte.bmp'] = whole[:-1]
    files['header-54.bmp'] = whole[:54]
    files['header-14.bmp'] = whole[:14]
    files['header-1.bmp'] = whole[:1]
    files['empty.bmp'] = b''
    files['text.bmp'] = b'This is not a picture.\n' * 40
    files['offset-past-end.bmp'] = whole[:10] + struct.pack('<I', 100000) + whole[14:]
    files['width-negative.bmp'] = whole[:18] + struct.pack('<i', -64) + whole[22:]
    for name in ['picture.dat', 'UPPER.BMP', 'trailing blanks.bmp', 'new\nline.bmp',
                 b'caf\xe9.bmp'.decode('utf-8', 'surrogateescape'), '-dash.bmp']:
        files[name] = files['photo-8x8.bmp']
    # A file whose own name ends in blanks: the entry that names it is read
    # without them.
    files['blank end.bmp  '] = files['flat-8x8.bmp']
    files['drawing.svg'] = (b'<svg xmlns="http://www.w3.org/2000/svg" width="64" height="48">'
                            b'<rect width="64" height="48" fill="red"/></svg>\n')
    files['text.png'] = b'This is not a picture either.\n' * 40
    files['empty.png'] = b''
    for name, data in files.items():
        with open(os.path.join(os.fsencode(folder), os.fsencode(name)), 'wb') as f:
            f.write(data)
    os.mkdir(os.path.join(folder, 'folder.bmp'))


def make_imports(folder):
    """The imported pictures, from the bitmaps already in `folder`."""
    for name, source, options in IMPORTS:
        subprocess.run(['convert', os.path.join(folder, source), '-strip', *options,
                        os.path.join(folder, name)], check=True)
    for name, whole in [('cut-half.png', 'photo-640x480.png'), ('cut-half.jpg', 'photo-640x480.jpg')]:
        with open(os.path.join(folder, whole), 'rb') as f:
            data = f.read()
        with open(os.path.join(folder, name), 'wb') as f:
            f.write(data[:len(data) // 2])
    shutil.copyfile(os.path.join(folder, 'photo-123x77.png'), os.path.join(folder, 'png-inside.jpg'))


def listing(folder):
    """Every entry under `folder`: relative path (bytes) -> its description."""
    root = os.fsencode(folder)
    entries = {}
    for path, dirs, files in os.walk(root):
        for name in dirs + files:
            full = os.path.join(path, name)
            rel = os.path.relpath(full, root)
            info = os.lstat(full)
            mode = '%04o' % stat.S_IMODE(info.st_mode)
            if stat.S_ISLNK(info.st_mode):
                entries[rel] = b'link -> ' + os.readlink(full)
            elif stat.S_ISDIR(info.st_mode):
                entries[rel] = ('dir %s' % mode).encode()
            elif stat.S_ISREG(info.st_mode):
                with open(full, 'rb') as f:
                    digest = hashlib.sha256(f.read()).hexdigest()
                entries[rel] = ('file %s %8d %s' % (mode, info.st_size, digest)).encode()
            else:
                entries[rel] = ('other %s' % mode).encode()
        dirs[:] = [d for d in dirs if not os.path.islink(os.path.join(path, d))]
    return entries


def shown(name):
    """A file name on one line of a record: bytes past ASCII's printable
    ones as \\xNN."""
    out = []
    for byte in name:
        out.append(chr(byte) if 0x20 <= byte < 0x7F and byte != 0x5C else '\\x%02x' % byte)
    return ''.join(out).encode()


# ---------------------------------------------------------------------------
# The runs.


@dataclass
class Run:
    label: str  # the record's path under RESULTS, without ".txt"
    args: list  # "{RUN}" in an argument stands for the run's folder
    inputs: list = None  # corpus files copied in; None: every argument that names one
    # Made before the run: ('mkdir', path), ('link', path, target), ('write', path,
    # bytes), ('copy', path, a corpus file's name).
    setup: list = field(default_factory=list)
    env: dict = field(default_factory=dict)
    how: str = ''  # '', 'stdout-full', or one of the wrapper's ways below


# Started in front of the binary for the runs that need the process set up
# in a way subprocess cannot: a closed standard output, a signal already
# pending when the program starts (blocked, so that it comes at the first
# check between files, always the same one), a limit on a file's size.
WRAPPER = r'''
import os, resource, signal, sys
how = sys.argv[1]
for number in (signal.SIGPIPE, signal.SIGXFSZ):
    signal.signal(number, signal.SIG_DFL)
if how == 'stdout-closed':
    os.close(1)
elif how.startswith('signal-'):
    number = getattr(signal, how[len('signal-'):])
    signal.pthread_sigmask(signal.SIG_BLOCK, {number})
    os.kill(os.getpid(), number)
elif how.startswith('fsize-'):
    size = int(how[len('fsize-'):])
    resource.setrlimit(resource.RLIMIT_FSIZE, (size, size))
os.execv(sys.argv[2], sys.argv[2:])
'''


def slug(text):
    return ''.join(c if c.isalnum() or c in '.=+-_' else '_' for c in text)


def define_runs():
    runs = []

    def add(label, args, **kw):
        runs.append(Run(label, list(args), **kw))

    every_bitmap = GOOD + ODD
    odd_inputs = [n for n in ODD if n in CORPUS_NAMES] + ['trailing blanks.bmp']
    # Every file alone at the defaults, as it is and imported.
    for name in every_bitmap + IMPORTED + BROKEN_IMPORTS:
        entry = name.rstrip(' ')  # the file an entry ending in blanks reads
        inputs = [entry] if entry in CORPUS_NAMES else []
        for resize in ['none', 'fit', 'fill']:
            args = [name] if resize == 'none' else ['--resize', resize, name]
            add('single/%s/%s' % (resize, slug(name)), args, inputs=inputs)
    add('single/none/blank_end', ['blank end.bmp  '], inputs=['blank end.bmp  '])
    add('single/none/dash', ['--', '-dash.bmp'])

    # One option at a time, every value, on every good bitmap.
    values = [('--interlace', v) for v in ['on', 'off']]
    values += [('--colours', str(n)) for n in range(2, 17)]
    values += [(o, v) for o in ['--colour0-black', '--force-white', '--intermediate', '--tiles', '--check-bitmap']
               for v in ['yes', 'no']]
    values += [('--method', v) for v in 'ABCD']
    values += [('--resize', v) for v in ['none', 'fit', 'fill']]
    values += [('--progress', v) for v in ['yes', 'no', 'auto']]
    values += [('--jobs', v) for v in ['1', '2']]
    for option, value in values:
        for name in GOOD:
            add('option/%s=%s/%s' % (option[2:], value, name), [option, value, name])

    # The other ways to write an option and its value.
    spellings = [
        ['--interlace=OFF'], ['--interlace', 'false'], ['--interlace', '0'], ['--interlace', 'True'],
        ['--interlace', '1'], ['--interl=off'], ['--colors', '7'], ['--colours=3'], ['--col=5'],
        ['--colours', '004'], ['--color0-black', 'no'], ['--colour0-black', 'FALSE'], ['--colour0=0'],
        ['--force-white=1'], ['--force', 'Yes'], ['--intermediate', 'true'], ['--inte=yes'],
        ['--tiles=YES'], ['--ti', '1'], ['--method', 'b'], ['--method=c'], ['--me', 'd'],
        ['--resize=FIT'], ['--res', 'Fill'], ['--check-bitmap=1'], ['--check', 'yes'], ['-j1'], ['-j', '3'],
        ['--jobs=256'], ['--jo', '2'], ['-k'], ['--keep-going'], ['--keep'], ['--progress=AUTO'],
        ['--progress', 'true'], ['--pro', '0'], ['-o', 'out'], ['-oout'], ['--output-dir=out'],
        ['--output-dir', 'out'], ['--out', 'out'], ['-o', '{RUN}/out'], ['-o', './out/'],
        ['-k', '-j2', '-oout'], ['-kj2'], ['-kj', '2'],
    ]
    for words in spellings:
        add('spelling/%s' % slug('_'.join(words)), words + ['photo-64x48.bmp'],
            setup=[('mkdir', 'out')] if any('out' in w for w in words) else [])
    add('spelling/option-after-file', ['photo-64x48.bmp', '--colours', '6'])
    add('spelling/options-between-files', ['photo-8x8.bmp', '--tiles', 'yes', 'flat-8x8.bmp', '--colours=9'])
    add('spelling/double-dash', ['--colours', '5', '--', 'photo-8x8.bmp', '-dash.bmp'])
    add('spelling/last-wins', ['--colours', '5', '--colours', '12', '--method', 'D', '--method', 'b',
                               'photo-64x48.bmp'])

    # Every combination of the options that shape a conversion, on a few
    # pictures converted together.
    subset = ['photo-64x48.bmp', 'bands-40x24.bmp', 'photo-256x192.bmp']
    for interlace in ['on', 'off']:
        for colours in range(2, 17):
            for zero in ['yes', 'no']:
                for method in 'ABCD':
                    for white in ['yes', 'no']:
                        for inter in ['yes', 'no']:
                            for tiles in ['yes', 'no']:
                                words = ['--interlace', interlace, '--colours', str(colours),
                                         '--colour0-black', zero, '--method', method, '--force-white', white,
                                         '--intermediate', inter, '--tiles', tiles]
                                label = 'combination/i%s-c%02d-z%s-m%s-w%s-n%s-t%s' % (
                                    interlace, colours, zero, method, white, inter, tiles)
                                add(label, words + subset)

    # Imported pictures, fitted and filled, in both shapes of dot and at
    # colour counts on both sides of 4, with their check bitmaps; one file
    # after another, as the batches below are about the threads.
    pictures = ['photo-640x480.png', 'photo-123x77.jpg', 'photo-200x400.webp', 'flat-300x300.gif',
                'photo-640x480-lzw.tif', 'bpp8-64x48.bmp', 'photo-1000x12.png', 'photo-12x1000.png']
    for resize in ['fit', 'fill']:
        for interlace in ['on', 'off']:
            for colours in ['2', '4', '5', '16']:
                for tiles in ['yes', 'no']:
                    add('resize/%s-i%s-c%s-t%s' % (resize, interlace, colours, tiles),
                        ['--resize', resize, '--interlace', interlace, '--colours', colours, '--tiles', tiles,
                         '--check-bitmap', 'yes', '-k', '-j1'] + pictures)

    # Batches.
    mixed = ['photo-8x8.bmp', 'missing.bmp', 'flat-8x8.bmp', 'photo-10x10.bmp', 'photo-64x48.bmp',
             'cut-half.bmp', 'bands-40x24.bmp']
    add('batch/good', GOOD)
    add('batch/good-16-colours-check', ['--colours', '16', '--check-bitmap', 'yes'] + GOOD)
    for jobs in ['1', '2', '3', '16']:
        add('batch/good-j%s' % jobs, ['-j', jobs] + GOOD)
        add('batch/mixed-j%s' % jobs, ['-j', jobs] + mixed)
        add('batch/mixed-k-j%s' % jobs, ['-k', '-j', jobs] + mixed)
        add('batch/every-k-j%s' % jobs, ['-k', '-j', jobs] + every_bitmap + ['blank end.bmp  '],
            inputs=GOOD + odd_inputs + ['blank end.bmp  '])
        add('batch/imports-k-j%s' % jobs, ['-k', '-j', jobs, '--resize', 'fit'] + IMPORTED + BROKEN_IMPORTS)
    add('batch/mixed-resize-fill-k', ['-k', '-j2', '--resize', 'fill'] + mixed + IMPORTED[:5])
    add('batch/output-dir', ['-o', 'out', '--check-bitmap', 'yes'] + GOOD[:6], setup=[('mkdir', 'out')])
    add('batch/output-dir-j2-k', ['-o', 'out', '-j2', '-k', '--colours', '8'] + mixed, setup=[('mkdir', 'out')])
    add('batch/output-dir-absolute', ['-o', '{RUN}/out', 'photo-8x8.bmp', '{RUN}/flat-8x8.bmp'],
        inputs=['photo-8x8.bmp', 'flat-8x8.bmp'], setup=[('mkdir', 'out')])
    add('batch/subfolders', ['sub/photo-8x8.bmp', 'sub/deeper/flat-8x8.bmp', '{RUN}/sub/bands-40x24.bmp'],
        inputs=[], setup=[('copy', 'sub/photo-8x8.bmp', 'photo-8x8.bmp'),
                          ('copy', 'sub/deeper/flat-8x8.bmp', 'flat-8x8.bmp'),
                          ('copy', 'sub/bands-40x24.bmp', 'bands-40x24.bmp')])
    add('batch/subfolders-output-dir', ['-o', 'out', 'sub/photo-8x8.bmp', 'flat-8x8.bmp'],
        setup=[('mkdir', 'out'), ('copy', 'sub/photo-8x8.bmp', 'photo-8x8.bmp')])
    add('batch/copies-j4-k', ['-j4', '-k'] + ['copy-%02d.bmp' % i for i in range(24)], inputs=[],
        setup=[('copy', 'copy-%02d.bmp' % i, ['photo-64x48.bmp', 'flat-256x192.bmp', 'cut-half.bmp'][i % 3])
               for i in range(24)])
    # What is in the way of the outputs.
    add('batch/output-is-folder', ['photo-64x48.bmp'], setup=[('mkdir', 'photo-64x48.S61')])
    add('batch/output-is-folder-k', ['-k', 'photo-8x8.bmp', 'photo-64x48.bmp', 'flat-8x8.bmp'],
        setup=[('mkdir', 'photo-64x48.S60')])
    add('batch/check-bitmap-is-folder', ['--check-bitmap', 'yes', 'photo-64x48.bmp'],
        setup=[('mkdir', 'TEST_photo-64x48.bmp')])
    add('batch/s70-is-folder', ['--colours', '16', 'photo-64x48.bmp'], setup=[('mkdir', 'photo-64x48.S71')])
    add('batch/output-dir-output-is-folder', ['-o', 'out', 'photo-64x48.bmp'],
        setup=[('mkdir', 'out'), ('mkdir', 'out/photo-64x48.S60')])
    old = [('write', 'photo-64x48.' + s, b'old ' + s.encode() + b'\n') for s in ['S60', 'S61', 'S70', 'S71']]
    old.append(('write', 'TEST_photo-64x48.bmp', b'old check bitmap\n'))
    add('batch/older-outputs-4-colours', ['photo-64x48.bmp'], setup=old)
    add('batch/older-outputs-16-colours', ['--colours', '16', 'photo-64x48.bmp'], setup=old)
    add('batch/older-outputs-not-interlaced', ['--interlace', 'off', '--colours', '12', 'photo-64x48.bmp'], setup=old)
    add('batch/older-outputs-check-bitmap', ['--check-bitmap', 'yes', 'photo-64x48.bmp'], setup=old)
    add('batch/output-is-link', ['photo-64x48.bmp'],
        setup=[('write', 'elsewhere.txt', b'keep me\n'), ('link', 'photo-64x48.S60', 'elsewhere.txt'),
               ('link', 'photo-64x48.S61', 'nowhere.txt')])
    add('batch/input-is-link', ['link.bmp', 'link-to-missing.bmp'],
        setup=[('link', 'link.bmp', 'photo-64x48.bmp'), ('link', 'link-to-missing.bmp', 'gone.bmp')],
        inputs=['photo-64x48.bmp'])
    add('batch/same-name-other-folders-k', ['-k', 'photo-8x8.bmp', 'sub/photo-8x8.bmp'],
        setup=[('copy', 'sub/photo-8x8.bmp', 'flat-8x8.bmp')])
    # Standard output that cannot be written, signals between files, a file
    # size limit.
    three = ['photo-8x8.bmp', 'flat-8x8.bmp', 'bands-40x24.bmp']
    add('batch/stdout-full', three, how='stdout-full')
    add('batch/stdout-closed', three, how='stdout-closed')
    add('batch/stdout-full-help', ['--help'], how='stdout-full')
    add('batch/stdout-closed-version', ['--version'], how='stdout-closed')
    for name in ['TERM', 'INT', 'HUP']:
        add('batch/signal-%s' % name, three, how='signal-SIG' + name)
    add('batch/signal-TERM-j2-k', ['-j2', '-k'] + three, how='signal-SIGTERM')
    add('batch/file-size-limit', ['photo-64x48.bmp'], how='fsize-20000')
    add('batch/file-size-limit-k-j2', ['-k', '-j2', '--colours', '16', 'photo-8x8.bmp', 'photo-64x48.bmp'],
        how='fsize-40000')
    # More names than the list may hold, none of them a file.
    add('batch/too-many-files', [format(i, 'x') + '.bmp' for i in range(100001)], inputs=[])

    # Usage errors, each with a good file beside it.
    usage = {
        'none': [], 'only-options': ['--colours', '5'], 'only-double-dash': ['--'],
        'unknown-long': ['--foo'], 'unknown-short': ['-x'], 'unknown-with-value': ['--foo=1'],
        'ambiguous-inter': ['--inter', 'on'], 'ambiguous-co': ['--co=4'], 'ambiguous-c': ['--c', '4'],
        'dashes-equals': ['--=x'], 'missing-value-long': ['--colours'], 'missing-value-short': ['-j'],
        'missing-value-o': ['-o'], 'help-with-value': ['--help=x'], 'keep-going-with-value': ['--keep-going=yes'],
        'version-with-value': ['--vers=1'], 'k-glued': ['-k5'],
        'interlace-yes': ['--interlace', 'yes'], 'interlace-empty': ['--interlace='],
        'colours-1': ['--colours', '1'], 'colours-17': ['--colours', '17'], 'colours-1000': ['--colours', '1000'],
        'colours-empty': ['--colours='], 'colours-hex': ['--colors', '0x5'], 'colours-minus': ['--colours', '-4'],
        'colours-blank': ['--colours', ' 4'], 'method-e': ['--method', 'E'], 'method-ab': ['--method', 'AB'],
        'method-empty': ['--method='], 'resize-scale': ['--resize', 'scale'], 'progress-maybe': ['--progress', 'maybe'],
        'tiles-on': ['--tiles', 'on'], 'zero-2': ['--colour0-black', '2'], 'white-empty': ['--force-white='],
        'intermediate-y': ['--intermediate', 'y'], 'check-bitmap-off': ['--check-bitmap', 'off'],
        'jobs-0': ['-j', '0'], 'jobs-257': ['--jobs', '257'], 'jobs-x': ['-jx'], 'jobs-minus': ['--jobs=-1'],
        'output-dir-empty': ['-o', ''], 'output-dir-missing': ['-o', 'absent'],
        'output-dir-is-file': ['-o', 'flat-8x8.bmp'], 'output-dir-glued-missing': ['-oabsent/'],
        'bad-then-help': ['--colours', '99', '--help'], 'help-then-bad': ['--help', '--colours', '99'],
        'version-then-bad': ['-V', '--foo'], 'bad-value-then-unknown': ['--method', 'Z', '--foo'],
    }
    # The file comes first, so that an option at the end misses its value;
    # the first three name none.
    for n, (name, words) in enumerate(usage.items()):
        add('usage/%s' % name, (['photo-8x8.bmp'] if n >= 3 else []) + words,
            inputs=['photo-8x8.bmp', 'flat-8x8.bmp'])
    for word in ['--help', '-h', '--he', '--version', '-V', '--v']:
        add('usage/%s' % slug(word), [word])
    conflicts = [
        ('same-file-twice', ['photo-8x8.bmp', './photo-8x8.bmp'], []),
        ('same-name-output-dir', ['-o', 'out', 'photo-8x8.bmp', 'sub/photo-8x8.bmp'],
         [('mkdir', 'out'), ('copy', 'sub/photo-8x8.bmp', 'flat-8x8.bmp')]),
        ('output-is-input', ['photo-8x8.bmp', 'photo-8x8.S60'], [('copy', 'photo-8x8.S60', 'flat-8x8.bmp')]),
        ('check-bitmap-is-input', ['--check-bitmap', 'yes', 'photo-8x8.bmp', 'TEST_photo-8x8.bmp'],
         [('copy', 'TEST_photo-8x8.bmp', 'flat-8x8.bmp')]),
        ('check-bitmap-not-asked', ['photo-8x8.bmp', 'TEST_photo-8x8.bmp'],
         [('copy', 'TEST_photo-8x8.bmp', 'flat-8x8.bmp')]),
        ('output-through-link', ['photo-8x8.bmp', 'alias.bmp'],
         [('link', 'alias.bmp', 'photo-8x8.S61'), ('copy', 'photo-8x8.S61', 'flat-8x8.bmp')]),
        # Not there yet when the list is checked: the second file reads what
        # the first wrote.
        ('output-through-dangling-link', ['-j1', 'photo-8x8.bmp', 'alias.bmp'],
         [('link', 'alias.bmp', 'photo-8x8.S61')]),
        ('output-through-output-dir', ['-o', 'out', 'photo-8x8.bmp', 'out/photo-8x8.S60'],
         [('mkdir', 'out'), ('copy', 'out/photo-8x8.S60', 'flat-8x8.bmp')]),
        ('s70-is-input-16-colours', ['--colours', '16', 'photo-8x8.bmp', 'photo-8x8.S70'],
         [('copy', 'photo-8x8.S70', 'flat-8x8.bmp')]),
        ('s70-is-input-4-colours', ['photo-8x8.bmp', 'photo-8x8.S70'], [('copy', 'photo-8x8.S70', 'flat-8x8.bmp')]),
        ('s61-is-input-not-interlaced', ['--interlace', 'off', 'photo-8x8.bmp', 'photo-8x8.S61'],
         [('copy', 'photo-8x8.S61', 'flat-8x8.bmp')]),
        ('imports-same-base', ['--resize', 'fit', 'photo-640x480.png', 'photo-640x480.jpg'], []),
        ('import-and-bitmap-same-base', ['--resize', 'fill', 'photo-640x480.png', 'photo-640x480.bmp'], []),
        ('trailing-blank-twin', ['photo-8x8.bmp', 'photo-8x8.bmp '], []),
        ('upper-case-twin', ['UPPER.BMP', 'UPPER.bmp'], [('copy', 'UPPER.bmp', 'flat-8x8.bmp')]),
    ]
    for name, words, setup in conflicts:
        add('conflict/%s' % name, words, setup=setup)

    # Languages: the help, the version, usage errors, every refusal and the
    # outcome lines.
    languages = {
        'C': {'LANG': 'C'},
        'C-with-LANGUAGE-es': {'LANG': 'C', 'LANGUAGE': 'es'},
        'POSIX': {'LANG': 'POSIX'},
        'unset': {'LANG': None},
        'ja_JP': {'LANG': 'ja_JP.UTF-8'},
        'fr_FR': {'LANG': 'fr_FR.UTF-8'},
        'LC_ALL-nl_NL': {'LANG': 'C', 'LC_ALL': 'nl_NL.UTF-8'},
        'LC_MESSAGES-pt_BR': {'LANG': 'en_US.UTF-8', 'LC_MESSAGES': 'pt_BR.UTF-8'},
    }
    for language in ['ja', 'en', 'es', 'pt_BR', 'nl', 'fr:es', 'de']:
        languages['en_US-LANGUAGE-' + language.replace(':', '+')] = {'LANG': 'en_US.UTF-8', 'LANGUAGE': language}
    every_refusal = ['-k'] + ODD
    import_refusals = ['-k', '-j1', '--resize', 'fit'] + BROKEN_IMPORTS + ['photo-4x4.bmp', 'empty.bmp']
    said = {  # name: arguments, and what is made before the run
        'help': (['--help'], []),
        'version': (['--version'], []),
        'unknown': (['--foo', 'photo-8x8.bmp'], []),
        'ambiguous': (['--co', '3', 'photo-8x8.bmp'], []),
        'takes-no-value': (['--keep-going=1', 'photo-8x8.bmp'], []),
        'bad-values': (['--interlace', 'x', 'photo-8x8.bmp'], []),
        'no-files': ([], []),
        'output-dir-missing': (['-o', 'absent', 'photo-8x8.bmp'], []),
        'conflict': (['photo-8x8.bmp', './photo-8x8.bmp'], []),
        'finished': (['--check-bitmap', 'yes', 'photo-8x8.bmp', 'flat-8x8.bmp'], []),
        'stopped-by-failure': (['photo-8x8.bmp', 'photo-10x10.bmp', 'flat-8x8.bmp'], []),
        'every-refusal-k': (every_refusal, []),
        'every-import-refusal-k': (import_refusals, []),
        'write-failure': (['photo-64x48.bmp'], [('mkdir', 'photo-64x48.S61')]),
        'stdout-closed': (['photo-8x8.bmp'], []),
    }
    for language, env in languages.items():
        for name, (words, setup) in said.items():
            add('language/%s/%s' % (language, name), words, env=env, setup=setup,
                how='stdout-closed' if name == 'stdout-closed' else '',
                inputs=odd_inputs if words is every_refusal else None)
    return runs


# ---------------------------------------------------------------------------
# Running and recording.

CORPUS_NAMES = set()


@dataclass
class Context:
    binary: str
    corpus: str
    runs: str
    home: str
    results: str
    tmp: str


def prepare(run, folder, ctx):
    inputs = run.inputs
    if inputs is None:
        inputs = [a for a in run.args if a in CORPUS_NAMES]
    for name in inputs:
        target = os.path.join(os.fsencode(folder), os.fsencode(name))
        source = os.path.join(os.fsencode(ctx.corpus), os.fsencode(name))
        if os.path.isdir(source):
            os.makedirs(target, exist_ok=True)
        else:
            shutil.copyfile(source, target)
    for kind, name, *what in run.setup:
        path = os.path.join(folder, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        if kind == 'mkdir':
            os.makedirs(path, exist_ok=True)
        elif kind == 'link':
            os.symlink(what[0], path)
        elif kind == 'write':
            with open(path, 'wb') as f:
                f.write(what[0])
        elif kind == 'copy':
            shutil.copyfile(os.path.join(ctx.corpus, what[0]), path)


def normalise(data, ctx, folder):
    for path, token in [(folder, b'<RUN>'), (ctx.tmp, b'<TMP>'), (os.path.dirname(ctx.binary), b'<BIN>')]:
        data = data.replace(os.fsencode(path), token)
    return data


def block(title, data):
    """A section of a record: each line behind '|', an unfinished last line
    marked."""
    out = b'--- ' + title + b'\n'
    if not data:
        return out
    lines = data.split(b'\n')
    last = lines.pop()
    out += b''.join(b'|' + line + b'\n' for line in lines)
    if last:
        out += b'|' + last + b'\n\\ no newline at end\n'
    return out


def execute(number, run, ctx):
    folder = os.path.join(ctx.runs, str(number))
    os.makedirs(folder)
    prepare(run, folder, ctx)
    before = listing(folder)

    env = {'PATH': '/usr/bin:/bin', 'HOME': ctx.home, 'TZ': 'UTC', 'LANG': 'C'}
    for key, value in run.env.items():
        if value is None:
            env.pop(key, None)
        else:
            env[key] = value
    args = [a.replace('{RUN}', folder) for a in run.args]
    command = [ctx.binary] + args
    if run.how and run.how != 'stdout-full':
        command = [sys.executable, '-c', WRAPPER, run.how] + command
    stdout = open('/dev/full', 'wb') if run.how == 'stdout-full' else subprocess.PIPE
    try:
        done = subprocess.run(command, cwd=folder, env=env, stdin=subprocess.DEVNULL, stdout=stdout,
                              stderr=subprocess.PIPE, timeout=120)
        status = str(done.returncode).encode()
        out, err = done.stdout or b'', done.stderr
    except subprocess.TimeoutExpired as timeout:
        status = b'timeout'
        out, err = timeout.stdout or b'', timeout.stderr or b''
    finally:
        if stdout is not subprocess.PIPE:
            stdout.close()
    after = listing(folder)

    shown_args = b' '.join(shlex.quote(a).encode('utf-8', 'surrogateescape') for a in args)
    if len(args) > 200:
        shown_args = (b'%d arguments, sha256 ' % len(args)) + hashlib.sha256(shown_args).hexdigest().encode()
    record = b'run: ' + run.label.encode() + b'\n'
    record += b'args: ' + normalise(shown_args, ctx, folder) + b'\n'
    record += b'env: ' + ' '.join('%s=%s' % kv for kv in sorted(env.items()) if kv[0] != 'HOME').encode() + b'\n'
    record += b'how: ' + (run.how or 'plain').encode() + b'\n'
    record += b'exit: ' + status + b'\n'
    record += block(b'stdout', normalise(out, ctx, folder))
    record += block(b'stderr', normalise(err, ctx, folder))
    record += b'--- files afterwards\n'
    for rel in sorted(after):
        record += shown(rel) + b'  ' + normalise(after[rel], ctx, folder) + b'\n'
    record += b'--- appeared\n' + b''.join(b'+ ' + shown(r) + b'\n' for r in sorted(after.keys() - before.keys()))
    record += b'--- disappeared\n' + b''.join(b'- ' + shown(r) + b'\n' for r in sorted(before.keys() - after.keys()))
    changed = sorted(r for r in after.keys() & before.keys() if after[r] != before[r])
    record += b'--- changed\n' + b''.join(b'~ ' + shown(r) + b'\n' for r in changed)

    path = os.path.join(ctx.results, run.label + '.txt')
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, 'wb') as f:
        f.write(record)
    shutil.rmtree(folder)


def corpus_listing(folder):
    entries = listing(folder)
    return b''.join(shown(r) + b'  ' + entries[r] + b'\n' for r in sorted(entries))


def make_corpus(folder):
    os.makedirs(folder)
    make_bitmaps(folder)
    for path in os.listdir(folder):
        os.utime(os.path.join(folder, path), (946684800, 946684800))
    make_imports(folder)


def record(binary, results, workers, only):
    os.umask(0o022)
    binary = os.path.abspath(binary)
    if not os.access(binary, os.X_OK):
        sys.exit('%s: not a program' % binary)
    if os.path.exists(results) and os.listdir(results):
        sys.exit('%s: not empty' % results)
    os.makedirs(results, exist_ok=True)
    tmp = tempfile.mkdtemp(prefix='pixolo-fingerprint-')
    try:
        started = time.monotonic()
        ctx = Context(binary, os.path.join(tmp, 'corpus'), os.path.join(tmp, 'runs'), os.path.join(tmp, 'home'),
                      os.path.abspath(results), tmp)
        make_corpus(ctx.corpus)
        # The corpus must come out the same every time, or the records of two
        # builds would differ for nothing.
        make_corpus(os.path.join(tmp, 'corpus-again'))
        listed = corpus_listing(ctx.corpus)
        if listed != corpus_listing(os.path.join(tmp, 'corpus-again')):
            sys.exit('the corpus came out different twice: see %s' % tmp)
        shutil.rmtree(os.path.join(tmp, 'corpus-again'))
        with open(os.path.join(results, 'corpus.txt'), 'wb') as f:
            f.write(listed)
        CORPUS_NAMES.update(os.fsdecode(n) for n in os.listdir(os.fsencode(ctx.corpus)))
        os.makedirs(ctx.runs)
        os.makedirs(ctx.home)
        runs = [r for r in define_runs() if only in r.label]
        labels = [r.label for r in runs]
        assert len(set(labels)) == len(labels), 'two runs share a label'
        print('corpus made in %.1f s; %d runs' % (time.monotonic() - started, len(runs)), flush=True)
        with concurrent.futures.ThreadPoolExecutor(workers) as pool:
            for n, _ in enumerate(pool.map(lambda n, r: execute(n, r, ctx), range(len(runs)), runs), 1):
                if n % 500 == 0:
                    print('%d runs done, %.0f s' % (n, time.monotonic() - started), flush=True)
        print('%d records in %s, %.0f s' % (len(runs), results, time.monotonic() - started))
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


def compare(before, after):
    done = subprocess.run(['diff', '-r', before, after])
    if done.returncode == 0:
        count = sum(len(files) for _, _, files in os.walk(before))
        print('identical: %d files' % count)
    return done.returncode


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n\n')[0],
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument('--compare', action='store_true', help='compare two records: BEFORE AFTER')
    parser.add_argument('--workers', type=int, default=2, help='runs at the same time [2]')
    parser.add_argument('--only', default='', help='only the runs whose label holds this text')
    parser.add_argument('first', help='BINARY, or BEFORE with --compare')
    parser.add_argument('second', help='RESULTS, or AFTER with --compare')
    options = parser.parse_args()
    if options.compare:
        sys.exit(compare(options.first, options.second))
    record(options.first, options.second, options.workers, options.only)


if __name__ == '__main__':
    main()
