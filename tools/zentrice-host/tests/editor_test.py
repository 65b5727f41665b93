#!/usr/bin/python3
"""zentrice-host editor on an installed effect plug-in: the picture it writes
with --png has the size of the layout's editor ("w", "h") and shows the
editor.

Natively the picture is the headless painting, so it must be the effect's
reference image (tests/reference/editors/<effect>.png) within 2 a channel,
and a parameter set with --set must show in it (its knob turned).
Under Wine (--wine LOADER --xvfb SCRIPT) the Windows host opens a real window
on an X server of its own and captures the editor from the screen: the
picture must not be blank (many colours, the header's orange title present)
and, apart from the value texts the window draws, must be the reference.

usage: editor_test.py --work DIR --plugin LIB --layout XML --reference PNG
                      [--wine LOADER --xvfb SCRIPT] -- HOST-COMMAND...
"""

import argparse
import os
import shutil
import struct
import subprocess
import sys
import xml.etree.ElementTree as ET
import zlib

import numpy as np

TOLERANCE = 2
# The header's title colour and the rows of the header above its line.
ACCENT = (0xF2, 0xA9, 0x3B)
HEADER_ROWS = 48


def unfilter(kind, line, previous, channels):
    """One PNG row undone from its filter (bytes in, bytearray out)."""
    row = bytearray(line)
    n = len(row)
    if kind == 1:
        for x in range(channels, n):
            row[x] = (row[x] + row[x - channels]) & 0xFF
    elif kind == 2:
        for x in range(n):
            row[x] = (row[x] + previous[x]) & 0xFF
    elif kind == 3:
        for x in range(n):
            a = row[x - channels] if x >= channels else 0
            row[x] = (row[x] + ((a + previous[x]) >> 1)) & 0xFF
    elif kind == 4:
        for x in range(n):
            a = row[x - channels] if x >= channels else 0
            b = previous[x]
            c = previous[x - channels] if x >= channels else 0
            p = a + b - c
            pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
            row[x] = (row[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
    return row


def read_png(path):
    """An 8-bit RGB or RGBA, non-interlaced PNG as an int array (h, w, 4)."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(path + " is not a PNG file")
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace:
        raise ValueError("%s: depth %d, colour type %d, interlace %d not read here" % (path, depth, colour, interlace))
    channels = 4 if colour == 6 else 3
    stride = width * channels
    raw = zlib.decompress(idat)
    pixels = bytearray()
    previous = bytearray(stride)
    for y in range(height):
        at = y * (stride + 1)
        previous = unfilter(raw[at], raw[at + 1:at + 1 + stride], previous, channels)
        pixels += previous
    image = np.frombuffer(bytes(pixels), dtype=np.uint8).reshape(height, width, channels).astype(np.int32)
    if channels == 3:
        image = np.concatenate([image, np.full((height, width, 1), 255, dtype=np.int32)], axis=2)
    return image


def layout_size(layout):
    root = ET.parse(layout).getroot()
    return int(root.get("w")), int(root.get("h"))


def wine_runner(work, prefix, loader, boot):
    """A runner for tools/install.sh in the test's own prefix: boots the
    session (making the prefix when new), runs the program and waits for the
    server to end (so the registry is saved before the display session
    starts)."""
    path = os.path.join(work, "wine-prefix-run")
    with open(path, "w") as f:
        f.write("""#!/bin/sh
export WINEPREFIX='%s' WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml=' WINESERVER=/usr/lib/wine/wineserver64
unset DISPLAY WAYLAND_DISPLAY
sh '%s' '%s' || true
status=0
'%s' "$@" || status=$?
"$WINESERVER" -w
exit $status
""" % (prefix, boot, loader, loader))
    os.chmod(path, 0o755)
    return path


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--work", required=True)
    parser.add_argument("--plugin", required=True)
    parser.add_argument("--layout", required=True)
    parser.add_argument("--reference", required=True)
    parser.add_argument("--wine", help="the Wine loader: the host is a Windows program")
    parser.add_argument("--xvfb", help="the script that runs a Windows program on an X server of its own")
    parser.add_argument("host", nargs="+")
    args = parser.parse_args()

    root = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", ".."))
    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)
    install = os.path.join(args.work, "install")
    picture = os.path.join(args.work, "editor.png")
    plugin = os.path.join(install, os.path.basename(args.plugin))
    env = dict(os.environ)
    command = ["sh", os.path.join(root, "tools", "install.sh")]
    if args.wine:
        prefix = os.path.join(args.work, "wineprefix")
        command += ["--wine", wine_runner(args.work, prefix, args.wine, os.path.join(root, "tools", "wine-boot.sh"))]
        host = ["sh", args.xvfb, prefix, args.wine] + args.host
    else:
        env["ZENTRICE_REGISTRY"] = os.path.join(install, "zentrice-registry.txt")
        host = args.host
    subprocess.run(command + [args.plugin, install], check=True, stdout=subprocess.DEVNULL, timeout=300)

    def editor(png, settings):
        # Two X servers started at once may pick the same free display:
        # the one that loses is started again.
        for _ in range(3):
            run = subprocess.run(host + ["editor", plugin, "--png", png] + settings, env=env,
                                 stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                                 timeout=300)
            if "Xvfb failed to start" not in run.stderr:
                break
        if run.returncode != 0:
            print("FAILED zentrice-host editor exited %d: %s" % (run.returncode, run.stderr.strip()))
        return run.returncode == 0

    if not editor(picture, []):
        print("0 passed, 1 failed")
        return 1

    shot = read_png(picture)
    expected = read_png(args.reference)
    width, height = layout_size(args.layout)
    checks = []
    checks.append(("size %d x %d is the layout's %d x %d" % (shot.shape[1], shot.shape[0], width, height),
                   shot.shape[:2] == (height, width)))
    # The screen has no alpha: under Wine the colours alone are compared.
    channels = 3 if args.wine else 4
    if shot.shape == expected.shape:
        close = np.all(np.abs(shot - expected)[:, :, :channels] <= TOLERANCE, axis=2)
        share = float(np.mean(close))
    else:
        share = 0.0
    if args.wine:
        colours = len(np.unique(shot[:, :, :3].reshape(-1, 3), axis=0))
        checks.append(("%d distinct colours (at least 500)" % colours, colours >= 500))
        header = shot[:HEADER_ROWS, :, :3]
        orange = int(np.sum(np.all(np.abs(header - np.array(ACCENT)) <= 12, axis=2)))
        checks.append(("%d pixels of the orange title in the header (at least 40)" % orange, orange >= 40))
        # Everything but the value texts: at least 97 % of the pixels.
        checks.append(("%.1f %% of the pixels as the reference (at least 97 %%)" % (100 * share), share >= 0.97))
    else:
        checks.append(("%.2f %% of the pixels as the reference within %d" % (100 * share, TOLERANCE), share == 1.0))
        # A parameter set before the editor opens shows: its knob turns, the rest stays.
        moved = os.path.join(args.work, "editor-set.png")
        changed = 1.0
        if editor(moved, ["--set", "1=0.3"]):
            after = read_png(moved)
            if after.shape == shot.shape:
                changed = float(np.mean(np.any(after != shot, axis=2)))
        checks.append(("--set 1=0.3 changes %.2f %% of the pixels (some, under 5 %%)" % (100 * changed),
                       0.0 < changed < 0.05))

    failed = 0
    for text, ok in checks:
        print("%s %s" % ("ok    " if ok else "FAILED", text))
        failed += 0 if ok else 1
    print("%d passed, %d failed" % (len(checks) - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
