#!/usr/bin/env python3
"""Shows pixolo-convert's page images on openMSX's emulated V9938 and compares
every dot of the screen with the check bitmap.

For each case the script makes a picture, converts it with pixolo-convert
(--check-bitmap yes), starts openMSX on the C-BIOS MSX2 machine under Xvfb,
puts the page images into the emulated video memory the way BLOAD ",S" does,
sets the VDP's mode, page and interlace registers and its palette from the
palette table the files carry (as COLOR=RESTORE does), takes a raw screenshot
and compares its 512 x 424 display area with the check bitmap dot for dot.

Usage: openmsx_page_images_test.py --convert PATH/TO/pixolo-convert [--keep DIR]

Exit status 0 when every case matches; 1 with the reason otherwise, also when
Xvfb or openMSX cannot be started. Nothing is skipped.
"""

import argparse
import ctypes
import math
import os
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import zlib

# Each openMSX run takes about a second; a run that has not written its
# screenshot after this long has hung.
EMULATOR_DEADLINE_SECONDS = 20
XVFB_DEADLINE_SECONDS = 10
# Emulated time given to C-BIOS to set up its RAM before the pages are shown;
# the emulator runs at full speed until then.
BOOT_SECONDS = 3

# openMSX's raw screenshot with -doublesize is 640 x 480: the 512 dots of a
# GRAPHIC 5 or 6 line one pixel each, the 212 lines two pixels high (the two
# fields of an interlaced display on the even and odd rows), centred with the
# display adjust register R#18 at 0.
SHOT_WIDTH, SHOT_HEIGHT = 640, 480
DISPLAY_LEFT, DISPLAY_TOP = 64, 28
DISPLAY_WIDTH, DISPLAY_ROWS = 512, 424


class Failure(Exception):
    pass


class EmulatorFailure(Failure):
    """Xvfb or openMSX could not run: every later case would fail the same way."""


class Case:
    def __init__(self, name, mode, colours, interlace, width, height, options=(), centred=None):
        self.name = name
        self.mode = mode  # 5: GRAPHIC 5 (.S60/.S61), 6: GRAPHIC 6 (.S70/.S71)
        self.colours = colours
        self.interlace = interlace
        self.width = width
        self.height = height  # source lines: up to 424 interlaced, 212 otherwise, unless fitted
        self.options = list(options)
        # Fitted pictures: (dot, display row) of the picture's top-left
        # corner on the 512 x 424 display.
        self.centred = centred

    @property
    def stem(self):
        method = self.options[self.options.index("--method") + 1] if "--method" in self.options else ""
        return "g%d_%d%s%s%s" % (self.mode, self.colours, "i" if self.interlace else "", method.lower(),
                                 "_fit" if self.centred else "")

    @property
    def extensions(self):
        first = ".S60" if self.mode == 5 else ".S70"
        second = ".S61" if self.mode == 5 else ".S71"
        return [first, second] if self.interlace else [first]


CASES = [
    Case("GRAPHIC 5 from .S60 alone, 4 colours", 5, 4, False, 512, 212),
    Case("GRAPHIC 5 from .S60 + .S61, 4 colours", 5, 4, True, 512, 424,
         ["--intermediate", "yes"]),
    Case("GRAPHIC 6 from .S70 alone, 16 colours", 6, 16, False, 512, 212),
    Case("GRAPHIC 6 from .S70 + .S71, 16 colours", 6, 16, True, 512, 424,
         ["--method", "D", "--tiles", "yes"]),
    # Method E: the perceptual palette with its error diffusion.
    Case("GRAPHIC 5 from .S60 + .S61, 4 colours, method E", 5, 4, True, 512, 424,
         ["--method", "E"]),
    Case("GRAPHIC 6 from .S70 alone, 16 colours, method E", 6, 16, False, 512, 212,
         ["--method", "E", "--colour0-black", "no"]),
    # Smaller pictures: the rest of the display is index 0, black.
    Case("GRAPHIC 6 from .S70 alone, 5 colours", 6, 5, False, 320, 200),
    Case("GRAPHIC 6 from .S70 + .S71, 5 colours", 6, 5, True, 400, 300,
         ["--intermediate", "yes"]),
    # Fitted pictures, centred: a 2:1 picture becomes 512 x 256 with 84 lines
    # above it; a portrait not interlaced 212 x 212 lines, 148 dots (150
    # rounded down to a whole byte) to its left.
    Case("GRAPHIC 5 from .S60 + .S61, 2:1 picture fitted and centred", 5, 4, True, 600, 300,
         ["--resize", "fit"], centred=(0, 84)),
    Case("GRAPHIC 6 from .S70 alone, portrait fitted and centred", 6, 16, False, 300, 600,
         ["--resize", "fit", "--tiles", "yes"], centred=(148, 0)),
]


# ---------------------------------------------------------------- pictures

def photo_like(width, height):
    """A made-up landscape: a graded sky with a sun, rolling hills with light
    and shade, a dark tree against the light, and a fine grain over all, as
    bottom-up 24-bit BMP rows."""
    def clamp(v):
        return 0 if v < 0 else 255 if v > 255 else int(v)

    # Scale to the 512 x 424 frame so that every size shows the same scene.
    sx, sy = 512.0 / width, 424.0 / height
    horizon = [int(220 + 40 * math.sin(x * sx / 47.0) + 25 * math.sin(x * sx / 13.0 + 1.0))
               for x in range(width)]
    rows = []
    for y in range(height - 1, -1, -1):
        Y = y * sy
        row = bytearray()
        for x in range(width):
            X = x * sx
            grain = ((x * 73856093) ^ (y * 19349663)) % 23 - 11
            d = math.hypot(X - 380, Y - 90)
            if (abs(X - 120) < 9 and 150 < Y < 330) or math.hypot(X - 120, Y - 140) < 55:
                r, g, b = 22, 26 + (X + Y) % 9, 18  # the tree, almost black
            elif d < 38:  # the sun
                r, g, b = 255, 230 - d, 120
            elif Y < horizon[x]:  # sky, lighter towards the horizon and the sun
                t = Y / 260.0
                glow = max(0.0, 120 - d) * 0.8
                r, g, b = 60 + 150 * t + glow, 110 + 110 * t + glow * 0.6, 200 + 40 * t
            else:  # hills: green in the light, darker and bluer in the folds
                shade = 0.6 + 0.4 * math.sin(X / 29.0 + Y / 17.0)
                depth = (Y - horizon[x]) / 200.0
                r = 40 + 90 * shade + 60 * depth
                g = 90 + 110 * shade - 30 * depth
                b = 30 + 40 * (1 - shade) + 30 * depth
            row += bytes((clamp(b + grain), clamp(g + grain), clamp(r + grain)))
        rows.append(bytes(row))
    return rows


def write_bmp(path, width, height, rows):
    data = b"".join(rows)  # width is a multiple of 4: no row padding
    header = b"BM" + struct.pack("<IHHI", 54 + len(data), 0, 0, 54)
    header += struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + data)


def read_check_bitmap(path):
    """The check bitmap's rows as bytes red, green, blue, the top row first."""
    with open(path, "rb") as f:
        data = f.read()
    width, height = struct.unpack_from("<ii", data, 18)
    offset = struct.unpack_from("<I", data, 10)[0]
    rows = []
    for j in range(height - 1, -1, -1):
        bgr = data[offset + j * 3 * width:offset + (j + 1) * 3 * width]
        rgb = bytearray(len(bgr))
        rgb[0::3], rgb[1::3], rgb[2::3] = bgr[2::3], bgr[1::3], bgr[0::3]
        rows.append(bytes(rgb))
    return rows


# ---------------------------------------------------------------- PNG

def read_png(path):
    """An 8-bit RGB PNG, as openMSX writes its screenshots, as rows of bytes."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise Failure("%s is not a PNG file" % path)
    at, idat, width, height = 8, [], 0, 0
    while at < len(data):
        length, kind = struct.unpack_from(">I4s", data, at)
        chunk = data[at + 8:at + 8 + length]
        at += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlaced = struct.unpack(">IIBBBBB", chunk)
            if depth != 8 or colour != 2 or interlaced:
                raise Failure("screenshot is not plain 8-bit RGB: depth %d colour type %d"
                              % (depth, colour))
        elif kind == b"IDAT":
            idat.append(chunk)
    raw = zlib.decompress(b"".join(idat))
    n = 3  # bytes a pixel
    stride = width * n
    rows, previous = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind = raw[start]
        line = bytearray(raw[start + 1:start + 1 + stride])
        if kind == 1:
            for i in range(n, stride):
                line[i] = (line[i] + line[i - n]) & 255
        elif kind == 2:
            line = bytearray((a + b) & 255 for a, b in zip(line, previous))
        elif kind == 3:
            for i in range(stride):
                left = line[i - n] if i >= n else 0
                line[i] = (line[i] + ((left + previous[i]) >> 1)) & 255
        elif kind == 4:
            for i in range(stride):
                a = line[i - n] if i >= n else 0
                b = previous[i]
                c = previous[i - n] if i >= n else 0
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        elif kind != 0:
            raise Failure("unknown PNG row filter %d" % kind)
        rows.append(bytes(line))
        previous = line
    return width, height, rows


# ---------------------------------------------------------------- colours

# The screenshot's colours are turned back into the V9938's 3-bit levels
# before they are compared. openMSX 18 maps level v to v * 255 / 7 (0, 36,
# 72, 109, 145, 182, 218, 255, the values the check bitmap has) only with its
# gamma at 1.0, which the script sets; at its default of 1.1 the same levels
# come out as 0, 43, 81, 118, 153, 187, 221, 255. Comparing levels holds
# whichever way a version rounds; a value more than 3 away from every level's
# value means the emulator's colours were changed some other way, and fails.
NOT_A_LEVEL = 255
LEVELS = bytes((v * 7 + 127) // 255 if abs(v - ((v * 7 + 127) // 255) * 255 // 7) <= 3
               else NOT_A_LEVEL for v in range(256))


def levels_of(values, what):
    """The 3-bit levels of a row of colour values, the same length."""
    levels = values.translate(LEVELS)
    if NOT_A_LEVEL in levels:
        value = values[levels.index(NOT_A_LEVEL)]
        raise Failure("%s has the colour value %d, none of the V9938's levels (openMSX's "
                      "colour settings: gamma, brightness, contrast, colour matrix?)"
                      % (what, value))
    return levels


# ---------------------------------------------------------------- processes

def die_with_parent():
    """Run in the child before exec: the child gets SIGKILL when this script
    ends in any way, even killed itself, so no Xvfb or openMSX is left."""
    libc = ctypes.CDLL(None, use_errno=True)
    PR_SET_PDEATHSIG = 1
    libc.prctl(PR_SET_PDEATHSIG, signal.SIGKILL)


def stop(process):
    if process is None or process.poll() is not None:
        return
    try:
        os.killpg(process.pid, signal.SIGTERM)
        process.wait(timeout=3)
    except (subprocess.TimeoutExpired, ProcessLookupError):
        pass
    if process.poll() is None:
        os.killpg(process.pid, signal.SIGKILL)
        process.wait()


def start_xvfb(log_path):
    """Starts Xvfb on a free display and returns (process, display name)."""
    if shutil.which("Xvfb") is None:
        raise EmulatorFailure("Xvfb is not installed (Debian package xvfb; scripts/install-deps.sh)")
    read_end, write_end = os.pipe()
    log = open(log_path, "wb")
    process = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "800x600x24", "-nolisten", "tcp"],
        stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT, pass_fds=(write_end,),
        preexec_fn=die_with_parent, start_new_session=True)
    os.close(write_end)
    number = b""
    deadline = time.monotonic() + XVFB_DEADLINE_SECONDS
    try:
        while not number.endswith(b"\n"):
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([read_end], [], [], left)[0]:
                break
            chunk = os.read(read_end, 16)
            if not chunk:
                break
            number += chunk
    finally:
        os.close(read_end)
    if not number.strip().isdigit():
        stop(process)
        with open(log_path, "rb") as f:
            said = f.read().decode("utf-8", "replace").strip()
        raise EmulatorFailure("Xvfb did not start: %s" % (said or "no display number within %d s"
                                                   % XVFB_DEADLINE_SECONDS))
    return process, ":" + number.strip().decode()


# The Tcl script openMSX runs. It boots C-BIOS at full speed, parks the Z80
# in a loop with interrupts off so that nothing else touches the VDP, sets the
# registers, loads the files and takes the screenshot. Every step that fails
# writes "error: ..." to the result file and quits.
TCL_SCRIPT = r"""
set result_path {%(result)s}
set failed 0
# Writes the outcome for the test to read and ends openMSX, whatever happens.
proc finish {text} {
  global result_path
  catch {
    set f [open $result_path w]
    puts $f $text
    close $f
  }
  quit
}
# Runs `body`; after the first failure nothing more runs.
proc step {body} {
  global failed
  if {$failed} return
  if {[catch {uplevel #0 $body} message]} {
    set failed 1
    finish "error: $message"
  }
}

proc configure {} {
  # The software renderer, needing no OpenGL; colours as the V9938 makes them.
  set ::renderer SDL
  set ::deinterlace on
  set ::gamma 1.0
  set ::brightness 0.0
  set ::contrast 0.0
  set ::color_matrix {{1 0 0} {0 1 0} {0 0 1}}
  # Boot at full speed.
  set ::throttle off
}
step configure

proc park_cpu {} {
  # DI; JR $ in RAM: the BIOS stops writing to the VDP.
  foreach {address byte} {0xC000 0xF3 0xC001 0x18 0xC002 0xFE} {
    debug write memory $address $byte
  }
  if {[debug read_block memory 0xC000 3] ne "\xF3\x18\xFE"} {
    error "no RAM at 0xC000 to park the CPU in"
  }
  reg PC 0xC000
}

proc set_mode {} {
  # R#0 mode bits: GRAPHIC 5 0x08, GRAPHIC 6 0x0A. R#1: display on.
  # R#2 selects the page shown; with two pages it is page 1 and R#9's EO bit
  # shows page 0 in the even field and page 1 in the odd one.
  # R#8: colour 0 is the palette's entry 0, not the border (TP), 64K VRAM
  # chips (VR), sprites off (SPD). R#9: 212 lines (LN), 60 Hz, and when
  # interlaced IL and EO.
  vdpreg 0 %(r0)s
  vdpreg 1 0x40
  vdpreg 2 %(r2)s
  vdpreg 7 0
  vdpreg 8 0x2A
  vdpreg 9 %(r9)s
  vdpreg 18 0
  vdpreg 23 0
  # Stop any command the BIOS left running in the VDP's command engine.
  vdpreg 46 0
}

proc load_pages {} {
  # As BLOAD ",S": the bytes after the 7-byte header go to video memory from
  # the start of their page, through the CPU's view of the VRAM in the mode
  # now set (GRAPHIC 6 interleaves its two memory banks).
  set page_size %(page_size)s
  set page 0
  foreach path {%(files)s} {
    set f [open $path rb]
    set bytes [read $f]
    close $f
    debug write_block VRAM [expr {$page * $page_size}] [string range $bytes 7 end]
    incr page
  }
  # As COLOR=RESTORE: the palette from the palette table in video memory.
  debug write_block {VDP palette} 0 [debug read_block VRAM %(palette_address)s %(palette_bytes)s]
}

after time %(boot_seconds)s {
  step park_cpu
  step set_mode
  # The mode takes effect at the VDP's next update; load after it.
  after time 0.05 {
    step load_pages
    step {set throttle on}
    # Some frames, so both fields of an interlaced display show the pages.
    after time 0.25 {
      step {screenshot -raw -doublesize {%(shot)s}}
      if {!$failed} { finish ok }
    }
  }
}
"""


def show_on_openmsx(case, files, display, work):
    """Shows the page image files of `case` and returns the screenshot's path."""
    if shutil.which("openmsx") is None:
        raise EmulatorFailure("openmsx is not installed (Debian packages openmsx and cbios; "
                      "scripts/install-deps.sh)")
    shot = os.path.join(work, case.stem + "-shot.png")
    result = os.path.join(work, case.stem + "-result.txt")
    script = os.path.join(work, case.stem + ".tcl")
    two_pages = len(files) == 2
    values = {
        "boot_seconds": BOOT_SECONDS,
        "result": result,
        "shot": shot,
        "files": " ".join("{%s}" % f for f in files),
        "r0": "0x08" if case.mode == 5 else "0x0A",
        "r2": "0x3F" if two_pages else "0x1F",
        "r9": "0x8C" if two_pages else "0x80",
        "page_size": "0x8000" if case.mode == 5 else "0x10000",
        # GRAPHIC 5 files hold 4 palette entries at 0x7680, GRAPHIC 6 all 16 at 0xFA80.
        "palette_address": "0x7680" if case.mode == 5 else "0xFA80",
        "palette_bytes": 8 if case.mode == 5 else 32,
    }
    with open(script, "w") as f:
        f.write(TCL_SCRIPT % values)

    # A home of its own: openMSX neither reads the user's settings nor saves
    # the ones set here over them.
    home = os.path.join(work, "home")
    os.makedirs(home, exist_ok=True)
    env = dict(os.environ, DISPLAY=display, HOME=home, OPENMSX_HOME=os.path.join(home, "openMSX"),
               SDL_AUDIODRIVER="dummy")
    log_path = os.path.join(work, case.stem + "-openmsx.log")
    with open(log_path, "wb") as log:
        process = subprocess.Popen(
            ["openmsx", "-machine", "C-BIOS_MSX2", "-script", script],
            stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT, env=env,
            preexec_fn=die_with_parent, start_new_session=True)
        try:
            process.wait(timeout=EMULATOR_DEADLINE_SECONDS)
        except subprocess.TimeoutExpired:
            pass
        finally:
            timed_out = process.poll() is None
            stop(process)
    with open(log_path, "rb") as f:
        said = f.read().decode("utf-8", "replace")
    said = "\n".join(line for line in said.splitlines() if "ALSA" not in line and line.strip())
    outcome = ""
    if os.path.exists(result):
        with open(result) as f:
            outcome = f.read().strip()
    if outcome != "ok" or not os.path.exists(shot):
        why = outcome or ("no result after %d s" % EMULATOR_DEADLINE_SECONDS if timed_out
                          else "openMSX ended with status %s" % process.returncode)
        raise EmulatorFailure("openMSX did not show the pages: %s\nopenMSX said:\n%s" % (why, said))
    return shot


# ---------------------------------------------------------------- the test

def convert(case, convert_path, work, pictures):
    source = os.path.join(work, case.stem + ".bmp")
    size = (case.width, case.height)
    if size not in pictures:
        pictures[size] = photo_like(*size)
    write_bmp(source, case.width, case.height, pictures[size])
    args = [convert_path, "--colours", str(case.colours),
            "--interlace", "on" if case.interlace else "off", "--check-bitmap", "yes"]
    run = subprocess.run(args + case.options + [source], capture_output=True, timeout=60,
                         encoding="utf-8", errors="replace")
    if run.returncode != 0:
        raise Failure("pixolo-convert failed (%d): %s%s" % (run.returncode, run.stdout, run.stderr))
    base = source[:-4]
    files = [base + extension for extension in case.extensions]
    for path in files:
        if not os.path.exists(path):
            raise Failure("pixolo-convert wrote no %s:\n%s" % (os.path.basename(path), run.stdout))
    return files, os.path.join(work, "TEST_" + case.stem + ".bmp")


def check_centred(case, check):
    """A fitted picture's check bitmap is the whole display, black down to the
    picture's top row and left of its first dot, the picture from there on."""
    left, top = case.centred
    if len(check) != DISPLAY_ROWS or any(len(row) != 3 * DISPLAY_WIDTH for row in check):
        raise Failure("the check bitmap is not the whole %d x %d display"
                      % (DISPLAY_WIDTH, DISPLAY_ROWS))
    black = bytes(3)
    if any(row != bytes(len(row)) for row in check[:top]):
        raise Failure("the check bitmap is not black above display row %d" % top)
    row = check[top]
    if row[:3 * left] != bytes(3 * left) or row[3 * left:3 * left + 3] == black:
        raise Failure("the picture does not start at dot %d of display row %d" % (left, top))


def compare(case, shot_path, check_path):
    """Returns the number of display dots whose colour differs, after saying
    which they are."""
    width, height, shot = read_png(shot_path)
    if (width, height) != (SHOT_WIDTH, SHOT_HEIGHT):
        raise Failure("screenshot is %d x %d, not %d x %d" % (width, height, SHOT_WIDTH,
                                                               SHOT_HEIGHT))
    check = read_check_bitmap(check_path)
    if case.centred:
        check_centred(case, check)
    # Interlaced the check bitmap holds the picture's display rows; otherwise
    # every line of the picture twice, as the non-interlaced display shows
    # it. Outside the picture the dots are index 0, palette entry 0, which
    # the conversion keeps black.
    black = bytes(3 * DISPLAY_WIDTH)
    levels_used = set()
    differ, shown = 0, []
    for y in range(DISPLAY_ROWS):
        row = shot[DISPLAY_TOP + y][3 * DISPLAY_LEFT:3 * (DISPLAY_LEFT + DISPLAY_WIDTH)]
        got = levels_of(row, "the screenshot")
        expected = bytearray(black)
        if y < len(check):
            picture = levels_of(check[y], "the check bitmap")
            expected[:len(picture)] = picture
            levels_used.update(picture[i:i + 3] for i in range(0, len(picture), 3))
        if got == expected:
            continue
        for x in range(DISPLAY_WIDTH):
            dot, want = tuple(got[3 * x:3 * x + 3]), tuple(expected[3 * x:3 * x + 3])
            if dot != want:
                differ += 1
                if len(shown) < 10:
                    shown.append("  dot (%d, %d): shows levels %s, check bitmap %s"
                                 % (x, y, dot, want))
    if differ:
        print("%s: %d of %d dots differ from the check bitmap:\n%s"
              % (case.name, differ, DISPLAY_WIDTH * DISPLAY_ROWS, "\n".join(shown)))
    # GRAPHIC 6 cases are about pictures GRAPHIC 5 cannot show.
    fits = len(levels_used) <= 4 if case.mode == 5 else 4 < len(levels_used) <= 16
    if not fits:
        raise Failure("the check bitmap has %d colours, wrong for GRAPHIC %d"
                      % (len(levels_used), case.mode))
    return differ


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--convert", required=True, help="the pixolo-convert program")
    parser.add_argument("--keep", help="copy the pictures, files and screenshots here")
    args = parser.parse_args()

    # Ended from outside (a test timeout): clean up as on any other failure.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("FAILED: stopped from outside"))
    started = time.monotonic()
    xvfb = None
    failures = []
    pictures = {}  # (width, height) -> rows; the cases share pictures of one size
    with tempfile.TemporaryDirectory(prefix="pixolo-openmsx-") as work:
        try:
            xvfb, display = start_xvfb(os.path.join(work, "xvfb.log"))
            for case in CASES:
                try:
                    case_start = time.monotonic()
                    files, check = convert(case, args.convert, work, pictures)
                    shot = show_on_openmsx(case, files, display, work)
                    differ = compare(case, shot, check)
                    print("%s: %s (%.1f s)" % (case.name, "differs" if differ else "every dot matches",
                                               time.monotonic() - case_start))
                    if differ:
                        failures.append(case.name)
                except EmulatorFailure:
                    raise  # every later case would fail the same way
                except Failure as failure:
                    print("%s: FAILED: %s" % (case.name, failure))
                    failures.append(case.name)
        except Failure as failure:
            print("FAILED: %s" % failure)
            failures.append("the emulator could not run")
        finally:
            stop(xvfb)
            if args.keep:
                shutil.copytree(work, args.keep, dirs_exist_ok=True)
    print("%.1f s" % (time.monotonic() - started))
    if failures:
        print("FAILED: %s" % ", ".join(failures))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
